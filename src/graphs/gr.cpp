#include "graphs/gr.h"

#include <algorithm>
#include <cmath>

#include "graphs/gprint.h"
#include "graphs/grdata.h"
#include "graphs/splot.h"
#include "platform/terminal.h"
#include "platform/window.h"
#include "ui/msg.h"
#include "ui/video.h"

namespace woof {

bool graphPrinted = false;

bool FillCurve(const SystemRecord& r, GraphKind kind, CurveRows& rows, double* overshoot) {
  rows.fill(0);
  CurveValues v;
  if (!FillCurveValues(r, kind, v)) return false;
  if (overshoot != nullptr && kind == StepResponse) *overshoot = StepOvershoot(v);
  rows = RowsOf(v, kind);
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
  const GraphData graph = ComputeGraph(kind, plotSelection, systems);

  SaveTextScreen();
  Raster screen;
  DrawGraphOn(screen, graph);
  const Key k = CurrentTerminal().ShowRaster(screen, CurrentPage());
  CurrentTerminal().FlushKeys();
  if (k.ch == 'P' || k.ch == 'p') graphPrinted = PrintGraphScreen(screen);
  SetBlink(false);
  RestoreTextScreen();
  HideCursor();
}

}  // namespace woof
