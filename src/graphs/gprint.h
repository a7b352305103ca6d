// Printing of the graph on the screen through the graphics printer driver.
#pragma once
#include "platform/raster.h"

namespace woof {

// Prints `screen`, the graph currently shown; TRUE when it went to the printer. Failures are
// reported in message windows.
bool PrintGraphScreen(const Raster& screen);

}  // namespace woof
