// The impedance graph of a driver fit: each measured curve (dotted) beside the model's (solid),
// |Z| over a logarithmic frequency axis that spans the measurement.
#pragma once
#include <string>
#include <vector>

#include "platform/canvas.h"

namespace woof {

struct FitGraphCurve {
  std::string label;
  std::vector<double> f;         // Hz, rising
  std::vector<double> measured;  // ohm
  std::vector<double> model;     // ohm, at the same frequencies
};

// Draws the curves (in the palette colours of systems A to D, one curve each) with their grid.
void DrawFitGraphOn(Canvas& c, const std::vector<FitGraphCurve>& curves);
// Shows the graph on the graphics screen until a key, then the text screen as it was.
void ShowFitGraph(const std::vector<FitGraphCurve>& curves);

}  // namespace woof
