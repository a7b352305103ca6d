// Synthetic impedance curves made from known parameters, with seeded noise of a measurement.
#pragma once
#include <cmath>
#include <cstdint>
#include <numbers>

#include "measure/curve_file.h"
#include "measure/driver_fit.h"

namespace woof::test {

// A small generator of its own, so that the noise of a seed is the same on every library.
class Noise {
 public:
  explicit Noise(uint64_t seed) : state_(seed * 2654435761u + 1) {}
  double Uniform() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return (static_cast<double>(state_ >> 11) + 0.5) / 9007199254740992.0;
  }
  double Gauss() {  // Box-Muller
    const double u = Uniform(), v = Uniform();
    return std::sqrt(-2 * std::log(u)) * std::cos(2 * std::numbers::pi * v);
  }

 private:
  uint64_t state_;
};

// The model's curve at `points` frequencies spaced evenly on a log axis from fLow to fHigh, with
// relative magnitude noise and phase noise (degrees) of the given standard deviations.
inline MeasuredCurve SyntheticCurve(const ImpedanceModel& m, double massRatio = 0,
                                    double stiffnessRatio = 0, int points = 400, double fLow = 10,
                                    double fHigh = 20000, Noise* noise = nullptr,
                                    double magNoise = 0, double phaseNoise = 0, bool phase = true) {
  MeasuredCurve c;
  for (int i = 0; i < points; ++i) {
    const double f = fLow * std::pow(fHigh / fLow, i / (points - 1.0));
    const auto z = ModelImpedance(m, f, massRatio, stiffnessRatio);
    double mag = std::abs(z), ph = std::arg(z) * 180 / std::numbers::pi;
    if (noise) {
      mag *= 1 + magNoise * noise->Gauss();
      ph += phaseNoise * noise->Gauss();
    }
    c.f.push_back(f);
    c.magnitude.push_back(mag);
    if (phase) c.phase.push_back(ph);
  }
  return c;
}

}  // namespace woof::test
