// Printing of the main screen's text rows.
#pragma once
#include <string>

namespace woof {

// The graphics printer driver chosen for graph printouts.
extern std::string printerDriverName;

// Files > Print: rows 3 to 15 of the text screen and a form feed.
void PrintMainScreen();

}  // namespace woof
