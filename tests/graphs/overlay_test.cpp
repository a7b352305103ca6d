// Measured curves on a graph: taken at the graph's frequencies on a log axis, a response file's
// level aligned to the model, the residual in the graph's terms, and the dotted line drawn.
#include "graphs/overlay.h"

#include <cmath>

#include "graphs_fixture.h"
#include "platform/raster.h"

namespace woof {
namespace {

class OverlayTest : public GraphsTest {};

// A file whose values are a straight line in log f: interpolation must give that line back.
MeasuredCurve LogLine(CurveKind kind, double fLow, double fHigh, double at10, double perDecade) {
  MeasuredCurve c;
  c.kind = kind;
  for (int i = 0; i < 17; ++i) {
    const double f = fLow * std::pow(fHigh / fLow, i / 16.0);
    c.f.push_back(f);
    c.magnitude.push_back(at10 + perDecade * std::log10(f / 10));
    c.phase.push_back(-perDecade * std::log10(f / 10));
  }
  return c;
}

TEST_F(OverlayTest, ValuesAtTheGraphFrequenciesOnALogAxis) {
  CurveValues model{};
  model.fill(0);
  const struct {
    const char* name;
    GraphKind kind;
    MeasuredCurve file;
    double offset;    // the alignment a response file gets
    int first, last;  // the grid points the file covers
  } cases[] = {
      {"impedance over the whole grid", CoilMagnitude,
       LogLine(CurveKind::kImpedance, 5, 1000, 6, 3), 0, 0, kGridPoints - 1},
      {"impedance phase", CoilPhase, LogLine(CurveKind::kImpedance, 5, 1000, 6, 3), 0, 0,
       kGridPoints - 1},
      // 90 dB absolute on a relative graph whose model is 0 dB: aligned by -90 dB on average.
      {"response, aligned", RelativeResponse, LogLine(CurveKind::kResponse, 5, 1000, 90, 2), -1, 0,
       kGridPoints - 1},
      // The grid is 10 x 40^(k/64) Hz: k 13 is 21.2 Hz, k 39 is 94.7 Hz.
      {"from 20 Hz to 100 Hz only", CoilMagnitude, LogLine(CurveKind::kImpedance, 20, 100, 6, 3), 0,
       13, 39},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Overlay o;
    ASSERT_TRUE(MakeOverlay(c.file, c.kind, model, o));
    double sum = 0;
    int n = 0;
    for (int k = 0; k < kGridPoints; ++k) {
      const double f = PointAbscissa(c.kind, k);
      EXPECT_EQ(o.present[k], k >= c.first && k <= c.last) << k;
      if (!o.present[k]) continue;
      const bool phase = c.kind == CoilPhase;
      const double want = phase ? -3 * std::log10(f / 10)
                                : (c.kind == RelativeResponse ? 90 + 2 * std::log10(f / 10)
                                                              : 6 + 3 * std::log10(f / 10));
      if (c.offset == 0) {
        EXPECT_NEAR(o.values[k], want, 1e-9) << k;
      } else {
        sum += o.values[k];
        ++n;
        EXPECT_NEAR(o.values[k] - o.offset, want, 1e-9) << k;
      }
    }
    if (c.offset != 0) {
      EXPECT_NEAR(sum / n, 0, 1e-9);  // aligned to the 0 dB model on average
      EXPECT_LT(o.offset, -90);
    }
  }
}

TEST_F(OverlayTest, FilesThatDoNotFitTheGraphAreRefused) {
  CurveValues model{};
  Overlay o;
  EXPECT_FALSE(
      MakeOverlay(LogLine(CurveKind::kImpedance, 1000, 5000, 6, 1), CoilMagnitude, model, o));
  MeasuredCurve noPhase = LogLine(CurveKind::kImpedance, 5, 1000, 6, 1);
  noPhase.phase.clear();
  EXPECT_FALSE(MakeOverlay(noPhase, CoilPhase, model, o));
  EXPECT_TRUE(MakeOverlay(noPhase, CoilMagnitude, model, o));
  EXPECT_EQ(MeasuredKindOf(CoilMagnitude), CurveKind::kImpedance);
  EXPECT_EQ(MeasuredKindOf(MaxLinearSpl), CurveKind::kResponse);
  EXPECT_FALSE(MeasuredKindOf(StepResponse));
  EXPECT_DOUBLE_EQ(Residual(CoilMagnitude, 11, 10), 10);    // per cent of |Z|
  EXPECT_DOUBLE_EQ(Residual(RelativeResponse, -2, -3), 1);  // dB
}

TEST_F(OverlayTest, TheMeasuredCurveIsDrawnDottedInItsSystemsColour) {
  Raster r;
  r.Clear();
  Overlay o;
  o.kind = CoilMagnitude;
  o.curve = 1;
  for (int k = 0; k < kGridPoints; ++k) o.values[k] = 20, o.present[k] = k >= 10;
  DrawOverlays(r, {o});
  const uint8_t colour = Layout().curveColour[1];
  int lit = 0, span = 0;
  const int y = RowsOf(CurveValues{20}, CoilMagnitude)[0];
  for (int x = Layout().pointX[10]; x <= Layout().pointX[kGridPoints - 1]; ++x, ++span)
    lit += r.At(x, y) == colour;
  EXPECT_GT(lit, span / 3);  // a dotted line: about half its pixels
  EXPECT_LT(lit, span * 3 / 4);
  for (int x = 0; x < Layout().pointX[10] - 1; ++x) EXPECT_NE(r.At(x, y), colour) << x;
}

}  // namespace
}  // namespace woof
