#include "engine/tolerance.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "engine/coefficients.h"
#include "engine/tss.h"

namespace woof {

namespace {

double Held(double percent) {
  return std::clamp(std::isfinite(percent) ? percent : 0.0, 0.0, kMaxTolerance) / 100;
}

// The radical inverse of i in base b: the Halton sequence's i-th number in (0, 1).
double RadicalInverse(int i, int b) {
  double f = 1, r = 0;
  while (i > 0) {
    f /= b;
    r += f * (i % b);
    i /= b;
  }
  return r;
}

// |p(jx)|^2 of a polynomial of degree 5 from x^2 alone: p(jx) = E(x^2) + jx O(x^2) with the even
// part E = p0 - p2 x^2 + p4 x^4 and the odd part O = p1 - p3 x^2 + p5 x^4, so |p|^2 = E^2 + x^2
// O^2.
inline double ModulusSquared(const RealPoly& p, double x2) {
  // p[6] is not 0 only with the coil's inductance; without it the sum is the one of degree 5.
  const double even =
      p[6] == 0 ? p[0] + x2 * (x2 * p[4] - p[2]) : p[0] + x2 * (x2 * (p[4] - x2 * p[6]) - p[2]);
  const double odd = p[1] + x2 * (x2 * p[5] - p[3]);
  return even * even + x2 * odd * odd;
}

// The squared grid frequencies, f_k^2.
const CurveValues& GridSquares() {
  static const CurveValues f2 = [] {
    CurveValues v{};
    for (int k = 0; k < kGridPoints; ++k) v[k] = GridFrequency(k) * GridFrequency(k);
    return v;
  }();
  return f2;
}

double FloorFS(double fS) {
  return !(fS >= 0.0001) ? 0.0001 : fS;
}

// One sampled driver's curve in squared form (the response's |H|^2, the impedance's |Z|^2, the
// excursion's x^2); FALSE when it is not meaningful for this driver.
bool SquaredCurve(const SystemRecord& s, GraphKind kind, const CurveValues& eq2, CurveValues& q) {
  const ResponseSet rs = ComputeResponseSet(s);
  const double fS = FloorFS(s.driver.fS);
  const double RE = EffectiveRE(s.driver);
  const CurveValues& f2 = GridSquares();
  const double perFS2 = 1 / (fS * fS);
  // A zero denominator anywhere makes the curve unbounded: the sample is left out. The loops test
  // it once at the end, so that they stay free of branches.
  bool zero = false;
  switch (kind) {
    case RelativeResponse: {
      const double g2 = rs.gainNorm * rs.gainNorm;
      for (int k = 0; k < kGridPoints; ++k) {
        const double x2 = f2[k] * perFS2;
        const double den = ModulusSquared(rs.den, x2);
        zero |= den == 0;
        q[k] = g2 * ModulusSquared(rs.num, x2) / den * eq2[k];
      }
      break;
    }
    case CoilMagnitude: {
      for (int k = 0; k < kGridPoints; ++k) {
        const double x2 = f2[k] * perFS2;
        const double mech = ModulusSquared(rs.denMech, x2);
        zero |= mech == 0;
        q[k] = RE * RE * ModulusSquared(rs.denCoil, x2) / mech;
      }
      break;
    }
    case DriverExcursion: {
      if (!ArrangementFiguresMeaningful(s.driver)) return false;
      const double epv = ExcursionPerVolt(s.driver) * rs.driveShare;
      RealPoly cone{};  // the driver's numerator divided by s^2
      for (int i = 0; i + 2 <= MaxDegree; ++i) cone[i] = rs.drvNum[i + 2];
      const double scale = 1e6 * epv * epv;
      for (int k = 0; k < kGridPoints; ++k) {
        const double x2 = f2[k] * perFS2;
        const double den = ModulusSquared(rs.den, x2);
        double load = RE;
        if (!s.loadIsRe) {
          const double mech = ModulusSquared(rs.denMech, x2);
          zero |= mech == 0;
          load = RE * std::sqrt(ModulusSquared(rs.denCoil, x2) / mech);
        }
        zero |= den == 0;
        const double power = s.powerIn * load;
        q[k] = power > 0 ? scale * power * ModulusSquared(cone, x2) / den * eq2[k] : 0;
      }
      break;
    }
    default:
      return false;
  }
  if (zero) return false;
  for (double v : q)
    if (!std::isfinite(v)) return false;
  return true;
}

double FromSquared(GraphKind kind, double q) {
  if (kind == RelativeResponse) return q > 0 ? 10 * std::log10(q) : -DBL_MAX;
  return std::sqrt(q);
}

}  // namespace

std::vector<DriverSample> ToleranceSamples(const DriverTolerances& t, int total) {
  std::vector<DriverSample> out;
  const double tol[5] = {Held(t.fS), Held(t.QES), Held(t.QMS), Held(t.VAS), Held(t.QTS)};
  int active[5], d = 0;
  for (int i = 0; i < 5; ++i)
    if (tol[i] > 0) active[d++] = i;
  if (d == 0) return out;
  auto sample = [&](const double(&u)[5]) {  // u in [0, 1] for each active tolerance
    double f[5] = {1, 1, 1, 1, 1};
    for (int j = 0; j < d; ++j) f[active[j]] = 1 + tol[active[j]] * (2 * u[j] - 1);
    out.push_back({f[0], f[1] * f[4], f[2] * f[4], f[3]});
  };
  const int corners = 1 << d;
  for (int c = 0; c < corners; ++c) {
    double u[5] = {};
    for (int j = 0; j < d; ++j) u[j] = (c >> j) & 1;
    sample(u);
  }
  if (total > corners) out.push_back({});  // the nominal driver
  static constexpr int kBases[5] = {2, 3, 5, 7, 11};
  for (int i = 1; static_cast<int>(out.size()) < total; ++i) {
    double u[5] = {};
    for (int j = 0; j < d; ++j) u[j] = RadicalInverse(i, kBases[j]);
    sample(u);
  }
  return out;
}

bool ParseTolerances(std::string_view text, DriverTolerances& t, std::string* why) {
  auto fail = [why](std::string w) {
    if (why) *why = std::move(w);
    return false;
  };
  DriverTolerances r;
  bool seen[5] = {};
  if (text.empty()) return fail("no tolerance given");
  while (!text.empty()) {
    const size_t comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    if (comma != std::string_view::npos && text.empty()) return fail("a comma ends the list");
    const size_t eq = item.find('=');
    if (eq == std::string_view::npos) return fail("'" + std::string(item) + "' has no '='");
    std::string name(item.substr(0, eq));
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    static const char* const kNames[5] = {"FS", "QES", "QMS", "VAS", "QTS"};
    double* targets[5] = {&r.fS, &r.QES, &r.QMS, &r.VAS, &r.QTS};
    int which = -1;
    for (int i = 0; i < 5; ++i)
      if (name == kNames[i]) which = i;
    if (which < 0)
      return fail("unknown figure '" + std::string(item.substr(0, eq)) +
                  "' (fS, QES, QMS, QTS or VAS)");
    if (seen[which]) return fail(std::string(item.substr(0, eq)) + " is given twice");
    seen[which] = true;
    const std::string number(item.substr(eq + 1));
    char* end = nullptr;
    const double v = number.empty() ? NAN : std::strtod(number.c_str(), &end);
    if (number.empty() || end != number.c_str() + number.size() || !std::isfinite(v))
      return fail("'" + number + "' is no per cent");
    if (v < 0 || v >= kMaxTolerance)
      return fail("a tolerance must be from 0 to below " + std::to_string(int(kMaxTolerance)) +
                  " %");
    *targets[which] = v;
  }
  t = r;
  return true;
}

SystemRecord SampledRecord(const SystemRecord& r, const DriverSample& s) {
  SystemRecord x = r;
  x.driver.fS *= s.fS;
  x.driver.QES *= s.QES;
  x.driver.QMS *= s.QMS;
  x.driver.VAS *= s.VAS;
  return x;
}

bool HasToleranceBand(GraphKind kind) {
  return kind == RelativeResponse || kind == CoilMagnitude || kind == DriverExcursion;
}

bool ToleranceBand(const SystemRecord& r, GraphKind kind, const std::vector<DriverSample>& samples,
                   CurveBand& band) {
  band = CurveBand{};
  if (!HasToleranceBand(kind)) return false;
  // The equaliser does not depend on the driver: |E|^2 once for the whole band.
  CurveValues eq2{};
  for (int k = 0; k < kGridPoints; ++k) {
    const double e = CAbs(EqResponse(r, GridFrequency(k)));
    eq2[k] = e * e;
  }
  CurveValues lo{}, hi{}, q{};
  lo.fill(INFINITY);
  hi.fill(-INFINITY);
  SystemRecord x = r;  // one working copy, its driver figures set for each sample
  for (const DriverSample& s : samples) {
    x.driver.fS = r.driver.fS * s.fS;
    x.driver.QES = r.driver.QES * s.QES;
    x.driver.QMS = r.driver.QMS * s.QMS;
    x.driver.VAS = r.driver.VAS * s.VAS;
    if (!SquaredCurve(x, kind, eq2, q)) continue;
    for (int k = 0; k < kGridPoints; ++k) {
      lo[k] = std::min(lo[k], q[k]);
      hi[k] = std::max(hi[k], q[k]);
    }
    ++band.drivers;
  }
  if (band.drivers == 0) return false;
  for (int k = 0; k < kGridPoints; ++k) {
    band.lo[k] = FromSquared(kind, lo[k]);
    band.hi[k] = FromSquared(kind, hi[k]);
  }
  return true;
}

}  // namespace woof
