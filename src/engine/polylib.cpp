#include "engine/polylib.h"

#include <cmath>

#include "engine/report.h"

namespace woof {
namespace {

bool DegreeInRange(int n) {
  if (n >= 0 && n <= MaxDegree) return true;
  CurrentReporter().Error("Degree exceeds MaxDegree.");
  return false;
}

bool IsFinite(Complex z) {
  return std::isfinite(z.re) && std::isfinite(z.im);
}

// Relative step below which Laguerre's iteration counts as converged when not polishing: 1e-12
// leaves a root good to about 12 digits after deflation, which the polishing on the undeflated
// polynomial then takes to full precision.
constexpr double kLaguerreStepTolerance = 1e-12;
// A little above the 1.1e-16 unit round-off times the Horner error bound's growth: p(x) below
// this multiple of the bound is zero as far as double arithmetic can tell.
constexpr double kHornerRoundoff = 1e-14;
// Imaginary part below this fraction of the real part: what rounding leaves on a real root of a
// real polynomial (a few units of round-off squared).
constexpr double kRealRootRatio = 2e-24;

// Laguerre's method: refines x towards a root of a (degree m). The step is m / (G +- sqrt((m-1)
// (m H - G^2))) with G = a'/a and H = G^2 - a''/a, the sign taken to make the denominator
// larger. Stops when a(x) is below the round-off bound of its own evaluation, when the step no
// longer changes x, or (unless polishing) when the step is below eps relative to |x|.
//
// Two remedies keep it from running on forever. The plain step can fall into a cycle: from 0 on
// 2s^3 + s^2 + 3s + 3 it jumps between 0 and -3 without end; so every kCycleLength-th step is
// shortened by the next of a fixed set of fractions, which moves x off any cycle. And where G
// and the square root both vanish (x = 0 on s^3 + 1: a' = a'' = 0 there) the step is undefined;
// a step of length 1 + |x| in a direction that turns with the iteration count is taken instead.
// Returns false when no stop is reached within kMaxIterations.
bool Laguerre(const ComplexPoly& a, int m, Complex& x, double eps, bool polish) {
  constexpr int kCycleLength = 10;
  constexpr double kFractions[] = {0.5, 0.25, 0.75, 0.13, 0.38, 0.62, 0.88, 1.0};
  constexpr int kFractionCount = sizeof(kFractions) / sizeof(kFractions[0]);
  constexpr int kMaxIterations = 4 * kCycleLength * kFractionCount;
  const Complex mC{static_cast<double>(m), 0};
  const Complex mMinus1{static_cast<double>(m - 1), 0};
  for (int iter = 1; iter <= kMaxIterations; ++iter) {
    Complex b = a[m];
    double err = CAbs(b);
    Complex d = ComplexZero;
    Complex f = ComplexZero;
    const double abx = CAbs(x);
    for (int k = m - 1; k >= 0; --k) {
      f = CAdd(CMul(x, f), d);
      d = CAdd(CMul(x, d), b);
      b = CAdd(CMul(x, b), a[k]);
      err = CAbs(b) + abx * err;
    }
    // err bounds the rounding error of the Horner evaluation of a(x).
    err *= kHornerRoundoff;
    if (CAbs(b) <= err) return true;
    const Complex g = CDiv(d, b);
    const Complex g2 = CMul(g, g);
    const Complex h = CSub(g2, CScale(2, CDiv(f, b)));
    const Complex sq = CSqrt(CMul(mMinus1, CSub(CMul(mC, h), g2)));
    Complex gp = CAdd(g, sq);
    const Complex gm = CSub(g, sq);
    if (CAbs(gm) > CAbs(gp)) gp = gm;
    Complex dx;
    if (CAbs(gp) > 0) {
      dx = CDiv(mC, gp);
    } else {
      dx = CScale(1 + abx, Complex{std::cos(static_cast<double>(iter)),
                                   std::sin(static_cast<double>(iter))});
    }
    if (!IsFinite(dx)) return false;
    const Complex x1 = CSub(x, dx);
    if (x1 == x) return true;
    if (iter % kCycleLength != 0) {
      x = x1;
    } else {
      x = CSub(x, CScale(kFractions[(iter / kCycleLength - 1) % kFractionCount], dx));
    }
    if (!polish && CAbs(dx) <= eps * CAbs(x)) return true;
  }
  return false;
}

}  // namespace

Complex EvalComplexPoly(const ComplexPoly& c, int n, Complex z) {
  if (!DegreeInRange(n)) return ComplexZero;
  Complex acc = c[n];
  for (int k = n; k >= 1; --k) acc = CAdd(CMul(z, acc), c[k - 1]);
  return acc;
}

Complex EvalRealPolyAt(const RealPoly& p, int n, Complex z) {
  if (!DegreeInRange(n)) return ComplexZero;
  ComplexPoly c{};
  for (int k = 0; k <= n; ++k) c[k] = Complex{p[k], 0};
  return EvalComplexPoly(c, n, z);
}

// Horner's rule at s = j w in two real accumulators: (A + jB) j w + p[k] = (p[k] - B w) + j A w.
Complex EvalRealPolyJw(const RealPoly& p, int n, double w) {
  if (!DegreeInRange(n)) return ComplexZero;
  double A = p[n];
  double B = 0;
  for (int k = 1; k <= n; ++k) {
    const double nextA = p[n - k] - B * w;
    B = A * w;
    A = nextA;
  }
  return {A, B};
}

void Derivative(const RealPoly& p, int n, RealPoly& d) {
  if (!DegreeInRange(n)) {
    d.fill(0);
    return;
  }
  for (int i = 1; i <= n; ++i) d[i - 1] = i * p[i];
  d[n] = 0;
}

// Laguerre's method with deflation: each root is found on the polynomial left by dividing out
// the roots before it, then (optionally) polished on the undeflated coefficients, which removes
// the error that deflation accumulates. The roots end sorted by ascending real part.
bool ComplexRoots(const ComplexPoly& c, int n, bool polish, RootList& roots) {
  roots.fill(ComplexZero);
  if (!DegreeInRange(n)) return false;
  for (int k = 0; k <= n; ++k) {
    if (!IsFinite(c[k])) return false;
  }
  // A zero leading coefficient leaves fewer than n roots, and Laguerre's step would divide by it.
  if (CAbs(c[n]) == 0) return false;

  ComplexPoly w = c;
  for (int j = n; j >= 1; --j) {
    Complex x;
    if (w[0] == ComplexZero) {
      // s divides w exactly, so 0 is a root exactly. Taking it directly matters: Laguerre's
      // method converges only linearly to a multiple root, and at the origin the evaluation has
      // no rounding error to end the iteration with, so on s^4 + s^2 it would never stop.
      x = ComplexZero;
    } else {
      // Starting from 0 finds the roots roughly in ascending modulus, which keeps deflation
      // stable; when w[j-1] is zero, 1 is taken instead.
      x = w[j - 1] == ComplexZero ? ComplexOne : ComplexZero;
      if (!Laguerre(w, j, x, kLaguerreStepTolerance, false)) {
        // A second start on a circle of the roots' mean modulus; failing that, give up.
        const double radius = std::pow(CAbs(w[0]) / CAbs(w[j]), 1.0 / j);
        x = CMake(0.6 * radius, 0.8 * radius);
        if (!IsFinite(x) || !Laguerre(w, j, x, kLaguerreStepTolerance, false)) return false;
      }
      // An imaginary part this far below the real part is left by rounding: the root is real.
      if (std::fabs(x.im) <= kRealRootRatio * std::fabs(x.re)) x.im = 0;
    }
    roots[j - 1] = x;
    Complex b = w[j];
    for (int i = j; i >= 1; --i) {
      const Complex t = w[i - 1];
      w[i - 1] = b;
      b = CAdd(CMul(x, b), t);
    }
  }

  if (polish) {
    const RootList found = roots;
    for (int j = 0; j < n; ++j) {
      Complex x = found[j];
      if (x == ComplexZero && c[0] == ComplexZero) continue;           // exact already
      if (!Laguerre(c, n, x, kLaguerreStepTolerance, true)) continue;  // keep the deflated root
      // Polishing must not carry a root over to a neighbour (two roots of a close pair would
      // then both land on one of them): the polished root is kept only when it stayed nearer
      // to its own deflated value than half the distance to any other.
      bool stayed = true;
      const double moved = CAbs(CSub(x, found[j]));
      for (int i = 0; i < n && stayed; ++i) {
        if (i != j && moved > 0 && moved >= 0.5 * CAbs(CSub(found[i], found[j]))) stayed = false;
      }
      if (stayed) roots[j] = x;
    }
  }

  // Straight insertion by real part; a root moves past its predecessor only when that one's real
  // part is strictly greater, so roots with equal real parts keep their order.
  for (int j = 1; j < n; ++j) {
    const Complex x = roots[j];
    int i = j - 1;
    while (i >= 0 && roots[i].re > x.re) {
      roots[i + 1] = roots[i];
      --i;
    }
    roots[i + 1] = x;
  }
  return true;
}

bool RealRoots(const RealPoly& p, int n, bool polish, RootList& roots) {
  if (!DegreeInRange(n)) {
    roots.fill(ComplexZero);
    return false;
  }
  ComplexPoly c{};
  for (int k = 0; k <= n; ++k) c[k] = Complex{p[k], 0};
  return ComplexRoots(c, n, polish, roots);
}

}  // namespace woof
