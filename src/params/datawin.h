// The frame every data window of the loudspeaker parameters uses.
#pragma once
#include "platform/window.h"

namespace woof {

// A framed Black on White window at (x1, y1)-(x2, y2) with the cursor shown, so that the field
// editors show where the next digit goes.
Window OpenDataWindow(int x1, int y1, int x2, int y2);

}  // namespace woof
