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

}  // namespace woof
