// Polynomial evaluation, derivative and the root finder, the roots checked by residual.
#include "engine/polylib.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "engine/report.h"

namespace woof {
namespace {

RealPoly Poly(std::initializer_list<double> coefficients) {
  RealPoly p{};
  std::copy(coefficients.begin(), coefficients.end(), p.begin());
  return p;
}

// |p(r)| relative to the size of the terms that make it up: a root found to within rounding has
// a relative residual of a few units of 1e-16, whatever the root's multiplicity.
double RelativeResidual(const RealPoly& p, int n, Complex r) {
  double scale = 0;
  double power = 1;
  for (int k = 0; k <= n; ++k) {
    scale += std::fabs(p[k]) * power;
    power *= CAbs(r);
  }
  const double value = CAbs(EvalRealPolyAt(p, n, r));
  return value == 0 ? 0 : value / scale;
}

// The coefficients of lead * prod (s - r) for real or conjugate-paired roots.
RealPoly FromRoots(const std::vector<Complex>& rs, double lead) {
  ComplexPoly c{};
  c[0] = Complex{lead, 0};
  int n = 0;
  for (const Complex r : rs) {
    for (int k = n + 1; k >= 1; --k) c[k] = CSub(c[k - 1], CMul(r, c[k]));
    c[0] = CSub(ComplexZero, CMul(r, c[0]));
    ++n;
  }
  RealPoly p{};
  for (int k = 0; k <= n; ++k) p[k] = c[k].re;
  return p;
}

void ExpectSortedByRealPart(const RootList& roots, int n) {
  for (int j = 1; j < n; ++j) EXPECT_LE(roots[j - 1].re, roots[j].re) << "at " << j;
}

TEST(PolyEval, RealPolynomialOnTheImaginaryAxis) {
  struct Case {
    RealPoly p;
    int n;
    double w;
    Complex value;
  };
  const Case cases[] = {
      {Poly({1, 1, 1}), 2, 1, {0, 1}},
      {Poly({1, 1, 1}), 2, 0, {1, 0}},
      {Poly({7}), 0, 3, {7, 0}},
      {Poly({2, 3}), 1, 2, {2, 6}},
      // 1 + 2s + 3s^2 + 4s^3 at s = 2j: 1 + 4j - 12 - 32j
      {Poly({1, 2, 3, 4}), 3, 2, {-11, -28}},
  };
  for (const Case& c : cases) {
    const Complex v = EvalRealPolyJw(c.p, c.n, c.w);
    EXPECT_DOUBLE_EQ(v.re, c.value.re) << "n=" << c.n << " w=" << c.w;
    EXPECT_DOUBLE_EQ(v.im, c.value.im) << "n=" << c.n << " w=" << c.w;
    // The general evaluation at s = j w agrees.
    const Complex general = EvalRealPolyAt(c.p, c.n, Complex{0, c.w});
    EXPECT_DOUBLE_EQ(general.re, c.value.re);
    EXPECT_DOUBLE_EQ(general.im, c.value.im);
  }
  // Elements beyond the degree are ignored.
  EXPECT_EQ(EvalRealPolyJw(Poly({1, 1, 1, 99}), 2, 1), (Complex{0, 1}));
}

TEST(PolyEval, ComplexPolynomialByHorner) {
  ComplexPoly c{};
  c[0] = {1, 1};
  c[1] = {0, -2};
  c[2] = {3, 0};
  // (1 + j) - 2j (1 + j) + 3 (1 + j)^2 = (1 + j) + (2 - 2j) + 6j = 3 + 5j
  const Complex v = EvalComplexPoly(c, 2, Complex{1, 1});
  EXPECT_DOUBLE_EQ(v.re, 3);
  EXPECT_DOUBLE_EQ(v.im, 5);
}

TEST(PolyEval, Derivative) {
  RealPoly d;
  d.fill(-1);
  Derivative(Poly({5, 4, 3}), 2, d);
  EXPECT_EQ(d[0], 4);
  EXPECT_EQ(d[1], 6);
  EXPECT_EQ(d[2], 0);
  EXPECT_EQ(d[3], -1);  // beyond the degree: untouched

  Derivative(Poly({9}), 0, d);
  EXPECT_EQ(d[0], 0);
}

TEST(PolyEval, DegreeOutOfRangeReportsAndGivesZero) {
  const RealPoly p = Poly({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13});
  for (const int n : {13, -1, 100}) {
    RecordingReporter rec;
    ScopedReporter scope(&rec);
    EXPECT_EQ(EvalRealPolyJw(p, n, 1), ComplexZero);
    EXPECT_EQ(EvalRealPolyAt(p, n, ComplexOne), ComplexZero);
    EXPECT_EQ(EvalComplexPoly(ComplexPoly{}, n, ComplexOne), ComplexZero);
    RealPoly d;
    d.fill(5);
    Derivative(p, n, d);
    EXPECT_EQ(d, RealPoly{});
    RootList roots;
    roots.fill(Complex{3, 3});
    EXPECT_FALSE(RealRoots(p, n, true, roots));
    EXPECT_EQ(roots, RootList{});
    EXPECT_FALSE(ComplexRoots(ComplexPoly{}, n, false, roots));
    ASSERT_EQ(rec.reports.size(), 6u) << "n=" << n;
    for (const auto& r : rec.reports) {
      EXPECT_EQ(r.kind, "ERROR");
      EXPECT_EQ(r.text, "Degree exceeds MaxDegree.");
    }
  }
}

TEST(Roots, SmallPolynomialsWithKnownRoots) {
  struct Case {
    const char* name;
    RealPoly p;
    int n;
    std::vector<Complex> roots;  // in the expected order
  };
  const Case cases[] = {
      {"s^2+1", Poly({1, 0, 1}), 2, {{0, -1}, {0, 1}}},
      {"s^2-3s+2", Poly({2, -3, 1}), 2, {{1, 0}, {2, 0}}},
      {"s^3", Poly({0, 0, 0, 1}), 3, {{0, 0}, {0, 0}, {0, 0}}},
      {"2s+4", Poly({4, 2}), 1, {{-2, 0}}},
      {"(s+1)(s-3)(s+5)", Poly({-15, -13, 3, 1}), 3, {{-5, 0}, {-1, 0}, {3, 0}}},
      // Laguerre's plain step jumps between 0 and -3 for ever on this one.
      {"2s^3+s^2+3s+3", Poly({3, 3, 1, 2}), 3, {}},
      // A double root at the origin beside +-j: linear convergence to 0 never meets the stop.
      // All four real parts are exactly 0, so the sort must keep the order in which the search
      // stores them (the zeros, found first, at the end); sorting by imaginary part as well, or
      // an unstable sort, would move them.
      {"s^4+s^2", Poly({0, 0, 1, 0, 1}), 4, {{0, 1}, {0, -1}, {0, 0}, {0, 0}}},
      // At s = 0 both G and the square root vanish, so the plain step divides by zero.
      {"s^3+1", Poly({1, 0, 0, 1}), 3, {}},
      {"s^5-s^2", Poly({0, 0, -1, 0, 0, 1}), 5, {}},
  };
  for (const Case& c : cases) {
    for (const bool polish : {false, true}) {
      RecordingReporter rec;
      ScopedReporter scope(&rec);
      RootList roots;
      ASSERT_TRUE(RealRoots(c.p, c.n, polish, roots)) << c.name;
      EXPECT_TRUE(rec.reports.empty()) << c.name << ": " << rec.reports[0].text;
      ExpectSortedByRealPart(roots, c.n);
      for (int j = 0; j < c.n; ++j) {
        EXPECT_LT(RelativeResidual(c.p, c.n, roots[j]), 1e-14) << c.name << " root " << j;
        if (c.roots.empty()) continue;
        // Conjugates may come in either order when the real parts are equal.
        const Complex want = c.roots[j];
        const Complex got = roots[j];
        EXPECT_NEAR(got.re, want.re, 1e-12) << c.name << " root " << j;
        EXPECT_NEAR(std::fabs(got.im), std::fabs(want.im), 1e-12) << c.name << " root " << j;
      }
      for (int j = c.n; j < MaxDegree; ++j) EXPECT_EQ(roots[j], ComplexZero);
    }
  }
}

TEST(Roots, ConjugatePairsKeepTheirImaginaryParts) {
  RootList roots;
  ASSERT_TRUE(RealRoots(Poly({1, 0, 1}), 2, true, roots));
  EXPECT_NEAR(roots[0].im * roots[1].im, -1, 1e-14);  // one +j, one -j
  EXPECT_NEAR(roots[0].re, 0, 1e-15);
}

TEST(Roots, BadCoefficientsAreRefusedWithoutAnswer) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    RealPoly p;
    int n;
  };
  const Case cases[] = {
      {"zero leading coefficient", Poly({1, 2, 0}), 2},
      {"NaN coefficient", Poly({1, nan, 1}), 2},
      {"infinite coefficient", Poly({INFINITY, 0, 1}), 2},
  };
  for (const Case& c : cases) {
    RootList roots;
    EXPECT_FALSE(RealRoots(c.p, c.n, true, roots)) << c.name;
    for (const Complex r : roots) EXPECT_TRUE(std::isfinite(r.re) && std::isfinite(r.im));
  }
  // Degree 0 has no roots and succeeds.
  RootList none;
  EXPECT_TRUE(RealRoots(Poly({4}), 0, true, none));
}

