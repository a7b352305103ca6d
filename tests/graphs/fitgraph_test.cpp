// The impedance graph of a driver fit: measured and model curves where their values put them,
// each in its system's colour, dotted and solid, inside the plot area.
#include "graphs/fitgraph.h"

#include <cmath>
#include <cstdlib>
#include <fstream>

#include "graphs_fixture.h"
#include "platform/png.h"
#include "platform/raster.h"

namespace woof {
namespace {

class FitGraphTest : public GraphsTest {};

// A resonance of 36 ohm at 50 Hz on 6 ohm, on 200 points from 10 Hz to 10 kHz.
FitGraphCurve Resonance(double scale) {
  FitGraphCurve c;
  c.label = "free.zma";
  for (int i = 0; i < 200; ++i) {
    const double f = 10 * std::pow(1000.0, i / 199.0);
    const double x = f / 50;
    const double z = 6 + 30 / std::sqrt(1 + 9 * (x - 1 / x) * (x - 1 / x));
    c.f.push_back(f);
    c.model.push_back(z);
    c.measured.push_back(z * scale);
  }
  return c;
}

int PixelsOf(const Raster& r, uint8_t colour, int x1, int y1, int x2, int y2) {
  int n = 0;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) n += r.At(x, y) == colour;
  return n;
}

TEST_F(FitGraphTest, CurvesLieWhereTheirValuesPutThem) {
  Raster r;
  r.Clear();
  FitGraphCurve second = Resonance(1.0);
  second.label = "m8.zma";
  for (double& z : second.model) z /= 2;
  for (double& z : second.measured) z /= 2;
  DrawFitGraphOn(r, {Resonance(1.0), second});
  const uint8_t a = Layout().curveColour[0], b = Layout().curveColour[1];
  // The peak (36 ohm of a 40 ohm scale) at 50 Hz: x = 56 + log10(5) / 3 * 568, y near 416 - 0.9 *
  // 376.
  const int x = 56 + static_cast<int>(std::lround(std::log10(5.0) / 3 * 568));
  const int y = 416 - static_cast<int>(std::lround(36.0 / 40 * 376));
  const int yHalf = 416 - static_cast<int>(std::lround(18.0 / 40 * 376));
  EXPECT_GT(PixelsOf(r, a, x - 3, y - 3, x + 3, y + 3), 0);
  EXPECT_EQ(PixelsOf(r, b, x - 3, y - 3, x + 3, y + 3), 0);
  EXPECT_GT(PixelsOf(r, b, x - 3, yHalf - 3, x + 3, yHalf + 3), 0);
  // Nothing of a curve lies outside the plot area but its legend above it.
  EXPECT_EQ(PixelsOf(r, a, 0, 48, 55, 479), 0);
  EXPECT_EQ(PixelsOf(r, a, 625, 0, 639, 479), 0);
  if (const char* out = std::getenv("WOOF_FIT_GRAPH_PNG"))
    std::ofstream(out, std::ios::binary) << EncodePng(r);
}

// A measured curve 10 % above the model is drawn dotted above the solid model.
TEST_F(FitGraphTest, TheMeasuredCurveIsDottedAndTheModelSolid) {
  Raster r;
  r.Clear();
  // A peak to set the scale to 40 ohm, then 6 ohm flat (measured 6.6) above 1 kHz.
  FitGraphCurve c = Resonance(1.0);
  for (size_t i = 0; i < c.f.size(); ++i)
    if (c.f[i] > 1000) c.model[i] = 6, c.measured[i] = 6.6;
  DrawFitGraphOn(r, {c});
  const uint8_t a = Layout().curveColour[0];
  // Along the flat stretch from 2 kHz to 8 kHz.
  const int x1 = 56 + static_cast<int>(std::log10(200.0) / 3 * 568);
  const int x2 = 56 + static_cast<int>(std::log10(800.0) / 3 * 568);
  auto row = [](double z) { return 416 - static_cast<int>(std::lround(z / 40 * 376)); };
  const int model = PixelsOf(r, a, x1, row(6.0) - 1, x2, row(6.0) + 1);
  const int measured = PixelsOf(r, a, x1, row(6.6) - 1, x2, row(6.6) + 1);
  EXPECT_GE(model, x2 - x1);  // a solid line
  EXPECT_GT(measured, 0);     // a dotted one: half its pixels
  EXPECT_LT(measured, 0.8 * model);
}

TEST_F(FitGraphTest, NoCurvesDrawNothing) {
  Raster r;
  r.Clear();
  DrawFitGraphOn(r, {});
  DrawFitGraphOn(r, {FitGraphCurve{}});
  EXPECT_EQ(PixelsOf(r, 0, 0, 0, 639, 479), 640 * 480);
}

}  // namespace
}  // namespace woof
