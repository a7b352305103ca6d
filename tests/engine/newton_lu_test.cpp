// Newton's method in one and several dimensions and the LU linear solver.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "engine/newtmeth.h"
#include "engine/nnlinsys.h"

namespace woof {
namespace {

// Runs a linear solver, a scalar root finder, a root finder for systems and their numerical
// derivatives on problems with known answers. A solution is judged twice, by its distance from the
// known answer and by putting it back into the equations, which is what MaxResidual does for A d =
// b over the first n rows. A failure must return ok = false and an all-zero result. Smaller
// problems occupy the leading entries of fixed-size arrays, and brace initialisation leaves the
// rest zero.
double MaxResidual(const Matrix10& A, const Vector10& d, const Vector10& b, int n) {
  double worst = 0;
  for (int i = 0; i < n; ++i) {
    double s = 0;
    for (int j = 0; j < n; ++j) s += A[i][j] * d[j];
    worst = std::fmax(worst, std::fabs(s - b[i]));
  }
  return worst;
}

TEST(LinearSolve, SolvesSeededRandomSystemsOfEverySize) {
  // The fixed seed gives the same matrices on every run, so a failing n and trial can be
  // reproduced.
  std::mt19937 gen(20240611);
  std::uniform_real_distribution<double> u(-5, 5);
  for (int n = 1; n <= kMaxUnknowns; ++n) {
    for (int trial = 0; trial < 20; ++trial) {
      Matrix10 A{};
      Vector10 known{}, b{};
      for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) A[i][j] = u(gen);
        known[i] = u(gen);
      }
      // Deriving b from a chosen solution gives an answer to compare with. The check on d is
      // looser than the one on the residual, 1e-6 against 1e-9, because a nearly singular matrix
      // magnifies rounding in d while the residual stays small.
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) b[i] += A[i][j] * known[j];
      const Matrix10 before = A;
      const LinearSolution sol = LinearSolve(A, b, n);
      ASSERT_TRUE(sol.ok) << "n=" << n << " trial=" << trial;
      const Vector10& d = sol.d;
      EXPECT_LT(MaxResidual(A, d, b, n), 1e-9) << "n=" << n;
      for (int i = 0; i < n; ++i) EXPECT_NEAR(d[i], known[i], 1e-6) << "n=" << n << " i=" << i;
      for (int i = n; i < kMaxUnknowns; ++i) EXPECT_EQ(d[i], 0);
      EXPECT_EQ(A, before);  // works on its own copy
    }
  }
}

TEST(LinearSolve, PivotsAndScalesRows) {
  // Zero on the diagonal and rows of very different size: without interchanges the first pivot is
  // zero; without scaling the 1e10 row would be chosen for the wrong reason.
  struct Case {
    const char* what;
    Matrix10 A;
    Vector10 b;
    Vector10 expected;
  };
  // The triangular case needs back substitution only: 8 / 4 = 2, then (9 - 2) / 3 = 7/3, then (7 -
  // 7/3 - 2) / 2 = 4/3.
  const Case cases[] = {
      {"zero first pivot", {{{0, 1}, {1, 0}}}, {{2, 3}}, {{3, 2}}},
      {"needs a row interchange in 3x3",
       {{{0, 2, 1}, {1, 1, 1}, {2, 1, 0}}},
       {{5, 4, 4}},
       {{1, 2, 1}}},
      {"badly scaled rows", {{{1e10, 2e10}, {1e-3, 3e-3}}}, {{5e10, 7e-3}}, {{1, 2}}},
      {"upper triangular",
       {{{2, 1, 1}, {0, 3, 1}, {0, 0, 4}}},
       {{7, 9, 8}},
       {{4.0 / 3, 7.0 / 3, 2}}},
  };
  for (const Case& c : cases) {
    // The size isn't stored in the case but counted as the leading rows with a nonzero in the
    // first three columns; {{0, 1}, {1, 0}} gives 2. A new case therefore needs such an entry in
    // each of its rows. The bound is tested first so that A[n] stays inside the matrix.
    int n = 0;
    while (n < kMaxUnknowns && (c.A[n][0] != 0 || c.A[n][1] != 0 || c.A[n][2] != 0)) ++n;
    const LinearSolution sol = LinearSolve(c.A, c.b, n);
    ASSERT_TRUE(sol.ok) << c.what;
    const Vector10& d = sol.d;
    // The bound is absolute. Doubles near 5e10 are about 7.6e-6 apart, so the large row of the
    // badly scaled case has to come out exactly.
    EXPECT_LT(MaxResidual(c.A, d, c.b, n), 1e-9) << c.what;
    for (int i = 0; i < n; ++i) EXPECT_NEAR(d[i], c.expected[i], 1e-9) << c.what << " i=" << i;
  }
}