// Polynomials of every degree built from seeded random roots: well separated, clustered (roots
// 1e-3 apart) and multiple (double and triple roots), real and in conjugate pairs.
TEST(Roots, SeededPolynomialsFromKnownRootsOfEveryDegree) {
  std::mt19937 gen(1987);
  std::uniform_real_distribution<double> u(-1, 1);
  std::uniform_real_distribution<double> mag(0.1, 3);
  enum Shape { kSeparated, kClustered, kMultiple };
  for (int n = 1; n <= MaxDegree; ++n) {
    for (const Shape shape : {kSeparated, kClustered, kMultiple}) {
      for (int trial = 0; trial < 30; ++trial) {
        std::vector<Complex> rs;
        std::vector<int> multiplicity;
        while (static_cast<int>(rs.size()) < n) {
          const int left = n - static_cast<int>(rs.size());
          const bool pair = left >= 2 && u(gen) > 0;
          Complex r{-mag(gen), pair ? mag(gen) : 0};
          if (u(gen) > 0.6) r.re = -r.re;  // some in the right half plane
          int copies = 1;
          if (shape == kMultiple) copies = std::min(left / (pair ? 2 : 1), u(gen) > 0 ? 3 : 2);
          if (copies < 1) copies = 1;
          for (int k = 0; k < copies; ++k) {
            Complex shifted = r;
            if (shape == kClustered) shifted.re += 1e-3 * k;
            rs.push_back(shifted);
            multiplicity.push_back(shape == kMultiple ? copies : 1);
            if (pair) {
              rs.push_back(Complex{shifted.re, -shifted.im});
              multiplicity.push_back(shape == kMultiple ? copies : 1);
            }
          }
          if (shape == kClustered && copies == 1 && left >= 2 && !pair) {
            rs.push_back(Complex{r.re + 1e-3, 0});
            multiplicity.push_back(1);
          }
        }
        rs.resize(n);
        multiplicity.resize(n);
        const double lead = 1.5 + u(gen) * u(gen);
        const RealPoly p = FromRoots(rs, lead);
        for (const bool polish : {false, true}) {
          RecordingReporter rec;
          ScopedReporter scope(&rec);
          RootList roots;
          ASSERT_TRUE(RealRoots(p, n, polish, roots)) << "n=" << n << " trial=" << trial;
          EXPECT_TRUE(rec.reports.empty());
          ExpectSortedByRealPart(roots, n);
          for (int j = 0; j < n; ++j) {
            EXPECT_LT(RelativeResidual(p, n, roots[j]), polish ? 1e-13 : 1e-10)
                << "n=" << n << " shape=" << shape << " trial=" << trial << " root " << j;
          }
          // Every known root has a found one near it, each found root used once, within the
          // distance that rounding of the coefficients alone can move it: a root of a cluster of
          // m close or equal roots moves by about (rounding / rest)^(1/m), where rest is the
          // product of the distances to the roots outside its cluster.
          std::vector<bool> used(n, false);
          for (int i = 0; i < n; ++i) {
            int best = -1;
            double bestDistance = INFINITY;
            for (int j = 0; j < n; ++j) {
              const double dist = CAbs(CSub(roots[j], rs[i]));
              if (!used[j] && dist < bestDistance) {
                best = j;
                bestDistance = dist;
              }
            }
            ASSERT_GE(best, 0);
            used[best] = true;
            int m = 0;
            double rest = lead;
            double rounding = 1e-16 * n * lead;
            for (int j = 0; j < n; ++j) {
              const double dist = CAbs(CSub(rs[i], rs[j]));
              rounding *= CAbs(rs[i]) + CAbs(rs[j]) + 1e-3;
              if (dist < 2e-3) {
                ++m;
              } else {
                rest *= dist;
              }
            }
            // Without polishing, the search also stops once a step is below 1e-12 of the root.
            const double tol =
                300 * std::pow(rounding / rest, 1.0 / m) + (polish ? 0 : 1e-11 * CAbs(rs[i]));
            EXPECT_LT(bestDistance, tol)
                << "n=" << n << " shape=" << shape << " trial=" << trial << " root " << i;
          }
        }
      }
    }
  }
}

// Small integer coefficients give every awkward shape: zero coefficients, roots at the origin,
// symmetric root sets on which the plain step cycles.
TEST(Roots, SeededIntegerPolynomialsAllSolve) {
  std::mt19937 gen(42);
  std::uniform_int_distribution<int> coef(-3, 3);
  std::uniform_int_distribution<int> degree(1, MaxDegree);
  for (int trial = 0; trial < 20000; ++trial) {
    const int n = degree(gen);
    RealPoly p{};
    for (int k = 0; k <= n; ++k) p[k] = coef(gen);
    if (p[n] == 0) p[n] = 1;
    RootList roots;
    ASSERT_TRUE(RealRoots(p, n, trial % 2 == 0, roots)) << "trial " << trial;
    for (int j = 0; j < n; ++j) {
      ASSERT_LT(RelativeResidual(p, n, roots[j]), trial % 2 == 0 ? 1e-13 : 1e-10)
          << "trial " << trial << " root " << j;
    }
  }
}

}  // namespace
}  // namespace woof
