// The fit of a driver to three measured curves of 400 points each (free air and two added
// masses, with 1 % and 0.5 degree noise): the target is under 50 ms on one core.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>

#include "measure/driver_fit.h"

namespace {

using namespace woof;

MeasuredCurve Curve(const ImpedanceModel& m, double massRatio, unsigned seed) {
  std::mt19937 gen(seed);
  std::normal_distribution<double> n(0, 1);
  MeasuredCurve c;
  for (int i = 0; i < 400; ++i) {
    const double f = 10 * std::pow(2000.0, i / 399.0);
    const auto z = ModelImpedance(m, f, massRatio);
    c.f.push_back(f);
    c.magnitude.push_back(std::abs(z) * (1 + 0.01 * n(gen)));
    c.phase.push_back(std::arg(z) * 180 / std::numbers::pi + 0.5 * n(gen));
  }
  return c;
}

void Fit(benchmark::State& state, CoilModel coil, bool creep) {
  ImpedanceModel m;
  m.RE = 6.2;
  m.fS = 72;
  m.QMS = 3;
  m.QES = 0.6;
  m.coil = coil;
  m.LE = 0.25e-3;
  m.L2 = 0.4e-3;
  m.R2 = 9;
  m.K = 0.02;
  m.n = 0.7;
  m.creep = creep ? 0.05 : 0;
  const double MMS = 0.012;
  const std::vector<FitMeasurement> ms = {{"free", Curve(m, 0, 1), 0, 0},
                                          {"m1", Curve(m, 0.008 / MMS, 2), 0.008, 0},
                                          {"m2", Curve(m, 0.015 / MMS, 3), 0.015, 0}};
  DriverFitOptions o;
  o.coil = coil;
  o.creep = creep;
  for (auto _ : state) {
    DriverFitResult r = FitDriver(ms, o);
    if (!r.ok) state.SkipWithError(r.failure.c_str());
    benchmark::DoNotOptimize(r);
  }
}

BENCHMARK_CAPTURE(Fit, le, CoilModel::kLE, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Fit, l2r2, CoilModel::kL2R2, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Fit, lossy_creep, CoilModel::kLossy, true)->Unit(benchmark::kMillisecond);

}  // namespace
