#include "params/boxdim.h"

#include <array>
#include <string>
#include <vector>

#include "engine/boxcalc.h"
#include "platform/window.h"
#include "ui/colors.h"
#include "ui/edit.h"
#include "ui/kb.h"
#include "ui/msg.h"

namespace woof {
namespace {

constexpr uint8_t kHorizontalLine = 196;

Window OpenBoxWindow(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, const char* title) {
  WindowSpec s = FramedDef(x1, y1, x2, y2, Blue, White);
  s.showCursor = true;  // the field editors show where the next digit goes
  Window w = OpenWindow(s);
  SetTitle(w, title);
  return w;
}

void WriteAt(int x, int y, const std::string& s) {
  SetPosition(x, y);
  WriteText(s);
}

// The two head lines: the system, the volume in litres and in cubic feet.
void WriteHead(int labelX, double VB, int system) {
  const VolumeTexts head = VolumeHead(VB, system);
  WriteAt(labelX, 1, head.label);
  WriteAt(20, 1, head.litres);
  WriteAt(20, 2, head.cubicFeet);
}

// A row of the two small windows: cleared from `from` on, then the text at x.
void ReplaceAt(int x, int y, const std::string& s, int from) {
  SetPosition(from, y);
  ClearToEnd();
  SetPosition(x, y);
  WriteText(s);
}

void SideItemHelp(int) {
  ShowHelp(
      "A side of the box in inches.  Enter two;\r"
      "the third is calculated from the volume.");
}

void RatioItemHelp(int) {
  ShowHelp(
      "Width or length of the box as a multiple\r"
      "of its height.");
}

}  // namespace

void BoxDimensions(double VB, int system) {
  Window w = OpenBoxWindow(0, 0, 79, 24, " Box Dimensions ");
  WriteHead(3, VB, system);
  WriteAt(7, 4, "Ratios");
  WriteAt(21, 4, "Height");
  WriteAt(41, 4, "Width");
  WriteAt(61, 4, "Length");
  WriteAt(1, 5, std::string(78, static_cast<char>(kHorizontalLine)));
  const std::array<SideTexts, 9> rows = StandardRatioSides(VB);
  for (size_t k = 0; k < rows.size(); ++k) {
    const int y = 6 + 2 * static_cast<int>(k);
    WriteAt(3, y, standardRatios[k].label.substr(0, 13));
    WriteAt(20, y, rows[k].height);
    WriteAt(40, y, rows[k].width);
    WriteAt(60, y, rows[k].length);
  }
  WaitKey();
  CloseWindow(w);
}

void FixedBoxDimensions(double VB, int system) {
  Window w = OpenBoxWindow(20, 4, 60, 11, " Fixed Box Dimensions ");
  WriteHead(1, VB, system);
  WriteAt(1, 3, "Enter any two dimensions in inches");
  WriteAt(1, 4, "Dimension 1     =");
  WriteAt(1, 5, "Dimension 2     =");
  WriteAt(1, 6, "Dimension 3     =");
  std::vector<FieldDesc> fields = {RealField(19, 4, 3, 6, 8.0), RealField(19, 5, 3, 6, 14.0)};
  WriteAt(19, 6, ThirdSideText(VB, fields[0].value, fields[1].value));
  // Enter keeps the typed sides and Esc restores 8 and 14: either way the sides are computed.
  DataWindow(w, fields, SideItemHelp, true);
  RaiseWindow(w);  // hidden at the end of the entry; the results go into it
  const SideTexts sides = FixedSides(VB, fields[0].value, fields[1].value);
  // Cleared from column 19, where the entries and the unrounded third side began, so that no
  // digit of a long number (100 inches and more) is left before the result.
  ReplaceAt(21, 4, sides.height, 19);
  ReplaceAt(21, 5, sides.width, 19);
  ReplaceAt(21, 6, sides.length, 19);
  WaitKey();
  CloseWindow(w);
}

void CustomBoxRatios(double VB, int system) {
  Window w = OpenBoxWindow(20, 4, 60, 11, " Custom Box Ratios ");
  WriteHead(1, VB, system);
  WriteAt(1, 3, "Enter remaining ratios");
  WriteAt(1, 4, "Height Ratio =    1.0");
  WriteAt(1, 5, "Width  Ratio =");
  WriteAt(1, 6, "Length Ratio =");
  std::vector<FieldDesc> fields = {RealField(16, 5, 3, 6, 1.4), RealField(16, 6, 3, 6, 1.9)};
  DataWindow(w, fields, RatioItemHelp, true);
  RaiseWindow(w);
  const SideTexts sides = CustomSides(VB, fields[0].value, fields[1].value);
  ReplaceAt(1, 3, "Box Dimensions in inches", 1);
  ReplaceAt(1, 4, "Height =", 1);
  WriteAt(16, 4, sides.height);
  ReplaceAt(1, 5, "Width  =", 1);
  WriteAt(16, 5, sides.width);
  ReplaceAt(1, 6, "Length =", 1);
  WriteAt(16, 6, sides.length);
  WaitKey();
  CloseWindow(w);
}

}  // namespace woof
