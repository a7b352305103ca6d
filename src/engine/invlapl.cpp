#include "engine/invlapl.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/fixedtext.h"
#include "engine/report.h"

namespace woof {
namespace {

constexpr char kInvLPValsTitle[] = "ERROR in InvLPVals";
constexpr char kBadValue[] = "Bad value, graph erroneous.";
constexpr char kDegreeTooHigh[] = "Numerator degree too high, graph erroneous.";

// Roots of D closer than this (relative to their size, absolute below 1) are taken as one double
// pole. A double root comes out of the root search split by about the square root of the
// rounding error (some 1e-8), which this joins. For poles that are really distinct but this close,
// replacing (s - p1)(s - p2) by (s - mean)^2 changes D by (p1 - p2)^2 / 4 < 2.5e-11, far below
// anything the graph shows; for poles further apart the simple-pole residues lose at most
// log10(1 / distance) of their sixteen digits, which is harmless too.
constexpr double kClusterTolerance = 1e-5;

bool Near(Complex p, Complex q) {
  const double scale = std::max({1.0, CAbs(p), CAbs(q)});
  return CAbs(CSub(p, q)) < kClusterTolerance * scale;
}

bool AllFinite(const RealPoly& p, int n) {
  for (int k = 0; k <= n; ++k) {
    if (!std::isfinite(p[k])) return false;
  }
  return true;
}

bool DegreesInRange(int nn, int nd) {
  if (nn >= 0 && nn <= MaxDegree && nd >= 0 && nd <= MaxDegree) return true;
  CurrentReporter().Error("Degree exceeds MaxDegree.");
  return false;
}

// Elements beyond the degree are ignored, so a zero leading coefficient only means a lower degree.
int TrueDegree(const RealPoly& p, int n) {
  while (n > 0 && p[n] == 0) --n;
  return n;
}

std::string PoleText(const char* what, Complex p) {
  // Adding 0 turns a negative zero into a plain one, which would otherwise print as "-0.000000".
  return std::string(what) + FixedText(p.re + 0.0, 6) + " + j" + FixedText(p.im + 0.0, 6);
}

// Sum of |D_k| |p|^k: the size of the terms whose sum D(p) is, against which D(p) counts as zero.
double TermSize(const RealPoly& D, int nd, Complex p) {
  double size = 0;
  double power = 1;
  const double m = CAbs(p);
  for (int k = 0; k <= nd; ++k) {
    size += std::fabs(D[k]) * power;
    power *= m;
  }
  return size;
}

}  // namespace

bool PFEXD(const RealPoly& N, int nn, const RealPoly& D, int nd, PartialFractions& pf) {
  pf = PartialFractions{};
  if (!DegreesInRange(nn, nd)) return false;
  if (nn >= nd || D[nd] == 0) return false;  // not a proper fraction: nothing to expand
  RootList roots;
  bool ok = RealRoots(D, nd, true, roots);

  // Every root must make D vanish: 0.001 of the size of D's terms at the root (and at least
  // 0.001, for polynomials of the ordinary size, whose terms sum to less than one).
  for (int k = 0; k < nd; ++k) {
    const Complex p = roots[k];
    const double residual = CAbs(EvalRealPolyAt(D, nd, p));
    if (!(residual <= 0.001 * std::max(1.0, TermSize(D, nd, p)))) {
      CurrentReporter().Message(PoleText("Function F(s) does not have a pole at P = ", p),
                                "in PFEXD");
      ok = false;
    }
  }
  if (!ok) return false;

  // Join the roots into distinct poles; a root joins the pole of the first earlier root near it.
  std::array<int, MaxDegree> order{};  // roots per distinct pole
  for (int k = 0; k < nd; ++k) {
    int found = -1;
    for (int i = 0; i < pf.count && found < 0; ++i) {
      if (Near(roots[k], pf.pole[i])) found = i;
    }
    if (found < 0) {
      pf.pole[pf.count] = roots[k];
      order[pf.count] = 1;
      ++pf.count;
      continue;
    }
    if (order[found] == 1) {
      // The mean of the two roots; for a near-real conjugate pair it lies on the real axis.
      pf.pole[found] = CScale(0.5, CAdd(pf.pole[found], roots[k]));
      order[found] = 2;
    } else {
      if (order[found] == 2) {
        CurrentReporter().Message(PoleText("Pole is greater than 2nd order at ", pf.pole[found]),
                                  "in PEXFD");
      }
      ++order[found];
      ok = false;
    }
  }
  if (!ok) return false;

  // Residues from the factored denominator: with P(s) = lead prod over the other poles q of
  // (s - q)^order(q), a simple pole has R1 = N(p) / P(p), and a double pole R2 = N(p) / P(p) and
  // R1 = (N / P)'(p) = (N'(p) - N(p) P'(p) / P(p)) / P(p), with P'/P = sum order(q) / (p - q).
  // The products use the very poles the time response is summed over, so the expansion is the
  // exact one of lead prod (s - p), a polynomial within rounding of D; the derivative D'(p) taken
  // from the coefficients instead loses its relative accuracy as a pole approaches another, where
  // D' itself goes to zero, and would mix two descriptions of D.
  RealPoly dN{};
  Derivative(N, nn, dN);
  const Complex lead{D[nd], 0};
  for (int i = 0; i < pf.count; ++i) {
    const Complex p = pf.pole[i];
    Complex P = lead;
    Complex logDerivative = ComplexZero;
    for (int j = 0; j < pf.count; ++j) {
      if (j == i) continue;
      const Complex diff = CSub(p, pf.pole[j]);
      for (int r = 0; r < order[j]; ++r) P = CMul(P, diff);
      logDerivative = CAdd(logDerivative, CScale(order[j], CDiv(ComplexOne, diff)));
    }
    const Complex Np = EvalRealPolyAt(N, nn, p);
    if (order[i] == 1) {
      pf.R1[i] = CDiv(Np, P);
      pf.R2[i] = ComplexZero;
    } else {
      const Complex dNp = EvalRealPolyAt(dN, std::max(nn - 1, 0), p);
      pf.R2[i] = CDiv(Np, P);
      pf.R1[i] = CDiv(CSub(dNp, CMul(Np, logDerivative)), P);
    }
  }
  return true;
}

// Sums R1 e^(p tau) + R2 tau e^(p tau) over all distinct poles, both members of a conjugate pair
// included, and keeps the real part: a real system's terms are real in sum. Summing both members
// rather than doubling one also keeps a pair right whose imaginary parts are tiny but whose
// residues are not (a near-real pair), where dropping the imaginary parts would lose its tau term.
void EvalTimeSamples(const PartialFractions& pf, double T, int n, TimeSamples& y) {
  y.fill(0);
  n = std::clamp(n, 0, kTimeSamples);
  for (int q = 0; q <= n; ++q) {
    const double tau = q == n ? T : q * (T / n);
    double sum = 0;
    for (int i = 0; i < pf.count; ++i) {
      const Complex E = CExp(CScale(tau, pf.pole[i]));
      sum += CMul(E, CAdd(pf.R1[i], CScale(tau, pf.R2[i]))).re;
    }
    y[q] = sum;
  }
}

bool InvLPVals(const RealPoly& N, int nn, const RealPoly& D, int nd, int n, double T,
               TimeSamples& y) {
  y.fill(0);
  if (!DegreesInRange(nn, nd)) return false;
  if (n < 1 || n > kTimeSamples || !std::isfinite(T) || !AllFinite(N, nn) || !AllFinite(D, nd)) {
    CurrentReporter().Message(kBadValue, kInvLPValsTitle);
    return false;
  }
  nn = TrueDegree(N, nn);
  nd = TrueDegree(D, nd);
  if (nd == 0 && D[0] == 0) {
    CurrentReporter().Message(kBadValue, kInvLPValsTitle);
    return false;
  }
  if (nn == 0 && N[0] == 0) return true;  // a zero numerator: the response is zero throughout
  if (nn >= nd) {
    CurrentReporter().Message(kDegreeTooHigh, kInvLPValsTitle);
    return false;
  }
  PartialFractions pf;
  if (!PFEXD(N, nn, D, nd, pf)) {
    CurrentReporter().Message(kBadValue, kInvLPValsTitle);
    return false;
  }
  EvalTimeSamples(pf, T, n, y);
  // A pole far in the right half plane overflows the exponential.
  for (const double v : y) {
    if (!std::isfinite(v)) {
      y.fill(0);
      CurrentReporter().Message(kBadValue, kInvLPValsTitle);
      return false;
    }
  }
  return true;
}

bool TransientRsp(const RealPoly& N, int nn, const RealPoly& D, int nd, int n, double T,
                  TimeSamples& y) {
  y.fill(0);
  if (!DegreesInRange(nn, nd)) return false;
  RealPoly num = N;
  RealPoly den = D;
  nn = TrueDegree(num, nn);
  nd = TrueDegree(den, nd);
  // The step response is the inverse transform of N / (s D). A zero constant term of N cancels
  // the factor s; otherwise s multiplies D, which needs room for one more coefficient.
  if (num[0] == 0 && nn > 0) {
    for (int k = 0; k < nn; ++k) num[k] = num[k + 1];
    num[nn] = 0;
    --nn;
  } else if (num[0] != 0) {
    if (nd >= MaxDegree) {
      CurrentReporter().Message(kDegreeTooHigh, "ERROR in TransientRsp");
      return false;
    }
    for (int k = nd; k >= 0; --k) den[k + 1] = den[k];
    den[0] = 0;
    ++nd;
  }
  return InvLPVals(num, nn, den, nd, n, T, y);
}

}  // namespace woof
