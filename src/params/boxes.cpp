#include "params/boxes.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "base/sio.h"
#include "engine/boxfig.h"
#include "engine/constant.h"
#include "engine/units.h"
#include "params/datawin.h"
#include "ui/colors.h"
#include "ui/edit.h"
#include "ui/menu.h"
#include "ui/msg.h"
#include "ui/realio.h"

namespace woof {
namespace {

// VB, VP and SP never stay below this once the box window has closed.
constexpr double kBoxFloor = kValueFloor;
// fB, VD, VC and RC divide elsewhere (vent length, radiator mass, vent air speed, the aperiodic
// model); an entry below this, in practice a typed 0, is refused.
constexpr double kTiny = 1e-6;
// The losses are kept within [kMinLoss, kLossless]; above kShownInfinite a loss reads "infinity".
constexpr double kMinLoss = 1.0;
constexpr double kLossless = 99999.9;
constexpr double kShownInfinite = 99999.0;

// The fields of the box window: VB first, then those of the box kind, top to bottom.
enum BoxField : size_t {
  kFieldVB = 0,
  kFieldFB = 1,  // vented and passive radiator
  kFieldVD = 2,  // vented
  kFieldVents = 3,
  kFieldVP = 2,  // passive radiator
  kFieldSP = 3,
  kFieldVC = 1,  // aperiodic
  kFieldRC = 2,
};
// The fields of the loss window; QPS only for a box with a vent or a radiator.
enum LossField : size_t { kFieldQAS, kFieldQLS, kFieldQPS };

void BoxKindItemHelp(int item) {
  static constexpr std::array<std::string_view, 4> kHelp = {
      "Aperiodic system; small enclosure\r"
      "housing driver resistively coupled\r"
      "to a second usually larger box.",
      "Closed box system.",
      "Vented box system.",
      "Passive-radiator system.",
  };
  ShowTableHelp(kHelp, item);
}

// Item help of the box window, by kind and field.
void ShowBoxHelp(uint8_t kind, int field) {
  static constexpr std::string_view kVolume = "Desired box volume in liters.";
  static constexpr std::array<std::string_view, 3> kAperiodicHelp = {
      kVolume,
      "Volume of the second box, coupled to the\r"
      "driver's box through the resistance RC.",
      "Resistance coupling the driver's box to\r"
      "the second box.  Larger RC, less coupling.",
  };
  static constexpr std::array<std::string_view, 1> kClosedHelp = {
      "Desired box volume in liters.\r"
      "VB = 9999.99 approximates an inf-baffle.",
  };
  static constexpr std::array<std::string_view, 4> kVentedHelp = {
      kVolume,
      "Resonant frequency of the vent-box mesh.\r"
      "Vent length shown elsewhere.",
      "Diameter of circular vent.",
      "Number of vents of indicated diameter used.",
  };
  static constexpr std::array<std::string_view, 4> kRadiatorHelp = {
      kVolume,
      "Resonant frequency of the box\r"
      "passive-radiator mesh.",
      "Volume equivalent compliance of the passive-\r"
      "radiator.   VP >> VAS approximates vent.",
      "Piston area of the passive radiator",
  };
  auto show = [field](const auto& texts) { ShowTableHelp(texts, field); };
  switch (kind) {
    case kAperiodic:
      show(kAperiodicHelp);
      break;
    case kVented:
      show(kVentedHelp);
      break;
    case kPassiveRad:
      show(kRadiatorHelp);
      break;
    default:
      show(kClosedHelp);
      break;
  }
}

void LossItemHelp(int field) {
  static constexpr std::array<std::string_view, 3> kHelp = {
      "Losses due to enclosure lining.  Range 1 to 50\r"
      "QAS > 99999 is QAS = infinity (lossless).\r"
      "Related to Thiele-Small QA by QAS = (fB/fS)QA.",
      "Losses due to enclosure leakage.  Range 1 to 80\r"
      "QLS > 99999 is QLS = infinity (lossless).\r"
      "Related to Thiele-Small QL by QLS = (fS/fB)QL.",
      "Vent or PR losses.  Range 10 to 100\r"
      "QPS > 99999 is QPS = infinity (lossless).\r"
      "Related to Thiele-Small QP by QPS = (fB/fS)QP.",
  };
  ShowTableHelp(kHelp, field);
}

void Raise(double& x) {
  if (!(x >= kBoxFloor)) x = kBoxFloor;  // NaN is raised as well
}

double ClampLoss(double q) {
  if (q > kLossless) return kLossless;
  if (q >= kMinLoss) return q;
  return kMinLoss;  // NaN lands here too
}

// One line of the box window: label, room for the value (written by the field editor), unit.
void BoxLine(int y, std::string_view label, std::string_view unit) {
  SetPosition(1, y);
  WriteText(label);
  SetPosition(13, y);
  WriteText(unit);
}

}  // namespace

bool BoxKindMenu(BoxPart& b) {
  const MenuInstance& def = BoxKindMenuApDef();
  MenuPtr m = CreateMenu(def.def, def.items, std::min<uint16_t>(b.kind, kPassiveRad));
  ColourHotKeys(*m, White, Red);
  const uint16_t chosen = RunMenu(*m, BoxKindItemHelp, false, true);
  const bool accepted = menuAccepted;
  DisposeMenu(m);
  if (accepted) b.kind = static_cast<uint8_t>(chosen);
  return accepted;
}

bool BoxWindow(BoxPart& b, int col, int row) {
  const uint8_t kind = b.kind;
  const int h = kind == kVented || kind == kPassiveRad ? 5 : kind == kAperiodic ? 4 : 2;
  Window w = OpenDataWindow(col, row, col + 18, row + h);
  const std::string_view volume = metric ? " l   " : " ft^3";
  const std::string area = metric ? "  cm\xFD" : "  in\xFD";
  const std::string_view diameter = metric ? "  cm" : "  in ";
  const uint16_t volDecimals = metric ? 2 : 3;

  std::vector<FieldDesc> fields;
  BoxLine(1, "VB = ", volume);
  fields.push_back(RealField(5, 1, volDecimals, 6, ShownVolume(b.VB)));
  switch (kind) {
    case kVented:
      BoxLine(2, "fB = ", " Hz");
      BoxLine(3, "VD = ", diameter);
      SetPosition(1, 4);
      WriteText("Numb Vents = ");
      fields.push_back(RealField(5, 2, 2, 6, b.fB));
      fields.push_back(RealField(5, 3, 2, 6, ShownDiameter(b.VD)));
      fields.push_back(WholeField(13, 4, 1, b.nVents));
      break;
    case kPassiveRad:
      BoxLine(2, "fB = ", " Hz");
      BoxLine(3, "VP = ", volume);
      BoxLine(4, "SP = ", area);
      fields.push_back(RealField(5, 2, 2, 6, b.fB));
      fields.push_back(RealField(5, 3, volDecimals, 6, ShownVolume(b.VP)));
      fields.push_back(RealField(5, 4, 2, 6, ShownArea(b.SP)));
      break;
    case kAperiodic:
      BoxLine(2, "VC = ", volume);
      BoxLine(3, "RC = ", " ohms");
      fields.push_back(RealField(5, 2, volDecimals, 6, ShownVolume(b.VC)));
      fields.push_back(RealField(5, 3, 2, 6, b.RC));
      break;
    default:
      break;
  }
  const std::vector<FieldDesc> entry = fields;
  const bool edited = DataWindow(
      w, fields, [kind](int field) { ShowBoxHelp(kind, field); }, true);
  CloseWindow(w);

  const BoxPart before = b;
  if (edited) {
    // Only the fields the user changed are converted back, so that an untouched value is not
    // nudged by the round trip through the display units.
    auto changed = [&](BoxField i) { return !(fields[i] == entry[i]); };
    TextBuffer refused(400);
    // A value that some figure divides by: kept as it was when the user entered (about) 0.
    auto positive = [&](double value, double& field, std::string_view name) {
      if (value >= kTiny) {
        field = value;
        return;
      }
      if (!refused.str().empty()) AppendLineBreak(refused);
      AppendText(name, refused);
      AppendText(" must be above 0; the old value is kept.", refused);
    };
    if (changed(kFieldVB)) b.VB = StoredVolume(fields[kFieldVB].value);
    switch (kind) {
      case kVented:
        if (changed(kFieldFB)) positive(fields[kFieldFB].value, b.fB, "fB");
        if (changed(kFieldVD)) positive(StoredDiameter(fields[kFieldVD].value), b.VD, "VD");
        if (changed(kFieldVents)) {
          if (fields[kFieldVents].whole > 0) {
            b.nVents = fields[kFieldVents].whole;
          } else {
            if (!refused.str().empty()) AppendLineBreak(refused);
            AppendText("At least one vent is needed; the old number is kept.", refused);
          }
        }
        break;
      case kPassiveRad:
        if (changed(kFieldFB)) positive(fields[kFieldFB].value, b.fB, "fB");
        if (changed(kFieldVP)) b.VP = StoredVolume(fields[kFieldVP].value);
        if (changed(kFieldSP)) b.SP = StoredArea(fields[kFieldSP].value);
        break;
      case kAperiodic:
        if (changed(kFieldVC)) positive(StoredVolume(fields[kFieldVC].value), b.VC, "VC");
        if (changed(kFieldRC)) positive(fields[kFieldRC].value, b.RC, "RC");
        break;
      default:
        break;
    }
    if (!refused.str().empty()) ShowError(refused.str());
  }
  const bool stored = !(b == before);
  // In every case: the volumes and the area divide elsewhere.
  Raise(b.VB);
  Raise(b.VP);
  Raise(b.SP);
  return stored;
}

bool LossWindow(BoxPart& b, int col, int row) {
  const bool closed = b.kind == kClosed;
  Window w = OpenDataWindow(col, row, col + 14, row + (closed ? 3 : 4));
  std::vector<FieldDesc> fields = {RealField(6, 1, 1, 6, b.QAS), RealField(6, 2, 1, 6, b.QLS)};
  SetPosition(1, 1);
  WriteText("QAS = ");
  SetPosition(1, 2);
  WriteText("QLS = ");
  if (!closed) {
    SetPosition(1, 3);
    WriteText("QPS = ");
    fields.push_back(RealField(6, 3, 1, 6, b.QPS));
  }
  const bool changed = DataWindow(w, fields, LossItemHelp, true);
  CloseWindow(w);
  if (changed) {
    b.QAS = fields[kFieldQAS].value;
    b.QLS = fields[kFieldQLS].value;
    if (!closed) b.QPS = fields[kFieldQPS].value;
  }
  // The losses of the window stay within [1, 99999.9] whether or not they were edited.
  b.QAS = ClampLoss(b.QAS);
  b.QLS = ClampLoss(b.QLS);
  if (!closed) b.QPS = ClampLoss(b.QPS);
  return changed;
}

bool VentEndsMenu(BoxPart& b) {
  const MenuInstance& def = VentEndsMenuDef();
  const uint16_t current = b.ventEnds <= kVentBothFree ? b.ventEnds : kVentFlangedFree;
  MenuPtr m = CreateMenu(def.def, def.items, current);
  ColourHotKeys(*m, White, Red);
  static constexpr std::array<std::string_view, 3> kHelp = {
      "One end in the baffle (flanged), the other free\r"
      "inside the box: an end correction of 1.463 radii.",
      "Both ends flanged (a flared or flush inner end):\r1.70 radii.",
      "Both ends free (a tube standing out of the baffle):\r1.226 radii."};
  const uint16_t chosen = RunMenu(
      *m, [](int item) { ShowTableHelp(kHelp, item); }, false, true);
  const bool accepted = menuAccepted;
  DisposeMenu(m);
  if (accepted) b.ventEnds = static_cast<uint8_t>(chosen);
  return accepted;
}

void VentLengthWindow(const BoxPart& b) {
  if (!HasTuning(b)) {
    ShowError("No vent length: fB must be above 0 Hz.");
    return;
  }
  const double L = VentLength(b, ambient) * 100;  // cm
  // The threshold is half a centimetre in both unit systems; a negative length is reported alike.
  if (L < 0.5) {
    ShowInfo(metric ? "Vent length is less than 5 mm." : "Vent length is less than 1/4 in.");
    return;
  }
  TextBuffer t(400);
  AppendText("Vent length is ", t);
  if (metric) {
    AppendReal(L, 2, t);
    AppendText(" cm", t);
  } else {
    AppendReal(L / 2.54, 2, t);
    AppendText(" in", t);
  }
  if (b.nVents > 1) {
    AppendText(" (each of ", t);
    AppendWhole(b.nVents, t);
    AppendText(" vents)", t);
  }
  AppendText(",", t);
  AppendLineBreak(t);
  AppendText(VentEndsName(b.ventEnds), t);
  AppendText(".", t);
  VentFit fit;
  if (FitVents(b, ambient, fit)) {
    AppendLineBreak(t);
    AppendText("First pipe resonance ", t);
    AppendReal(fit.pipeResonance, 1, t);
    AppendText(" Hz.", t);
    if (fit.tooLarge) {
      AppendLineBreak(t);
      AppendText("Warning: the vents take ", t);
      AppendReal(100 * fit.boxShare, 0, t);
      AppendText(" % of the box volume.", t);
    }
    if (fit.resonanceLow) {
      AppendLineBreak(t);
      AppendText("Warning: the pipe resonance lies in the pass band.", t);
    }
  }
  ShowInfo(t.str());
}

void BoxSection(const BoxPart& b, Window w, int x, int y) {
  UseWindow(w);
  int row = y;
  auto text = [&](std::string_view s) {
    SetPosition(x, row++);
    WriteText(s);
  };
  auto value = [&](std::string_view label, double v, int decimals, std::string_view tail) {
    SetPosition(x, row++);
    WriteText(label);
    WriteReal(v, decimals, 6);
    WriteText(tail);
  };
  auto loss = [&](std::string_view label, double q, std::string_view tail) {
    SetPosition(x, row++);
    WriteText(label);
    if (q > kShownInfinite) {
      WriteText("infinity");
    } else {
      WriteReal(q, 1, 6);
      WriteText(tail);
    }
  };
  const std::string volume = metric ? " l       " : " cu ft   ";
  const std::string area = metric ? " sq cm   " : " sq in   ";
  const std::string diameter = metric ? " cm       " : " in       ";

  text("_______BOX________");
  switch (b.kind) {
    case kAperiodic:
      text("kind: APERIODIC");
      break;
    case kVented:
      text("kind: VENTED");
      break;
    case kPassiveRad:
      text("kind: PASSIVE RAD");
      break;
    default:
      text("kind: CLOSED");
      break;
  }
  value("VB = ", ShownVolume(b.VB), 2, volume);
  switch (b.kind) {
    case kVented:
      value("fB = ", b.fB, 2, " Hz   ");
      value("VD = ", ShownDiameter(b.VD), 2, diameter);
      break;
    case kPassiveRad:
      value("fB = ", b.fB, 2, " Hz    ");
      value("VP = ", ShownVolume(b.VP), 2, volume);
      value("SP = ", ShownArea(b.SP), 2, area);
      break;
    case kAperiodic:
      value("VC = ", ShownVolume(b.VC), 2, volume);
      value("RC  = ", b.RC, 2, " ohms");
      break;
    default:
      break;
  }
  if (b.kind != kAperiodic) {
    loss("QAS = ", b.QAS, "  ");
    loss("QLS = ", b.QLS, "   ");
    if (b.kind != kClosed) loss("QPS = ", b.QPS, "   ");
  }
  // A shorter section covers what a longer one left, down to its eighth row.
  for (; row <= y + 7; ++row) {
    SetPosition(x, row);
    WriteText(std::string(22, ' '));
  }
}

}  // namespace woof
