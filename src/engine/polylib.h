// Polynomials with real or complex coefficients: element k is the coefficient of s^k; the degree
// is passed separately and elements beyond it are ignored.
#pragma once
#include <array>

#include "engine/complex.h"

namespace woof {

constexpr int MaxDegree = 12;
using RealPoly = std::array<double, MaxDegree + 1>;
using ComplexPoly = std::array<Complex, MaxDegree + 1>;
using RootList = std::array<Complex, MaxDegree>;

// A degree above MaxDegree or below 0 is reported ("Degree exceeds MaxDegree.") and gives zero.
Complex EvalComplexPoly(const ComplexPoly& c, int n, Complex z);
Complex EvalRealPolyAt(const RealPoly& p, int n, Complex z);
// p(j w) in real arithmetic.
Complex EvalRealPolyJw(const RealPoly& p, int n, double w);
// d[i-1] = i p[i], d[n] = 0.
void Derivative(const RealPoly& p, int n, RealPoly& d);

// All n roots by Laguerre's method with deflation and optional polishing on the undeflated
// polynomial (Press et al., "Numerical Recipes", zroots/laguer; Laguerre's iteration converges
// cubically to simple roots from any start and linearly to multiple ones), sorted by ascending
// real part (stable for equal real parts). Returns false, with the roots found so far, when the
// root finder cannot find them all.
bool ComplexRoots(const ComplexPoly& c, int n, bool polish, RootList& roots);
bool RealRoots(const RealPoly& p, int n, bool polish, RootList& roots);

}  // namespace woof
