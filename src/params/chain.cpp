#include "params/chain.h"

#include <array>
#include <cstdio>
#include <string_view>

#include "engine/tss.h"
#include "params/datawin.h"
#include "ui/edit.h"
#include "ui/msg.h"

namespace woof {
namespace {

enum ChainField : size_t { kFieldRG, kFieldN, kFieldWiring, kFieldStrings, kFieldCoils, kFields };

void ChainItemHelp(int field) {
  static constexpr std::array<std::string_view, kFields> kHelp = {
      "Resistance in series with the drivers: the\r"
      "amplifier's output, the cable and the DC\r"
      "resistance of a crossover coil.",
      "Number of identical drivers, 1 to 64 (with a\r"
      "pair arrangement: of pairs), all in the box.\r"
      "For the same alignment VB grows N times.",
      "0: all in series, 1: all in parallel,\r"
      "2: series-parallel (Strings parallel strings\r"
      "of N / Strings drivers in series each).",
      "Series-parallel only: the number of parallel\r"
      "strings; it must divide the number of drivers.",
      "0: one voice coil; dual voice coils\r"
      "1: in series, 2: in parallel. RE and LE are\r"
      "then those of one coil.",
  };
  ShowTableHelp(kHelp, field);
}

std::string Fixed(double x, int decimals) {
  char b[48];
  std::snprintf(b, sizeof b, "%.*f", decimals, x);
  return b;
}

}  // namespace

bool ChainWindow(SystemRecord& r, int col, int row) {
  Window w = OpenDataWindow(col, row, col + 38, row + 6);
  const std::array<const char*, kFields> labels = {
      " RG     =        ohms", "Drivers =", "Wiring  =       (0 ser 1 par 2 s-p)",
      "Strings =", "Coils   =       (0 one 1 ser 2 par)"};
  for (size_t i = 0; i < labels.size(); ++i) {
    SetPosition(1, static_cast<int>(i) + 1);
    WriteText(labels[i]);
  }
  ChainPart& c = r.chain;
  std::vector<FieldDesc> fields = {
      Ranged(RealField(10, 1, 2, 5, c.RG), "RG", "ohms", 0, false, 1000),
      Ranged(WholeField(10, 2, 2, c.N), "Drivers", "", 1, false, kMaxDrivers),
      Ranged(WholeField(10, 3, 1, c.wiring), "Wiring", "", 0, false, 2),
      Ranged(WholeField(10, 4, 2, c.strings), "Strings", "", 1, false, kMaxDrivers),
      Ranged(WholeField(10, 5, 1, c.coils), "Coils", "", 0, false, 2),
  };
  const std::vector<FieldDesc> entry = fields;
  bool changed = DataWindow(w, fields, ChainItemHelp, true);
  CloseWindow(w);
  if (changed) {
    ChainPart next = c;
    if (fields[kFieldRG].value != entry[kFieldRG].value) next.RG = fields[kFieldRG].value;
    next.N = fields[kFieldN].whole;
    next.wiring = static_cast<uint8_t>(fields[kFieldWiring].whole);
    next.strings = fields[kFieldStrings].whole;
    next.coils = static_cast<uint8_t>(fields[kFieldCoils].whole);
    const bool fits = next.N >= 1 && next.N <= kMaxDrivers &&
                      next.wiring <= kWiringSeriesParallel && next.coils <= kCoilsParallel &&
                      next.strings >= 1 && next.strings <= kMaxDrivers && next.RG >= 0 &&
                      (next.wiring != kWiringSeriesParallel || next.N % next.strings == 0);
    if (fits) {
      c = next;
    } else {
      ShowError("The strings (" + std::to_string(next.strings) + ") must divide the number of " +
                "drivers (" + std::to_string(next.N) + "); the chain is left as it was.");
      changed = false;
    }
  }
  LimitPowerIn(r);
  return changed;
}

std::vector<std::string> ChainLines(const SystemRecord& r) {
  std::vector<std::string> lines;
  const ChainPart& c = r.chain;
  if (c.RG > 0) lines.push_back("RG = " + Fixed(c.RG, 2) + " ohms");
  const std::string units = r.driver.arrangement == kSingle ? " drivers" : " pairs";
  if (c.N > 1) {
    if (SeriesCount(c) == 1)
      lines.push_back(std::to_string(c.N) + units + " in parallel");
    else if (ParallelCount(c) == 1)
      lines.push_back(std::to_string(c.N) + units + " in series");
    else
      lines.push_back(std::to_string(c.N) + units + ", " + std::to_string(ParallelCount(c)) +
                      " strings");
  }
  if (c.coils == kCoilsSeries) lines.push_back("Dual coils in series");
  if (c.coils == kCoilsParallel) lines.push_back("Dual coils in parallel");
  if (c.N > 1 || c.coils != kOneCoil)
    lines.push_back("Load = " + Fixed(WiringImpedance(r), 2) + " ohms");
  return lines;
}

std::string InductanceLine(const SystemRecord& r) {
  if (!(r.driver.LE > 0)) return {};
  char b[40];
  std::snprintf(b, sizeof b, "LE  = %6.2f mH", r.driver.LE * 1000);
  return b;
}

}  // namespace woof
