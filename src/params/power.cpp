#include "params/power.h"

#include <vector>

#include "ui/colors.h"
#include "ui/edit.h"
#include "ui/msg.h"

namespace woof {

bool PowerInWindow(SystemRecord& r, int col, int row) {
  WindowSpec s;
  s.showCursor = true;  // the field editors show where the next digit goes
  // Two columns wider than the field alone, so that the unit after the six-character value shows
  // in full: the value fills inner columns 2..7 and "  W" columns 8..10.
  s.X1 = static_cast<uint16_t>(col), s.Y1 = static_cast<uint16_t>(row);
  s.X2 = static_cast<uint16_t>(col + 11), s.Y2 = static_cast<uint16_t>(row + 2);
  s.Fore = Black, s.Back = White;
  s.framed = true, s.frameChars = kSingleFrame, s.frameFore = Black, s.frameBack = White;
  Window w = OpenWindow(s);
  SetPosition(8, 1);
  WriteText("  W");
  std::vector<FieldDesc> fields = {RealField(1, 1, 1, 5, r.powerIn)};
  const bool changed = DataWindow(w, fields, NoItemHelp, true);
  CloseWindow(w);
  if (changed) r.powerIn = fields[0].value;
  LimitPowerIn(r);
  return changed;
}

}  // namespace woof
