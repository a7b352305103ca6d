// Complex arithmetic of the analysis engine.
#include "engine/complex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "engine/report.h"

namespace woof {
namespace {

constexpr double kPi = std::numbers::pi;

TEST(Complex, ModulusAvoidsOverflowAndUnderflow) {
  struct Case {
    Complex z;
    double modulus;
  };
  const Case cases[] = {
      {{3, 4}, 5},
      {{0, -2}, 2},
      {{-7, 0}, 7},
      {{0, 0}, 0},
      {{1e300, 1e300}, 1e300 * std::numbers::sqrt2},
      {{-3e-300, 4e-300}, 5e-300},
      {{1e-310, 0}, 1e-310},
      {{5, -12}, 13},
  };
  for (const Case& c : cases) {
    const double m = CAbs(c.z);
    ASSERT_TRUE(std::isfinite(m)) << c.z.re << " " << c.z.im;
    EXPECT_NEAR(m, c.modulus, 1e-15 * c.modulus) << c.z.re << " " << c.z.im;
  }
}

TEST(Complex, SmithDivisionMatchesTheQuotientInBothBranches) {
  struct Case {
    Complex a, b, quotient;
  };
  const Case cases[] = {
      {{1, 2}, {3, 4}, {11.0 / 25, 2.0 / 25}},             // |b.re| < |b.im|
      {{1, 2}, {4, 3}, {10.0 / 25, 5.0 / 25}},             // |b.re| >= |b.im|
      {{-5, 0}, {0, 1}, {0, 5}},                           // pure imaginary divisor
      {{2, -6}, {2, 0}, {1, -3}},                          // real divisor
      {{1e300, 1e300}, {1e300, -1e300}, {0, 1}},           // naive |b|^2 would overflow
      {{1e-300, 2e-300}, {3e-300, 4e-300}, {0.44, 0.08}},  // naive |b|^2 would underflow
  };
  RecordingReporter rec;
  ScopedReporter scope(&rec);
  for (const Case& c : cases) {
    const Complex q = CDiv(c.a, c.b);
    EXPECT_NEAR(q.re, c.quotient.re, 1e-14) << c.b.re << " " << c.b.im;
    EXPECT_NEAR(q.im, c.quotient.im, 1e-14) << c.b.re << " " << c.b.im;
    // The quotient times the divisor gives the dividend back.
    const Complex back = CMul(q, c.b);
    EXPECT_NEAR(back.re, c.a.re, 1e-14 * CAbs(c.a));
    EXPECT_NEAR(back.im, c.a.im, 1e-14 * CAbs(c.a));
  }
  EXPECT_TRUE(rec.reports.empty());
}

TEST(Complex, DivisionByZeroReportsAndGivesZero) {
  const Complex dividends[] = {{1, 0}, {0, 0}, {-3, 7}};
  for (const Complex a : dividends) {
    RecordingReporter rec;
    ScopedReporter scope(&rec);
    const Complex q = CDiv(a, ComplexZero);
    EXPECT_EQ(q, ComplexZero);
    ASSERT_EQ(rec.reports.size(), 1u);
    EXPECT_EQ(rec.reports[0].kind, "ERROR");
    EXPECT_EQ(rec.reports[0].text, "Division by zero.");
  }
}

TEST(Complex, ArithmeticOperations) {
  const Complex a{1.5, -2}, b{-3, 0.25};
  EXPECT_EQ(CMake(1.5, -2), a);
  EXPECT_EQ(CAdd(a, b), (Complex{-1.5, -1.75}));
  EXPECT_EQ(CSub(a, b), (Complex{4.5, -2.25}));
  EXPECT_EQ(CMul(a, b), (Complex{-4.5 + 0.5, 0.375 + 6}));
  EXPECT_EQ(CScale(-2, a), (Complex{-3, 4}));
}

TEST(Complex, ArgumentPolarSquareRootAndExponential) {
  struct ArgCase {
    Complex z;
    double arg;
  };
  const ArgCase args[] = {
      {{0, 0}, 0},       {{1, 0}, 0},         {{0, 1}, kPi / 2},        {{-1, 0}, kPi},
      {{-1, -0.0}, kPi}, {{0, -1}, -kPi / 2}, {{-1, -1}, -3 * kPi / 4},
  };
  for (const ArgCase& c : args) {
    EXPECT_NEAR(CArg(c.z), c.arg, 1e-15) << c.z.re << " " << c.z.im;
    const Complex polar = CPolar(c.z);
    EXPECT_NEAR(polar.re, CAbs(c.z), 1e-15);
    EXPECT_NEAR(polar.im, c.arg, 1e-15);
  }

  struct MapCase {
    Complex z, expected;
  };
  const MapCase roots[] = {
      {{-4, 0}, {0, 2}}, {{4, 0}, {2, 0}}, {{0, 0}, {0, 0}}, {{0, 2}, {1, 1}}, {{-3, -4}, {1, -2}},
  };
  for (const MapCase& c : roots) {
    const Complex r = CSqrt(c.z);
    EXPECT_NEAR(r.re, c.expected.re, 1e-15) << c.z.re << " " << c.z.im;
    EXPECT_NEAR(r.im, c.expected.im, 1e-15) << c.z.re << " " << c.z.im;
    EXPECT_GE(r.re, 0);  // principal root
  }
  const MapCase exps[] = {
      {{0, kPi}, {-1, 0}},
      {{0, 0}, {1, 0}},
      {{1, 0}, {std::numbers::e, 0}},
      {{std::log(2.0), kPi / 2}, {0, 2}},
  };
  for (const MapCase& c : exps) {
    const Complex e = CExp(c.z);
    EXPECT_NEAR(e.re, c.expected.re, 1e-15) << c.z.re << " " << c.z.im;
    EXPECT_NEAR(e.im, c.expected.im, 1e-15) << c.z.re << " " << c.z.im;
  }
}

}  // namespace
}  // namespace woof
