// Tolerance bands: the sampled drivers (corners of the tolerance box, the nominal driver and an
// even sample inside), and the band against brute force: every sampled record's curve computed
// by FillCurveValues on its own, the lowest and highest value kept at each grid point.
#include "engine/tolerance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/report.h"

namespace woof {
namespace {

TEST(ToleranceSamplesTest, CornersNominalAndAnEvenSampleInside) {
  const DriverTolerances t{15, 10, 0, 20};
  const std::vector<DriverSample> s = ToleranceSamples(t, 1000);
  ASSERT_EQ(s.size(), 1000u);
  // Three figures with a tolerance: eight corners, each a different one.
  std::set<std::tuple<double, double, double, double>> corners;
  for (int i = 0; i < 8; ++i) {
    EXPECT_TRUE(s[i].fS == 0.85 || s[i].fS == 1.15) << i;
    EXPECT_TRUE(s[i].QES == 0.9 || s[i].QES == 1.1) << i;
    EXPECT_TRUE(s[i].VAS == 0.8 || s[i].VAS == 1.2) << i;
    corners.insert({s[i].fS, s[i].QES, s[i].QMS, s[i].VAS});
  }
  EXPECT_EQ(corners.size(), 8u);
  EXPECT_EQ(s[8].fS, 1.0);  // the nominal driver
  EXPECT_EQ(s[8].VAS, 1.0);
  // The inside: within the box, QMS untouched, and spread evenly (each half of each range holds
  // about half of the drivers).
  int lowFS = 0, lowQES = 0, lowVAS = 0;
  for (size_t i = 9; i < s.size(); ++i) {
    EXPECT_GT(s[i].fS, 0.85);
    EXPECT_LT(s[i].fS, 1.15);
    EXPECT_GT(s[i].VAS, 0.8);
    EXPECT_LT(s[i].VAS, 1.2);
    EXPECT_EQ(s[i].QMS, 1.0);
    lowFS += s[i].fS < 1, lowQES += s[i].QES < 1, lowVAS += s[i].VAS < 1;
  }
  for (int low : {lowFS, lowQES, lowVAS}) EXPECT_NEAR(low, 495, 10);

  EXPECT_TRUE(ToleranceSamples(DriverTolerances{}, 1000).empty());
  EXPECT_EQ(ToleranceSamples(DriverTolerances{5, 5, 5, 5}, 3).size(), 16u);  // corners at least
  // Held below 100 %: no sampled figure reaches zero.
  for (const DriverSample& d : ToleranceSamples(DriverTolerances{500, 0, 0, 0}, 50))
    EXPECT_GT(d.fS, 0);
}

SystemRecord Closed() {
  SystemRecord r;
  SetDefaults(r);
  r.box.kind = kClosed;
  r.eq.order = 0;
  return r;
}
SystemRecord Vented() {
  SystemRecord r;
  SetDefaults(r);
  r.box.kind = kVented;
  r.box.fB = 35;
  r.eq.order = 2;
  r.loadIsRe = false;
  return r;
}
SystemRecord PassiveRadiator() {
  SystemRecord r;
  SetDefaults(r);
  r.driver.arrangement = kSeriesIsobaric;
  return r;
}

TEST(ToleranceBandTest, EqualsTheBruteForceEnvelopeOfTheSampledRecords) {
  RecordingReporter reports;
  ScopedReporter scope(&reports);
  const std::vector<DriverSample> samples = ToleranceSamples({15, 10, 10, 20}, 400);
  const struct {
    const char* name;
    SystemRecord r;
  } records[] = {
      {"closed", Closed()}, {"vented", Vented()}, {"passive radiator", PassiveRadiator()}};
  for (const auto& rec : records) {
    for (GraphKind kind : {RelativeResponse, CoilMagnitude, DriverExcursion}) {
      SCOPED_TRACE(std::string(rec.name) + " " + std::to_string(kind));
      CurveValues lo{}, hi{}, v{};
      lo.fill(INFINITY);
      hi.fill(-INFINITY);
      int drivers = 0;
      for (const DriverSample& s : samples) {
        if (!FillCurveValues(SampledRecord(rec.r, s), kind, v)) continue;
        ++drivers;
        for (int k = 0; k < kGridPoints; ++k)
          lo[k] = std::min(lo[k], v[k]), hi[k] = std::max(hi[k], v[k]);
      }
      CurveBand band;
      ASSERT_TRUE(ToleranceBand(rec.r, kind, samples, band));
      EXPECT_EQ(band.drivers, drivers);
      EXPECT_EQ(drivers, 400);
      for (int k = 0; k < kGridPoints; ++k) {
        EXPECT_NEAR(band.lo[k], lo[k], 1e-12 * std::max(1.0, std::fabs(lo[k]))) << k;
        EXPECT_NEAR(band.hi[k], hi[k], 1e-12 * std::max(1.0, std::fabs(hi[k]))) << k;
        EXPECT_LT(band.lo[k], band.hi[k]) << k;  // every figure moves the curve somewhere
      }
      // The nominal curve lies in its band.
      ASSERT_TRUE(FillCurveValues(rec.r, kind, v));
      for (int k = 0; k < kGridPoints; ++k) {
        EXPECT_LE(band.lo[k], v[k] + 1e-9) << k;
        EXPECT_GE(band.hi[k], v[k] - 1e-9) << k;
      }
    }
  }
  EXPECT_TRUE(reports.reports.empty());
}

TEST(ToleranceBandTest, OtherKindsAndDriversWithoutCurvesHaveNoBand) {
  const std::vector<DriverSample> samples = ToleranceSamples({10, 0, 0, 0}, 20);
  CurveBand band;
  EXPECT_FALSE(ToleranceBand(Closed(), PhaseResponse, samples, band));
  EXPECT_FALSE(ToleranceBand(Closed(), RelativeResponse, {}, band));
  SystemRecord noVAS = Closed();
  noVAS.driver.VAS = 0;  // no excursion figures for any sampled driver
  EXPECT_FALSE(ToleranceBand(noVAS, DriverExcursion, samples, band));
  EXPECT_EQ(band.drivers, 0);
}

}  // namespace
}  // namespace woof
