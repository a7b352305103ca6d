#include "engine/tss.h"

#include <cmath>
#include <numbers>

namespace woof {
namespace {

// The fixed air of the arrangement figures.
constexpr double kFixedC = 345;
constexpr double kFixedRho = 1.18;

// fS, QES, QMS, RE and SD are read through the floor of the driver window (AtLeastFloor).
double FS(const DriverPart& d) {
  return AtLeastFloor(d.fS);
}
double OmegaS(const DriverPart& d) {
  return FS(d) * 2 * std::numbers::pi;
}
// A figure that cannot be formed from the record (a zero or negative VAS, or an overflow) is
// returned as 0; DriverFiguresMeaningful tells the caller so.
double FiniteOrZero(double x) {
  return std::isfinite(x) ? x : 0;
}

double RawCMS(const DriverPart& d, const Ambient& a) {
  const double c = SoundSpeed(a), rho = AirDensity(a), SD = AtLeastFloor(d.SD);
  return d.VAS / SD / SD / c / c / rho;
}
double RawMMS(const DriverPart& d, const Ambient& a) {
  const double w = OmegaS(d);
  return 1 / RawCMS(d, a) / w / w;
}
double RawBl(const DriverPart& d, const Ambient& a) {
  return std::sqrt(OmegaS(d) * RawMMS(d, a) * AtLeastFloor(d.RE) / AtLeastFloor(d.QES));
}
double RawSNS(const DriverPart& d, const Ambient& a) {
  const double SD = AtLeastFloor(d.SD);
  return 20 * std::log10(AirDensity(a) * RawBl(d, a) * SD / 2 / std::numbers::pi / RawMMS(d, a) /
                         std::sqrt(AtLeastFloor(d.RE)) / 0.00002);
}

}  // namespace

double QTS(const DriverPart& d) {
  return 1 / (1 / AtLeastFloor(d.QES) + 1 / AtLeastFloor(d.QMS));
}
double CMS(const DriverPart& d, const Ambient& a) {
  return FiniteOrZero(RawCMS(d, a));
}
double MMS(const DriverPart& d, const Ambient& a) {
  return FiniteOrZero(RawMMS(d, a));
}
double RMS(const DriverPart& d, const Ambient& a) {
  return FiniteOrZero(OmegaS(d) * RawMMS(d, a) / AtLeastFloor(d.QMS));
}
double Bl(const DriverPart& d, const Ambient& a) {
  return FiniteOrZero(RawBl(d, a));
}
double SNS(const DriverPart& d, const Ambient& a) {
  return FiniteOrZero(RawSNS(d, a));
}
bool DriverFiguresMeaningful(const DriverPart& d, const Ambient& a) {
  if (!(d.VAS > 0)) return false;
  const double mms = RawMMS(d, a);
  return std::isfinite(RawCMS(d, a)) && std::isfinite(mms) && mms > 0 &&
         std::isfinite(OmegaS(d) * mms / AtLeastFloor(d.QMS)) && std::isfinite(RawBl(d, a)) &&
         std::isfinite(RawSNS(d, a));
}
double CmsInchesPerPound(double cmsMetresPerNewton) {
  return cmsMetresPerNewton * 39.3700787 * 4.4482216;
}

double EffectiveRE(const DriverPart& d) {
  const double RE = AtLeastFloor(d.RE);
  switch (d.arrangement) {
    case kSeriesIsobaric:
    case kSeriesCompound:
      return 2 * RE;
    case kParallelIsobaric:
    case kParallelCompound:
      return RE / 2;
    default:
      return RE;
  }
}
double EffectiveVAS(const DriverPart& d) {
  switch (d.arrangement) {
    case kSeriesIsobaric:
    case kParallelIsobaric:
      return d.VAS / 2;
    case kSeriesCompound:
    case kParallelCompound:
      return 2 * d.VAS;
    default:
      return d.VAS;
  }
}
double EffectiveSD(const DriverPart& d) {
  const double SD = AtLeastFloor(d.SD);
  return d.arrangement == kSeriesCompound || d.arrangement == kParallelCompound ? 2 * SD : SD;
}
double EffectiveCMS(const DriverPart& d) {
  const double SD = EffectiveSD(d);
  return EffectiveVAS(d) / SD / SD / kFixedC / kFixedC / kFixedRho;
}
double EffectiveMMS(const DriverPart& d) {
  const double w = OmegaS(d);
  return 1 / EffectiveCMS(d) / w / w;
}
double EffectiveBl(const DriverPart& d) {
  return std::sqrt(OmegaS(d) * EffectiveMMS(d) * EffectiveRE(d) / AtLeastFloor(d.QES));
}
double ExcursionPerVolt(const DriverPart& d) {
  // A zero VAS gives 0 x infinity here; the excursion of a cone without compliance is 0.
  return FiniteOrZero(EffectiveCMS(d) * EffectiveBl(d) / EffectiveRE(d));
}
double VolumePerVolt(const DriverPart& d) {
  return ExcursionPerVolt(d) * EffectiveSD(d);
}
double PassbandPressurePerVolt(const DriverPart& d) {
  const double w = OmegaS(d);
  return w * VolumePerVolt(d) * w * kFixedRho / 2 / std::numbers::pi;
}
bool ArrangementFiguresMeaningful(const DriverPart& d) {
  return d.VAS > 0 && std::isfinite(EffectiveMMS(d)) && std::isfinite(EffectiveBl(d)) &&
         ExcursionPerVolt(d) > 0 && std::isfinite(PassbandPressurePerVolt(d));
}

}  // namespace woof
