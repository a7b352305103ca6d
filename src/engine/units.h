// The display units of the data windows, the main screen and the reports. Every value is stored
// in SI units; only what is shown and typed goes through these conversions.
#pragma once

namespace woof {

// TRUE: metric display and entry; FALSE: U.S. Standard. Changes no stored value.
extern bool metric;

// Volumes in litres or cubic feet, areas in cm^2 or in^2, excursions in mm or in, vent diameters
// in cm or in. Shown* converts a stored SI value for display, Stored* an entered value back.
double ShownVolume(double m3);
double StoredVolume(double v);
double ShownArea(double m2);
double StoredArea(double a);
double ShownExcursion(double m);
double StoredExcursion(double x);
double ShownDiameter(double m);
double StoredDiameter(double d);

}  // namespace woof
