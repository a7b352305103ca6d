#include "engine/boxfig.h"

#include <cmath>
#include <numbers>

namespace woof {
namespace {}  // namespace

double BoxCompliance(const BoxPart& b, const Ambient& a) {
  const double c = SoundSpeed(a);
  return AtLeastFloor(b.VB) / c / c / AirDensity(a);
}
double RadiatorCompliance(const BoxPart& b, const Ambient& a) {
  const double c = SoundSpeed(a);
  return AtLeastFloor(b.VP) / c / c / AirDensity(a);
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
  const double wB = b.fB * 2 * std::numbers::pi;
  const double C = 1 / (1 / BoxCompliance(b, a) + 1 / RadiatorCompliance(b, a));
  const double m = 1 / C / wB / wB;
  return std::isfinite(m) ? m : 0;
}
double RadiatorResonance(const BoxPart& b, const Ambient& a) {
  const double m = RadiatorMass(b, a);
  if (!(m > 0)) return 0;
  const double f = std::sqrt(1 / m / RadiatorCompliance(b, a)) / 2 / std::numbers::pi;
  return std::isfinite(f) ? f : 0;
}
double VentLength(const BoxPart& b, const Ambient& a) {
  if (!HasTuning(b)) return 0;
  const double c = SoundSpeed(a);
  const double R = std::sqrt(static_cast<double>(b.nVents)) * 50 * b.VD;
  const double V = AtLeastFloor(b.VB) * 1000;
  const double L = (c * 5 * c * R * R / b.fB / b.fB / V / 2 / std::numbers::pi - R * 1.463) / 100;
  return std::isfinite(L) ? L : 0;
}

}  // namespace woof
