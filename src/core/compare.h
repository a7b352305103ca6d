// Misc > Compare Systems: systems A to D side by side. The figures are those of the report's
// figure table (SystemFigureTable, which `woofcalc report` prints), a choice of its rows put
// together to fit one screen: driver, arrangement, box, VB, fB or fC, QTC, losses, equaliser,
// power, Sysf3, Boxf3, the maximum SPL and power at 20, 40 and 80 Hz, the excursion and the vent
// air speed at the power in, and flatness.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "engine/record.h"

namespace woof {

struct CompareRow {
  std::string name;  // at most 15 characters
  std::array<std::string, 4>
      values;  // A..D, each at most 14 characters; "-" where it means nothing
};

// The rows of the window in the display units of `metric`.
std::vector<CompareRow> CompareTable(const std::array<SystemRecord, 4>& systems, bool metric);

// The table in a window over the whole screen, until a key is pressed.
void CompareSystemsWindow();

}  // namespace woof
