// Which of the systems A..D are graphed together.
#pragma once
#include <array>
#include <cstdint>

namespace woof {

struct PlotSelection {
  std::array<bool, 4> plotSelected{true, false, false, false};
  uint16_t plotCount = 1;
  std::array<uint8_t, 4> plotSystems{0, 1, 2, 3};  // selected indices, ascending
  std::array<char, 4> plotLetters{'A', ' ', ' ', ' '};
};
extern PlotSelection plotSelection;

// Sets the selection from the four flags (the order is always A..D).
void SetPlotSelection(const std::array<bool, 4>& selected);
// Config > Program > Graphs: "List systems to graph: ". A is selected as if typed when it is
// missing but is the active system.
void ListSystemsToGraph(int activeSystem);

}  // namespace woof
