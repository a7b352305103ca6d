#include "graphs/gprint.h"

#include "ui/msg.h"

namespace woof {

bool PrintGraphScreen(const Raster& screen) {
  (void)screen;
  ShowError("Graphics printing is not available in this version yet.");
  return false;
}

}  // namespace woof