TEST(LinearSolve, RefusesSingularAndBadInput) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    Matrix10 A;
    Vector10 b;
    int n;
  };
  // The dependent columns have no zero or repeated row, so that singularity only appears during
  // elimination. The sizes 0 and 11 lie just outside the range 1 to 10.
  const Case cases[] = {
      {"zero row", {{{1, 2}, {0, 0}}}, {{1, 1}}, 2},
      {"row below 1e-20", {{{1, 2}, {1e-21, -1e-21}}}, {{1, 1}}, 2},
      {"equal rows", {{{1, 2, 3}, {4, 5, 6}, {1, 2, 3}}}, {{1, 2, 3}}, 3},
      {"dependent columns", {{{1, 2, 3}, {2, 4, 7}, {3, 6, 1}}}, {{1, 2, 3}}, 3},
      {"all zero", {}, {{1}}, 1},
      {"NaN entry", {{{1, nan}, {0, 1}}}, {{1, 1}}, 2},
      {"infinite right-hand side", {{{1, 0}, {0, 1}}}, {{inf, 1}}, 2},
      {"n of 0", {{{1}}}, {{1}}, 0},
      {"n of 11", {{{1}}}, {{1}}, 11},
  };
  for (const Case& c : cases) {
    const LinearSolution sol = LinearSolve(c.A, c.b, c.n);
    EXPECT_FALSE(sol.ok) << c.what;
    EXPECT_EQ(sol.d, Vector10{}) << c.what;
  }
  const LinearSolution good = LinearSolve(Matrix10{{{2}}}, Vector10{{4}}, 1);
  EXPECT_TRUE(good.ok);
  EXPECT_EQ(good.d[0], 2);
}

TEST(NewtonSolve, FindsKnownRoots) {
  struct Case {
    const char* what;
    ScalarFunction F;
    double x0;
    double root;
  };
  // The unary plus turns each lambda into a plain function pointer, which works only while the
  // lambda captures nothing.
  const Case cases[] = {
      {"x^2 - 2", +[](double x) { return x * x - 2; }, 1.0, std::sqrt(2.0)},
      {"cos x - x", +[](double x) { return std::cos(x) - x; }, 1.0, 0.7390851332151607},
      {"(x - 1)(x - 2)(x - 3) near 3", +[](double x) { return (x - 1) * (x - 2) * (x - 3); }, 3.4,
       3.0},
      {"exp(x) - 10", +[](double x) { return std::exp(x) - 10; }, 2.0, std::log(10.0)},
      {"already at the root", +[](double x) { return x - 0.5; }, 0.5, 0.5},
  };
  for (const Case& c : cases) {
    const ScalarRoot r = NewtonSolve(c.F, c.x0, 1e-12, 1e-12, 50);
    EXPECT_TRUE(r.ok) << c.what;
    EXPECT_NEAR(r.x, c.root, 1e-9) << c.what;
    EXPECT_LT(std::fabs(c.F(r.x)), 1e-9) << c.what;
    EXPECT_GE(r.iterations, 1);
    EXPECT_LE(r.iterations, 50);
  }
  // Index 4 is the case that starts at its root, so a case inserted before it shifts this index.
  // Even there one iteration is counted, not zero.
  EXPECT_EQ(NewtonSolve(cases[4].F, 0.5, 1e-12, 1e-12, 50).iterations, 1);
}

