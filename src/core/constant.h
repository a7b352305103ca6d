// The display units and the ambient window. The unit conversions and the air constants themselves
// live with the engine (engine/constant.h), which computes with them.
#pragma once
#include "engine/constant.h"

namespace woof {

// TRUE: metric display and entry; FALSE: U.S. Standard. Changes no stored value.
extern bool metric;

// Config > Program > TempPr: edits the ambient air; TRUE when a value was changed.
bool AmbientWindow();

}  // namespace woof
