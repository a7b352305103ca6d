// The display units and the ambient window. The unit conversions and the air constants themselves
// live with the engine (engine/constant.h), which computes with them.
#pragma once
#include "engine/constant.h"

namespace woof {

// TRUE: metric display and entry; FALSE: U.S. Standard. Changes no stored value.
extern bool metric;

// Display units of the data windows and the main screen, by the units setting: volumes in litres
// or cubic feet, areas in cm^2 or in^2, excursions in mm or in, vent diameters in cm or in.
// Shown* converts a stored SI value for display, Stored* an entered value back.
double ShownVolume(double m3);
double StoredVolume(double v);
double ShownArea(double m2);
double StoredArea(double a);
double ShownExcursion(double m);
double StoredExcursion(double x);
double ShownDiameter(double m);
double StoredDiameter(double d);

// Config > Program > TempPr: edits the ambient air; TRUE when a value was changed.
bool AmbientWindow();

}  // namespace woof