TEST(NewtonSolve, FailsCleanly) {
  struct Case {
    const char* what;
    ScalarFunction F;
    double x0;
    int maxIter;
  };
  // From x = 1, x^2 + 1 has value 2 and slope 2, so the first step leads to the minimum at 0,
  // where the slope vanishes. The exponential starts with value 1 - 1e6 and slope 1, so its first
  // step goes to about 1e6, where exp overflows to infinity.
  const Case cases[] = {
      {"constant: zero derivative", +[](double) { return 1.0; }, 3.0, 16},
      {"x^2 + 1 at its minimum: zero derivative", +[](double x) { return x * x + 1; }, 0.0, 16},
      {"x^2 + 1: no real root", +[](double x) { return x * x + 1; }, 1.0, 16},
      {"slow: too few iterations", +[](double x) { return std::exp(x) - 1e6; }, 0.0, 3},
      {"NaN", +[](double) { return std::numeric_limits<double>::quiet_NaN(); }, 1.0, 16},
      {"pole at the start", +[](double x) { return 1 / x; }, 0.0, 16},
  };
  for (const Case& c : cases) {
    const ScalarRoot r = NewtonSolve(c.F, c.x0, 1e-10, 1e-10, c.maxIter);
    EXPECT_FALSE(r.ok) << c.what;
    EXPECT_EQ(r.x, 0) << c.what;
    EXPECT_LE(r.iterations, c.maxIter) << c.what;
  }
}

TEST(NewtonSolve, StopsOnTheStepTolerance) {
  // F(x) = 1000 (x - 2): |F| stays above tolF = 1 until the first step has already landed, so the
  // solve returns on the step of length 1 < tolX = 2 after one iteration.
  const ScalarRoot r = NewtonSolve(
      +[](double x) { return 1000 * (x - 2); }, 3.0, 1.0, 2.0, 16);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.iterations, 1);
  EXPECT_NEAR(r.x, 2.0, 1e-9);
}

TEST(NumericDerivative, IsTheCentralDifference) {
  // Exact for a quadratic up to rounding; second order for a cubic.
  EXPECT_NEAR(NumericDerivative(
                  +[](double x) { return 3 * x * x - x; }, 2.0, 0.01),
              11.0, 1e-9);
  // For x^3 the central difference gives 3 x^2 + h^2, here 3 + 0.0001.
  EXPECT_NEAR(NumericDerivative(
                  +[](double x) { return x * x * x; }, 1.0, 0.01),
              3.0001, 1e-9);
}

// There is a second root at (-sqrt(2), -sqrt(2)), and the Jacobian is singular where x = -y, so
// the start value decides the outcome.
Vector10 CircleAndLine(const Vector10& x) {  // x^2 + y^2 = 4, x = y
  return {{x[0] * x[0] + x[1] * x[1] - 4, x[0] - x[1]}};
}
Vector10 ThreeUnknowns(const Vector10& x) {  // roots (1, 2, 3)
  return {{x[0] + x[1] + x[2] - 6, x[0] * x[1] * x[2] - 6, x[0] * x[0] + x[1] - 3}};
}
Vector10 SixUnknowns(
    const Vector10& x) {  // x_i^2 + x_{i+1} = i + 1 + (i + 2)^2 ... root x_i = i + 1
  Vector10 r{};
  for (int i = 0; i < 6; ++i) {
    const double next = x[(i + 1) % 6];
    // The unknowns form a ring: row 0 wants 1 + 2 = 3, and row 5 wraps round to x[0] and wants 36
    // + 1 = 37.
    const double want = (i + 1.0) * (i + 1.0) + ((i + 1) % 6 + 1.0);
    r[i] = x[i] * x[i] + next - want;
  }
  return r;
}
// The Jacobian rows are {1, 1} and {2, 2} at every point, and no root exists, as x0 + x1 would
// have to be both 1 and 1.5.
Vector10 SingularEverywhere(const Vector10& x) {  // depends on x0 + x1 only
  return {{x[0] + x[1] - 1, 2 * (x[0] + x[1]) - 3}};
}
Vector10 NoRoot(const Vector10& x) {  // x^2 + 1 = 0, y = 0
  return {{x[0] * x[0] + 1, x[1]}};
}
// At the start value x[0] = 1.5 the residual is still -0.5; NaN comes only above it, on the way to
// the root at 2.
Vector10 Poisoned(const Vector10& x) {
  return {{x[0] > 1.5 ? std::numeric_limits<double>::quiet_NaN() : x[0] - 2, x[1]}};
}

