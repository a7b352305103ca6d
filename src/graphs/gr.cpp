#include "graphs/gr.h"

#include <algorithm>
#include <cmath>

#include "graphs/gprint.h"
#include "graphs/splot.h"
#include "platform/terminal.h"
#include "platform/window.h"
#include "ui/msg.h"
#include "ui/video.h"

namespace woof {

bool graphPrinted = false;

namespace {

// One curve of a graph: which system, which quantity.
struct CurvePlan {
  int system = 0;
  GraphKind kind = RelativeResponse;
};

struct GraphPlan {
  std::array<CurvePlan, kMaxCurves> curves{};
  FrameInfo info;
};

bool IsUserGraph(GraphKind kind) {
  return (kind >= RelativeResponse && kind <= StepResponse) || kind == SeparateResponse;
}

// Several systems give one curve each; a single system may give its box and equaliser curves
// too, or for the separate response the outputs of driver, vent or radiator and leak.
GraphPlan PlanGraph(GraphKind kind, const PlotSelection& sel,
                    const std::array<SystemRecord, 4>& systems) {
  GraphPlan p;
  FrameInfo& info = p.info;
  const int n = std::min<int>(sel.plotCount, kMaxCurves);
  info.letters = sel.plotLetters;
  if (n > 1) {
    info.curveCount = n;
    for (int i = 0; i < n; ++i) p.curves[i] = {std::min<int>(sel.plotSystems[i], 3), kind};
    return p;
  }
  const int s = std::min<int>(sel.plotSystems[0], 3);
  const SystemRecord& r = systems[s];
  auto curves = [&](std::initializer_list<GraphKind> kinds, LegendStyle style) {
    int i = 0;
    for (GraphKind k : kinds) p.curves[i++] = {s, k};
    info.curveCount = i;
    info.style = style;
  };
  const bool equalised = r.eq.order != 0;
  if (kind == SeparateResponse) {
    if (r.box.kind == kClosed)
      curves({RelativeResponse, SeparateResponse, LeakageRaised}, LegendStyle::SeparateClosed);
    else
      curves({RelativeResponse, SeparateResponse, VentPrResponse, LeakageRaised},
             r.box.kind == kVented ? LegendStyle::SeparateVented : LegendStyle::SeparatePassiveRad);
  } else if (kind == RelativeResponse && equalised) {
    curves({RelativeResponse, BoxMagnitude, EqMagnitude}, LegendStyle::Equalised);
  } else if (kind == PhaseResponse && equalised) {
    curves({PhaseResponse, BoxPhase, EqPhase}, LegendStyle::Equalised);
  } else {
    curves({kind}, LegendStyle::Plain);
  }
  return p;
}

}  // namespace

bool FillCurve(const SystemRecord& r, GraphKind kind, CurveRows& rows, double* overshoot) {
  rows.fill(0);
  CurveValues v;
  if (!FillCurveValues(r, kind, v)) return false;
  if (overshoot != nullptr && kind == StepResponse) *overshoot = StepOvershoot(v);
  const bool separate = kind == SeparateResponse || kind == LeakageRaised || kind == VentPrResponse;
  const GraphKind scale = separate ? RelativeResponse : kind;
  for (int k = 0; k < kGridPoints; ++k) rows[k] = ValueToRow(v[k], scale);
  return true;
}

void DrawGraph(GraphKind kind, const std::array<SystemRecord, 4>& systems) {
  graphPrinted = false;
  if (!IsUserGraph(kind)) return;
  StartGraphLayout();
  if (Layout().textRows == 0) {
    ShowError("This display has no graphics mode for graphs.");
    return;
  }
  if (plotSelection.plotCount == 0) {
    ShowInfo("No system is selected for graphs;\rchoose them in Config > Program > Graphs.");
    return;
  }

  // Every curve is computed before the screen changes, so the engine's reports appear on the
  // text screen.
  GraphPlan plan = PlanGraph(kind, plotSelection, systems);
  std::array<CurveRows, kMaxCurves> rows{};
  std::array<bool, kMaxCurves> drawn{};
  const int n = plan.info.curveCount;
  for (int c = 0; c < n; ++c) {
    double overshoot = 0;
    drawn[c] = FillCurve(systems[plan.curves[c].system], plan.curves[c].kind, rows[c], &overshoot);
    plan.info.overshootKnown[c] = drawn[c] && std::isfinite(overshoot);
    plan.info.overshootPercent[c] = overshoot;
  }
  // One system's overshoot goes in the title; several go in the legend, each by its system.
  if (kind == StepResponse && n > 1) plan.info.style = LegendStyle::StepOvershoots;

  SaveTextScreen();
  Raster screen;
  DrawFrame(screen, kind, plan.info);
  DrawCurves(screen, n, rows, drawn);
  const Key k = CurrentTerminal().ShowRaster(screen, CurrentPage());
  CurrentTerminal().FlushKeys();
  if (k.ch == 'P' || k.ch == 'p') {
    graphPrinted = PrintGraphScreen(screen);
    CurrentTerminal().FlushKeys();
  }
  SetBlink(false);
  RestoreTextScreen();
  HideCursor();
}

}  // namespace woof
