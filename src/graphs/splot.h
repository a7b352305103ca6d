// Which of the systems A..D are graphed together.
#pragma once
#include <array>
#include <cstdint>

#include "engine/graphkind.h"
#include "engine/record.h"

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

// The bar's Plot: the pull-down of the twelve graphs, enabled as the selection allows, then the
// chosen graph of the selected systems. TRUE when that graph was printed (graphPrinted).
bool PlotMenu(const std::array<SystemRecord, 4>& systems);
// F1 on item 0..11 of the Plot pull-down.
void PlotItemHelp(int item);
// The graph kind of item 0..11: 300 + item, except Separate Resp (11), which gives 315.
GraphKind PlotItemKind(int item);

}  // namespace woof
