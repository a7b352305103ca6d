#include "graphs/gprint.h"

#include "graphs/prselect.h"

namespace woof {

bool PrintGraphScreen(const Raster& screen) {
  // Through the printer driver chosen in Files > GPrint; failures are shown in ERROR windows.
  return DumpGraphScreen(screen);
}

}  // namespace woof