TEST(NewtonSystem, SolvesKnownSystems) {
  struct Case {
    const char* what;
    VectorFunction F;
    int n;
    Vector10 x0;
    Vector10 root;
  };
  const double r2 = std::sqrt(2.0);
  const Case cases[] = {
      {"circle and line", CircleAndLine, 2, {{1, 2}}, {{r2, r2}}},
      {"three unknowns", ThreeUnknowns, 3, {{1.05, 1.9, 3.1}}, {{1, 2, 3}}},
      {"six coupled quadratics",
       SixUnknowns,
       6,
       {{1.1, 2.1, 2.9, 4.2, 4.9, 6.1}},
       {{1, 2, 3, 4, 5, 6}}},
  };
  for (const Case& c : cases) {
    const SystemRoot r = NewtonSystem(c.F, c.x0, c.n, 15, 1e-10, 1e-10);
    ASSERT_TRUE(r.ok) << c.what;
    const Vector10 v = c.F(r.x);
    for (int i = 0; i < c.n; ++i) {
      EXPECT_NEAR(r.x[i], c.root[i], 1e-8) << c.what << " i=" << i;
      EXPECT_LT(std::fabs(v[i]), 1e-8) << c.what << " i=" << i;
    }
    EXPECT_GE(r.iterations, 1);
    EXPECT_LE(r.iterations, 15);
  }
}

TEST(NewtonSystem, FailsCleanly) {
  struct Case {
    const char* what;
    VectorFunction F;
    int n;
    int maxIter;
  };
  const Case cases[] = {
      {"singular Jacobian", SingularEverywhere, 2, 15},
      {"no real root", NoRoot, 2, 15},
      {"too few iterations", SixUnknowns, 6, 1},
      {"NaN residual", Poisoned, 2, 15},
      {"n of 0", CircleAndLine, 0, 15},
      {"n of 11", CircleAndLine, 11, 15},
  };
  for (const Case& c : cases) {
    // One start vector serves all the cases: the six-unknown system uses six values, the
    // two-unknown ones just the first two.
    const SystemRoot r =
        NewtonSystem(c.F, Vector10{{1.5, 2.5, 3.5, 4.5, 5.5, 6.5}}, c.n, c.maxIter, 1e-10, 1e-10);
    EXPECT_FALSE(r.ok) << c.what;
    EXPECT_EQ(r.x, Vector10{}) << c.what;
  }
  // A singular Jacobian ends the solve at its first step.
  EXPECT_EQ(NewtonSystem(SingularEverywhere, Vector10{{1, 2}}, 2, 15, 1e-10, 1e-10).iterations, 1);
}

TEST(Jacobian, MatchesTheAnalyticDerivatives) {
  const Vector10 x{{1.2, 1.8, 3.1}};
  const Matrix10 J = Jacobian(ThreeUnknowns, x, 3, 0.0005);
  const double expected[3][3] = {
      {1, 1, 1},
      {x[1] * x[2], x[0] * x[2], x[0] * x[1]},
      {2 * x[0], 1, 0},
  };
  // Each function is at most quadratic in any one unknown, so central differences are exact up to
  // rounding and 1e-9 holds despite the step of 0.0005. A one-sided difference would miss the
  // entry 2 x[0] by 0.0005.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(J[i][j], expected[i][j], 1e-9) << i << "," << j;
  for (int i = 0; i < kMaxUnknowns; ++i)
    for (int j = 0; j < kMaxUnknowns; ++j)
      if (i >= 3 || j >= 3) {
        EXPECT_EQ(J[i][j], 0);
      }
}

}  // namespace
}  // namespace woof
