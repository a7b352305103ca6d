// woofcalc report: the figures of the chosen systems side by side, as text, CSV or JSON.
#pragma once
#include <string>

#include "core/figtable.h"

namespace woof {

// argv[0] is "report". Returns the exit status.
int ReportCommand(int argc, char** argv);

// The table as text (display units), CSV or JSON (both in SI units).
std::string ReportText(const FigureTable& t);
std::string ReportCsv(const FigureTable& t);
std::string ReportJson(const FigureTable& t);

}  // namespace woof
