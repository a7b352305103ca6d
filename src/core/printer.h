// Printing of the main screen's text rows.
#pragma once

namespace woof {

// Files > Print: rows 3 to 16 of the text screen (the system data) and a form feed.
void PrintMainScreen();

}  // namespace woof
