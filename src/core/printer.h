// Printing of the main screen's text rows.
#pragma once

namespace woof {

// Files > Print: rows 3 to 15 of the text screen and a form feed.
void PrintMainScreen();

}  // namespace woof
