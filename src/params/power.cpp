#include "params/power.h"

#include <cstdio>
#include <vector>

#include "params/datawin.h"
#include "ui/colors.h"
#include "ui/edit.h"
#include "ui/msg.h"

namespace woof {

bool PowerInWindow(SystemRecord& r, int col, int row) {
  // Two columns wider than the field alone, so that the unit after the six-character value shows
  // in full: the value fills inner columns 2..7 and "  W" columns 8..10.
  Window w = OpenDataWindow(col, row, col + 11, row + 2);
  SetPosition(8, 1);
  WriteText("  W");
  std::vector<FieldDesc> fields = {RealField(1, 1, 1, 5, r.powerIn)};
  const bool changed = DataWindow(w, fields, NoItemHelp, true);
  CloseWindow(w);
  if (changed) r.powerIn = fields[0].value;
  const double typed = r.powerIn;
  LimitPowerIn(r);
  // A power typed above the driver's rating is not taken as it is: say what is used instead.
  if (changed && r.powerIn < typed) {
    char text[96];
    std::snprintf(text, sizeof text, "Power in is limited to the driver's rating, %.1f W.",
                  r.powerIn);
    ShowInfo(text);
  }
  return changed;
}

}  // namespace woof
