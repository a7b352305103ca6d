#include "engine/boxfig.h"

#include <cmath>

namespace woof {
namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kPi = 3.141592653589793;

// VB, VP and SP never stay below 0.0001 after the box window; values that did not come through it
// are read through the same floor.
double Floored(double x) {
  return !(x >= 0.0001) ? 0.0001 : x;
}

}  // namespace

double BoxCompliance(const BoxPart& b, const Ambient& a) {
  const double c = SoundSpeed(a);
  return Floored(b.VB) / c / c / AirDensity(a);
}
double RadiatorCompliance(const BoxPart& b, const Ambient& a) {
  const double c = SoundSpeed(a);
  return Floored(b.VP) / c / c / AirDensity(a);
}
double SecondBoxCompliance(const BoxPart& b, const Ambient& a) {
  const double c = SoundSpeed(a);
  return b.VC / c / c / AirDensity(a);
}

bool HasTuning(const BoxPart& b) {
  return b.fB > 0 && std::isfinite(b.fB);
}

double RadiatorMass(const BoxPart& b, const Ambient& a) {
  if (!HasTuning(b)) return 0;
  const double wB = b.fB * kTwoPi;
  const double C = 1 / (1 / BoxCompliance(b, a) + 1 / RadiatorCompliance(b, a));
  const double m = 1 / C / wB / wB;
  return std::isfinite(m) ? m : 0;
}
double RadiatorResonance(const BoxPart& b, const Ambient& a) {
  const double m = RadiatorMass(b, a);
  if (!(m > 0)) return 0;
  const double f = std::sqrt(1 / m / RadiatorCompliance(b, a)) / 2 / kPi;
  return std::isfinite(f) ? f : 0;
}
double VentLength(const BoxPart& b, const Ambient& a) {
  if (!HasTuning(b)) return 0;
  const double c = SoundSpeed(a);
  const double R = std::sqrt(static_cast<double>(b.nVents)) * 50 * b.VD;
  const double V = Floored(b.VB) * 1000;
  const double L = (c * 5 * c * R * R / b.fB / b.fB / V / 2 / kPi - R * 1.463) / 100;
  return std::isfinite(L) ? L : 0;
}

}  // namespace woof
