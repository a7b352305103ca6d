// The step response by partial fractions, checked against an independent Runge-Kutta integration
// of the same transfer function and against closed forms.
#include "engine/invlapl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "engine/report.h"

namespace woof {
namespace {

// Builds transfer functions as polynomials, mostly from chosen roots, and checks the time samples
// and residues the engine computes from them. Poly keeps c[i] as the coefficient of s^i together
// with the degree n, the two values the engine calls take separately; n may overstate the true
// degree, which some tests use on purpose. StepCases feeds the comparison with IntegratedStep,
// while the other tests bring their own reference: a closed form, residues worked by hand or a
// second call.
struct Poly {
  RealPoly c{};
  int n = 0;
};

// Convolves the coefficients: (s + 1)(s + 2) is {1, 1} times {2, 1} and gives {2, 3, 1}. The sum
// relies on r.c starting at zero, and a.n + b.n has to fit in RealPoly.
Poly Times(const Poly& a, const Poly& b) {
  Poly r;
  r.n = a.n + b.n;
  for (int i = 0; i <= a.n; ++i)
    for (int j = 0; j <= b.n; ++j) r.c[i + j] += a.c[i] * b.c[j];
  return r;
}

// Takes the coefficients from s^0 upwards and sets the degree from their number alone, so zeros at
// the top count: Of({0, 0}) is the zero polynomial with n = 1.
Poly Of(std::initializer_list<double> coefficients) {
  Poly p;
  std::copy(coefficients.begin(), coefficients.end(), p.c.begin());
  p.n = static_cast<int>(coefficients.size()) - 1;
  return p;
}

Poly Real(double root) {
  return Of({-root, 1});
}
// (s - (re + j im)) (s - (re - j im))
Poly Pair(double re, double im) {
  return Of({re * re + im * im, -2 * re, 1});
}
Poly Power(const Poly& p, int k) {
  Poly r = Of({1});
  for (int i = 0; i < k; ++i) r = Times(r, p);
  return r;
}
Poly S(int k) {
  return Power(Of({0, 1}), k);
}

// Step response of N/D (deg N <= deg D) by a fixed-step fourth-order Runge-Kutta integration of
// the controllable canonical state-space form: x' = A x + B u, y = C x + d u, u = 1, x(0) = 0.
// With D monic, A has ones above the diagonal and -D[0..n-1] as its last row, B = e_n,
// C_k = N_k - N_n D_k and d = N_n.
std::vector<double> IntegratedStep(const Poly& N, const Poly& D, double T, int samples,
                                   int stepsPerSample) {
  const int n = D.n;
  // b has n + 1 entries and starts at zero, so b[n] can be read even when N has the lower degree;
  // d is then 0.
  std::vector<double> a(n), b(n + 1, 0.0);
  for (int k = 0; k < n; ++k) a[k] = D.c[k] / D.c[n];
  for (int k = 0; k <= N.n; ++k) b[k] = N.c[k] / D.c[n];
  const double d = b[n];
  std::vector<double> C(n);
  // What is left after taking the constant d out of N/D. For s^2 / (s^2 + sqrt(2) s + 1), d is 1
  // and C is {-1, -sqrt(2)}.
  for (int k = 0; k < n; ++k) C[k] = b[k] - d * a[k];

  // Only the last state sees the input and the feedback through a; the others just pass on their
  // neighbour. The input is constant, so no time argument is needed.
  auto deriv = [&](const std::vector<double>& x) {
    std::vector<double> dx(n);
    for (int k = 0; k + 1 < n; ++k) dx[k] = x[k + 1];
    double last = 1;  // u
    for (int k = 0; k < n; ++k) last -= a[k] * x[k];
    dx[n - 1] = last;
    return dx;
  };
  auto output = [&](const std::vector<double>& x) {
    double y = d;
    for (int k = 0; k < n; ++k) y += C[k] * x[k];
    return y;
  };

  std::vector<double> x(n, 0.0), out;
  // The state is zero at t = 0, so the first sample is d alone. With it out holds samples + 1
  // values, and out[q] belongs to t = q T / samples.
  out.push_back(output(x));
  // The error of the method shrinks with h^4. For T = 9.42 with 64 samples of 400 steps, h is
  // about 3.7e-4 and h^4 near 2e-14, far below the 1e-9 the comparison allows.
  const double h = T / samples / stepsPerSample;
  for (int q = 1; q <= samples; ++q) {
    for (int step = 0; step < stepsPerSample; ++step) {
      const std::vector<double> k1 = deriv(x);
      std::vector<double> t(n);
      for (int i = 0; i < n; ++i) t[i] = x[i] + 0.5 * h * k1[i];
      const std::vector<double> k2 = deriv(t);
      for (int i = 0; i < n; ++i) t[i] = x[i] + 0.5 * h * k2[i];
      const std::vector<double> k3 = deriv(t);
      for (int i = 0; i < n; ++i) t[i] = x[i] + h * k3[i];
      const std::vector<double> k4 = deriv(t);
      for (int i = 0; i < n; ++i) x[i] += h / 6 * (k1[i] + 2 * k2[i] + 2 * k3[i] + k4[i]);
    }
    out.push_back(output(x));
  }
  return out;
}

// 50 ms in normalised time for a driver resonance fS.
double Span(double fS) {
  // 50 ms is 1/20 s and normalised time is 2 pi fS t, so 30 Hz gives 3 pi, about 9.42.
  return 2 * std::numbers::pi * fS / 20;
}

struct StepCase {
  const char* name;
  Poly N, D;
  double T;
};

// Poles that nearly coincide are the hard part of the table: their separate residues grow like 1 /
// gap and cancel in the sum, so a gap of 1e-6 costs about six digits if the poles are treated as
// distinct. Each N has at most the degree of D, as IntegratedStep requires.
std::vector<StepCase> StepCases() {
  const double q = 1 / std::numbers::sqrt2;
  // A 5th-order passive-radiator box with leakage (notch zero pair at 0.7j) and a 3rd-order
  // equaliser in front of it.
  const Poly box5 = Times(Times(Pair(-0.25, 0.95), Pair(-0.6, 0.45)), Real(-0.08));
  const Poly eq3 = Times(Real(-0.7), Pair(-0.35, 0.6));
  const Poly base = Pair(-0.3, 1.1);
  return {
      {"closed box 2nd order, Q = 0.707", S(2), Of({1, 1 / q, 1}), Span(30)},
      {"closed box 2nd order, Q = 1.2, alpha = 3", S(2), Of({4, 1 / 1.2, 1}), Span(45)},
      {"vented 4th order", S(4), Times(Pair(-0.3827, 0.9239), Pair(-0.9239, 0.3827)), Span(25)},
      {"vented 4th order with leakage zero", Times(S(3), Of({0.05, 1})),
       Times(Pair(-0.2, 1.2), Pair(-0.5, 0.7)), Span(25)},
      {"8th order: passive radiator box times 3rd-order equaliser", Times(S(6), Of({0.49, 0, 1})),
       Times(box5, eq3), Span(20)},
      {"exact double real pole", S(4), Times(Power(Real(-1), 2), base), Span(30)},
      {"real poles 1e-3 apart", S(4), Times(Times(Real(-1), Real(-1 - 1e-3)), base), Span(30)},
      {"real poles 1e-4 apart", S(4), Times(Times(Real(-1), Real(-1 - 1e-4)), base), Span(30)},
      {"real poles 3e-5 apart", S(4), Times(Times(Real(-1), Real(-1 - 3e-5)), base), Span(30)},
      {"real poles 1e-5 apart", S(4), Times(Times(Real(-1), Real(-1 - 1e-5)), base), Span(30)},
      {"real poles 1e-6 apart", S(4), Times(Times(Real(-1), Real(-1 - 1e-6)), base), Span(30)},
      {"double complex pair", S(4), Power(Pair(-0.25, 1), 2), Span(30)},
      {"complex pairs 1e-4 apart", S(4), Times(Pair(-0.25, 1), Pair(-0.25, 1 + 1e-4)), Span(30)},
      {"near-real complex pair joined", S(3), Times(Pair(-0.8, 3e-6), Real(-0.3)), Span(30)},
      {"near-real complex pair apart", S(3), Times(Pair(-0.8, 2e-5), Real(-0.3)), Span(30)},
      {"low-pass: D is multiplied by s", Of({1}), Pair(-0.5, 0.8), Span(30)},
      {"pole at the origin becomes double", Of({1}), Times(S(1), Real(-1)), Span(15)},
      {"numerator of lower degree", Of({0, 0.3, 1}), Times(Real(-0.4), Pair(-0.3, 0.9)), Span(30)},
      {"pole in the right half plane", S(2), Times(Real(0.1), Real(-1)), Span(30)},
      {"degree 11 with a double pole", S(5),
       Times(Times(box5, eq3), Times(Power(Real(-0.5), 2), Real(-2))), Span(20)},
      // Poles of higher multiplicity, which the root search returns split by rounding.
      {"triple pole at the origin: 1 / s^3", Of({1}), S(2), Span(5)},
      {"triple real pole and a simple one", Of({1}), Times(Power(Real(-2), 3), Real(-1)), Span(30)},
      {"triple real pole below 1 in size", S(4), Times(Power(Real(-0.25), 3), base), Span(30)},
      {"quadruple real pole", S(4), Times(Power(Real(-1), 4), base), Span(30)},
      {"quintuple real pole below 1 in size", S(3), Power(Real(-0.5), 5), Span(30)},
      {"triple complex pair", S(5), Power(Pair(-0.25, 1), 3), Span(30)},
      {"three real poles 1e-3 apart", S(4),
       Times(Times(Times(Real(-1), Real(-1 - 1e-3)), Real(-1 - 2e-3)), base), Span(30)},
      {"8th order with a triple equaliser pole", Times(S(6), Of({0.49, 0, 1})),
       Times(box5, Power(Real(-0.5), 3)), Span(20)},
  };
}

TEST(StepResponse, MatchesRungeKuttaIntegration) {
  for (const StepCase& c : StepCases()) {
    RecordingReporter rec;
    // scope is given the address of rec, so rec is declared first and destroyed last. Both are new
    // for each case, which keeps the reports of the cases apart.
    ScopedReporter scope(&rec);
    TimeSamples y;
    ASSERT_TRUE(TransientRsp(c.N.c, c.N.n, c.D.c, c.D.n, kTimeSamples, c.T, y)) << c.name;
    // The message operands are evaluated only when the check fails, so front() is never called on
    // an empty list.
    EXPECT_TRUE(rec.reports.empty()) << c.name << ": " << rec.reports.front().text;
    const std::vector<double> ref = IntegratedStep(c.N, c.D, c.T, kTimeSamples, 400);
    // Starting at 1 keeps the tolerance absolute for small responses and makes it relative for
    // growing ones. The step response of 1 / (s (s + 1)) is t - 1 + e^(-t), about 3.72 at t =
    // 4.71, which allows 3.7e-9.
    double size = 1;
    for (const double v : ref) size = std::max(size, std::fabs(v));
    for (int q = 0; q <= kTimeSamples; ++q) {
      EXPECT_NEAR(y[q], ref[q], 1e-9 * size) << c.name << " sample " << q;
    }
  }
}

// The closed box with Q sqrt(alpha + 1) = 1/sqrt(2): the inverse transform of
// s / (s^2 + sqrt(2) s + 1) is e^(-t/sqrt2) (cos(t/sqrt2) - sin(t/sqrt2)), whose minimum is
// -e^(-pi/2) at t = pi/sqrt(2).
TEST(StepResponse, ClosedBoxMatchesItsClosedForm) {
  const double r = std::numbers::sqrt2;
  const double T = Span(30);
  TimeSamples y;
  ASSERT_TRUE(TransientRsp(S(2).c, 2, Of({1, r, 1}).c, 2, kTimeSamples, T, y));
  double minimum = 1;
  for (int q = 0; q <= kTimeSamples; ++q) {
    const double t = q * T / kTimeSamples;
    const double exact = std::exp(-t / r) * (std::cos(t / r) - std::sin(t / r));
    EXPECT_NEAR(y[q], exact, 1e-13) << "sample " << q;
    minimum = std::min(minimum, y[q]);
  }
  EXPECT_NEAR(y[0], 1, 1e-14);
  const double trueMinimum = -std::exp(-std::numbers::pi / 2);
  // Samples lie on the curve, so none can go below its minimum of about -0.2079 by more than
  // rounding. The second bound, about -0.1975, needs one sample close to t = 2.22.
  EXPECT_GE(minimum, trueMinimum - 1e-12);
  EXPECT_LT(minimum, 0.95 * trueMinimum);  // a sample falls near the minimum
}

TEST(StepResponse, FewerSamplesSpanTheWholeTimeAndLeaveTheRestZero) {
  const double T = 7.5;
  TimeSamples y;
  ASSERT_TRUE(TransientRsp(Of({1}).c, 0, Of({1, 1}).c, 1, 10, T, y));
  // 1 / (s (s + 1)): 1 - e^(-t)
  for (int q = 0; q <= 10; ++q) EXPECT_NEAR(y[q], 1 - std::exp(-q * T / 10), 1e-14);
  EXPECT_DOUBLE_EQ(y[10], 1 - std::exp(-T));
  for (int q = 11; q <= kTimeSamples; ++q) EXPECT_EQ(y[q], 0);
}

TEST(PartialFractions, ResiduesOfPolesOfEveryMultiplicity) {
  // R[j] belongs to 1 / (s - pole)^(j + 1), so the size of R is the multiplicity. {-1, {-1, 1}}
  // means -1/(s + 1) + 1/(s + 1)^2.
  struct Residue {
    double pole;
    std::vector<double> R;  // R_1, R_2, ... R_m
  };
  struct Case {
    const char* name;
    Poly N, D;
    std::vector<Residue> expected;  // by ascending pole
  };
  const Case cases[] = {
      // 1 / ((s + 1)(s + 2)) = 1/(s + 1) - 1/(s + 2)
      {"two simple", Of({1}), Times(Real(-1), Real(-2)), {{-2, {-1}}, {-1, {1}}}},
      // 1 / ((s + 1)^2 (s + 2)) = 1/(s + 2) - 1/(s + 1) + 1/(s + 1)^2
      {"double and simple",
       Of({1}),
       Times(Power(Real(-1), 2), Real(-2)),
       {{-2, {1}}, {-1, {-1, 1}}}},
      // (s + 3) / (s (s - 1)^2) = 3/s - 3/(s - 1) + 4/(s - 1)^2
      {"double at 1", Of({3, 1}), Times(S(1), Power(Real(1), 2)), {{0, {3}}, {1, {-3, 4}}}},
      // 2 / (2 s^2 + 4 s + 2) = 1/(s + 1)^2: the leading coefficient divides
      {"scaled double", Of({2}), Of({2, 4, 2}), {{-1, {0, 1}}}},
      // 1 / ((s + 1)^3 (s + 2)): 1 / (s + 2) = 1 - t + t^2 - ... at s = -1 + t
      {"triple and simple",
       Of({1}),
       Times(Power(Real(-1), 3), Real(-2)),
       {{-2, {-1}}, {-1, {1, -1, 1}}}},
      // (s + 1) / s^3 = 1/s^2 + 1/s^3
      {"triple at the origin", Of({1, 1}), S(3), {{0, {0, 1, 1}}}},
      // 24 / (s + 0.5)^4 (2 s + 1)^0: a quadruple pole below 1 in size
      {"quadruple at -0.5", Of({24}), Power(Real(-0.5), 4), {{-0.5, {0, 0, 0, 24}}}},
      // 1 / ((s + 0.001)(s + 0.002)): distinct poles below 1 in size stay apart
      {"small distinct poles",
       Of({1}),
       Times(Real(-0.001), Real(-0.002)),
       {{-0.002, {-1000}}, {-0.001, {1000}}}},
  };
  for (const Case& c : cases) {
    PartialFractions pf;
    ASSERT_TRUE(PFEXD(c.N.c, c.N.n, c.D.c, c.D.n, pf)) << c.name;
    ASSERT_EQ(pf.count, static_cast<int>(c.expected.size())) << c.name;
    std::vector<int> idx(pf.count);
    for (int i = 0; i < pf.count; ++i) idx[i] = i;
    // Sorts indices instead of pf, so pole, multiplicity and residue keep matching by i, and the
    // order in which PFEXD returns the poles doesn't matter. The real part is enough as a key
    // because the expected poles are real and distinct.
    std::sort(idx.begin(), idx.end(), [&](int a, int b) { return pf.pole[a].re < pf.pole[b].re; });
    for (int k = 0; k < pf.count; ++k) {
      const int i = idx[k];
      const std::vector<double>& R = c.expected[k].R;
      EXPECT_NEAR(pf.pole[i].re, c.expected[k].pole, 1e-7) << c.name;
      EXPECT_NEAR(pf.pole[i].im, 0, 1e-7) << c.name;
      ASSERT_EQ(pf.multiplicity[i], static_cast<int>(R.size())) << c.name << " pole " << k;
      for (size_t j = 0; j < R.size(); ++j) {
        // Relative above 1, absolute below: a residue of 1000 may be off by 1e-3, an expected 0 by
        // 1e-6.
        const double size = std::max(1.0, std::fabs(R[j]));
        EXPECT_NEAR(pf.residue[i][j].re, R[j], 1e-6 * size)
            << c.name << " pole " << k << " R" << j + 1;
        EXPECT_NEAR(pf.residue[i][j].im, 0, 1e-6 * size)
            << c.name << " pole " << k << " R" << j + 1;
      }
    }
  }
}

TEST(StepResponse, FailuresReportAndLeaveZeroSamples) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Report {
    std::string kind, text;
  };
  struct Case {
    const char* name;
    bool transient;  // TransientRsp, else InvLPVals
    Poly N, D;
    int n;
    double T;
    std::vector<Report> reports;
  };
  Poly degree12 = Power(Real(-1), 12);
  // Only three coefficients are set; the degree of 13 is claimed by hand, so the case tests the
  // stated degree.
  Poly tooHigh = Of({1, 2, 3});
  tooHigh.n = 13;
  const std::string bad = "Bad value, graph erroneous.";
  const std::string inv = "ERROR in InvLPVals";
  // Each case expects a single report, also where TransientRsp is called and the report names
  // InvLPVals. In the overflow case the response is e^(1000 t): sample 9 at t = 0.703 is still
  // finite, sample 10 at t = 0.781 passes the double range, which ends near e^709.8, and yet the
  // earlier samples must be zero as well.
  const Case cases[] = {
      {"numerator as high as denominator",
       false,
       Of({1, 0, 1}),
       Of({1, 1, 1}),
       64,
       5,
       {{inv, "Numerator degree too high, graph erroneous."}}},
      {"no room to multiply D by s",
       true,
       Of({1}),
       degree12,
       64,
       5,
       {{"ERROR in TransientRsp", "Numerator degree too high, graph erroneous."}}},
      {"NaN coefficient", true, Of({0, 1}), Of({1, nan, 1}), 64, 5, {{inv, bad}}},
      {"infinite time span", true, Of({0, 1}), Of({1, 1, 1}), 64, INFINITY, {{inv, bad}}},
      {"zero denominator", false, Of({1}), Of({0, 0}), 64, 5, {{inv, bad}}},
      {"no samples", true, Of({0, 1}), Of({1, 1, 1}), 0, 5, {{inv, bad}}},
      {"too many samples", true, Of({0, 1}), Of({1, 1, 1}), 65, 5, {{inv, bad}}},
      {"exponential overflows", true, Of({0, 1}), Real(1000), 64, 5, {{inv, bad}}},
      {"degree above 12", true, Of({1}), tooHigh, 64, 5, {{"ERROR", "Degree exceeds MaxDegree."}}},
  };
  for (const Case& c : cases) {
    RecordingReporter rec;
    ScopedReporter scope(&rec);
    TimeSamples y;
    // A nonzero fill shows whether the call clears the samples itself, including the ones past n.
    y.fill(7);
    const bool ok = c.transient ? TransientRsp(c.N.c, c.N.n, c.D.c, c.D.n, c.n, c.T, y)
                                : InvLPVals(c.N.c, c.N.n, c.D.c, c.D.n, c.n, c.T, y);
    EXPECT_FALSE(ok) << c.name;
    for (const double v : y) EXPECT_EQ(v, 0) << c.name;
    ASSERT_EQ(rec.reports.size(), c.reports.size()) << c.name;
    for (size_t i = 0; i < c.reports.size(); ++i) {
      EXPECT_EQ(rec.reports[i].kind, c.reports[i].kind) << c.name;
      EXPECT_EQ(rec.reports[i].text, c.reports[i].text) << c.name;
    }
  }
}

TEST(StepResponse, ZeroNumeratorAndZeroLeadingCoefficients) {
  RecordingReporter rec;
  ScopedReporter scope(&rec);
  TimeSamples y;
  y.fill(7);
  // An all-zero numerator is valid input with a zero response: it returns true and reports
  // nothing, unlike the zero denominator in the test above.
  EXPECT_TRUE(TransientRsp(Of({0, 0, 0}).c, 2, Of({1, 1, 1}).c, 2, 64, 5, y));
  for (const double v : y) EXPECT_EQ(v, 0);

  // Zero leading coefficients only lower the degree: s^2 / (s^2 + s + 1) given as degree 4 over
  // degree 4, and 1 / (s + 1) given with a 12th-degree denominator whose top is zero.
  TimeSamples lowered;
  Poly n4 = S(2);
  n4.n = 4;
  Poly d4 = Of({1, 1, 1});
  d4.n = 4;
  EXPECT_TRUE(TransientRsp(n4.c, n4.n, d4.c, d4.n, 64, 5, lowered));
  TimeSamples plain;
  EXPECT_TRUE(TransientRsp(S(2).c, 2, Of({1, 1, 1}).c, 2, 64, 5, plain));
  for (int q = 0; q <= kTimeSamples; ++q) EXPECT_NEAR(lowered[q], plain[q], 1e-15);
  Poly d12 = Of({1, 1});
  // A denominator of true degree 12 is refused in the test above because it can't be multiplied by
  // s. Here the true degree is 1, so the zeros at the top must not count towards that limit.
  d12.n = 12;
  EXPECT_TRUE(TransientRsp(Of({1}).c, 0, d12.c, d12.n, 64, 5, y));
  EXPECT_NEAR(y[64], 1 - std::exp(-5.0), 1e-14);
  // rec has been in place since the first call, so this covers all four.
  EXPECT_TRUE(rec.reports.empty());
}

}  // namespace
}  // namespace woof
