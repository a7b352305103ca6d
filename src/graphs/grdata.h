// One graph, computed and ready to draw: which curves it holds (system and quantity), their values
// as the engine gives them, the frame's texts, and the drawing of it all on any canvas. The graph
// on the screen, the graph files and the printouts all come from here.
#pragma once
#include <array>
#include <string>

#include "engine/graphkind.h"
#include "engine/record.h"
#include "engine/speaker.h"
#include "engine/tolerance.h"
#include "graphs/dosgr.h"
#include "graphs/splot.h"
#include "platform/canvas.h"

namespace woof {

// 300..310 and 315: the graphs a user can ask for.
bool IsUserGraph(GraphKind kind);

struct GraphCurve {
  int system = 0;  // 0..3 for A..D
  GraphKind kind = RelativeResponse;
};

struct GraphData {
  GraphKind kind = RelativeResponse;
  FrameInfo info;
  std::array<GraphCurve, kMaxCurves> curves{};  // info.curveCount of them
  std::array<CurveValues, kMaxCurves> values{};
  // FALSE for a curve the engine refused (it has reported why); such a curve is not drawn.
  std::array<bool, kMaxCurves> drawn{};
  // The tolerance band of each system's own curve, where one was asked for and could be formed.
  std::array<bool, kMaxCurves> banded{};
  std::array<CurveBand, kMaxCurves> bands{};
};

// The curves of graph `kind` for the systems of `sel`, all computed. Several systems give one
// curve each; a single system may give its box and equaliser curves too, or for the separate
// response the outputs of driver, vent or radiator and leak. A selection without a system gives
// the single-system graph of the first index it holds. For the step response each curve's
// overshoot is kept: the title shows one system's, the legend those of several.
// With tolerances set, Freq Response, Impedance and Excursion get the band of kBandDrivers
// sampled drivers around each system's own curve (not around box, equaliser or separate curves).
GraphData ComputeGraph(GraphKind kind, const PlotSelection& sel,
                       const std::array<SystemRecord, 4>& systems,
                       const DriverTolerances& tolerances = DriverTolerances{});

// The pixel rows of a curve of `kind` (the separate-response curves 315..317 on the scale of 300).
CurveRows RowsOf(const CurveValues& v, GraphKind kind);

// Frame, bands and curves of the graph.
void DrawGraphOn(Canvas& c, const GraphData& g);

// The x of point k of a curve: the frequency in Hz, or for the step response the time in ms.
double PointAbscissa(GraphKind graph, int k);

// The value of a curve in the unit of the graph's axis (group delays in ms, the rest as the
// engine gives them).
double AxisValue(GraphKind graph, double engineValue);

// The name the legend gives curve i (1..4), without trailing blanks.
std::string LegendName(const FrameInfo& info, int i);

// The value cursor at grid point k (0..64): the frequency (or time) there, "40.0 Hz" or
// "12.5 ms", and a value in the unit of the graph's axis (AxisValue) with the unit, "-3.01 dB"; a
// value beyond any the scale could show reads "off scale".
std::string CursorPositionText(GraphKind graph, int k);
std::string CursorValueText(GraphKind graph, double axisValue);
// A vertical line at grid point k over the plot area and, on the text row under the axis labels,
// the position and the value of every drawn curve there, each in its curve's colour.
void DrawValueCursor(Canvas& c, const GraphData& g, int k);

// The values behind the graph as CSV: the frequency in Hz (the time in ms for the step response),
// then one column per drawn curve headed by its legend name; each number the shortest text that
// reads back to the same double. A curve with a tolerance band is followed by its "NAME min" and
// "NAME max" columns.
std::string GraphCsv(const GraphData& g);

}  // namespace woof
