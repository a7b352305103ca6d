// Inverse Laplace transform by partial fractions: the step response of a ratio of polynomials,
// exactly, as a sum of exponential terms evaluated at equally spaced instants.
#pragma once
#include <array>

#include "engine/polylib.h"

namespace woof {

constexpr int kTimeSamples = 64;  // samples 0..64
using TimeSamples = std::array<double, kTimeSamples + 1>;

// Step response of N/D (the inverse transform of N / (s D)) at tau = q T / n, q = 0..n (n <= 64).
// Returns false, after reporting why, when the samples could not be computed; the samples are then
// all zero.
bool TransientRsp(const RealPoly& N, int nn, const RealPoly& D, int nd, int n, double T,
                  TimeSamples& y);
// Inverse transform of N/D at the same instants; same failure contract.
bool InvLPVals(const RealPoly& N, int nn, const RealPoly& D, int nd, int n, double T,
               TimeSamples& y);

// N/D = sum over the distinct poles p of R1 / (s - p) + R2 / (s - p)^2. Roots of D that lie
// within a small distance of each other count as one double pole at their mean; R2 is zero for a
// simple pole.
struct PartialFractions {
  int count = 0;  // distinct poles
  RootList pole{};
  RootList R1{};
  RootList R2{};
};

// Expands N/D (nn < nd) over the roots of D. Reports every pole it cannot expand and returns
// false when any could not be.
bool PFEXD(const RealPoly& N, int nn, const RealPoly& D, int nd, PartialFractions& pf);
// The inverse transform of the expansion at tau = q T / n, q = 0..n; later samples are set to 0.
void EvalTimeSamples(const PartialFractions& pf, double T, int n, TimeSamples& y);

}  // namespace woof
