#include "graphs/gprint.h"

#include "graphs/prselect.h"
#include "platform/cairo_canvas.h"

namespace woof {

bool PrintGraphScreen(const Raster& screen, const GraphData& graph) {
  // Through the printer driver chosen in Files > GPrint; failures are shown in ERROR windows.
  return DumpGraphScreen(screen, [&graph](cairo_t* cr, double width, double height, bool bw) {
    CairoCanvas paper(cr, width, height);
    if (!bw) {
      DrawGraphOn(paper, graph);
      return;
    }
    BlackInkCanvas ink(paper);
    DrawGraphOn(ink, graph);
  });
}

}  // namespace woof
