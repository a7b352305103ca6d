// The figures of systems A to D side by side: one set of numbers per system and the table of
// texts that the Misc > Compare Systems window shows (and that a printed or exported report can
// show alike). Everything is computed afresh from the records; nothing is kept.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "engine/record.h"

namespace woof {

// The frequencies of the maximum SPL and maximum power rows, in Hz.
constexpr std::array<double, 3> kCompareFrequencies = {20, 40, 80};

struct SystemFigures {
  std::string driver;       // "Mfr Mdl"
  std::string arrangement;  // "Single", "Series iso", ...
  std::string boxKind;      // "CLOSED", "VENTED", "PASSIVE RAD", "APERIODIC"
  double VB = 0;            // m^3
  // fB of a vented or passive-radiator box, fC of a closed one (Hz); tuningName "fB" or "fC",
  // empty for the aperiodic box, which has neither.
  std::string tuningName;
  double tuning = 0;
  bool hasQTC = false;  // a closed box
  double QTC = 0;
  double QAS = 0, QLS = 0, QPS = 0;
  bool hasQPS = false;  // vented and passive radiator
  EqPart eq;
  double powerIn = 0;             // W
  double sysf3 = -1, boxf3 = -1;  // Hz; -1 when the search finds none
  // FALSE when the driver has no excursion figures (VAS not above 0): no SPL, power, excursion
  // or vent speed then.
  bool arrangementFigures = false;
  std::array<double, 3> maxSpl{};         // dB at 1 m, at kCompareFrequencies
  std::array<double, 3> maxPower{};       // W, at kCompareFrequencies
  double excursion = 0, excursionAt = 0;  // the largest over 10..400 Hz at powerIn: mm, Hz
  bool hasVent = false;                   // vented with a vent area
  double ventSpeed = 0, ventSpeedAt = 0;  // the largest over 10..400 Hz: % of c, Hz
  bool maxFlat = false;
};

SystemFigures ComputeSystemFigures(const SystemRecord& r);

struct FigureRow {
  std::string name;                   // at most 15 characters
  std::array<std::string, 4> values;  // A..D, each at most 14 characters
};
// The rows of the comparison in the active units; a figure a system does not have reads "-".
std::vector<FigureRow> CompareTable(const std::array<SystemRecord, 4>& systems);

// Misc > Compare Systems: the table in a window over the whole screen, until a key is pressed.
void CompareSystemsWindow();

}  // namespace woof
