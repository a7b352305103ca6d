// The graph driver: computes the curves of one graph for the systems chosen for graphs, shows
// them on the graphics screen until a key is pressed, prints the graph on P, and returns to the
// text screen exactly as it was.
#pragma once
#include <array>

#include "engine/graphkind.h"
#include "engine/record.h"
#include "graphs/dosgr.h"

namespace woof {

// TRUE after the last graph was sent to the printer (key P); reset at every graph. The main loop
// then prints the main screen's text rows too.
extern bool graphPrinted;

// The rows of `kind` for one system: the values of the engine converted by ValueToRow (the
// separate-response curves 315..317 on the scale of 300). FALSE, with every row 0, when the
// values are not meaningful for this record; the engine has then reported why. For the step
// response, `overshoot` (when given) receives its overshoot in per cent.
bool FillCurve(const SystemRecord& r, GraphKind kind, CurveRows& rows, double* overshoot = nullptr);

// Draws graph `kind` (300..310 or 315; any other does nothing) for the selected systems of
// `systems`, waits for one key and returns with the text screen restored. A selection without a
// system is refused with a message.
void DrawGraph(GraphKind kind, const std::array<SystemRecord, 4>& systems);

}  // namespace woof
