#include "core/printer.h"

#include "ui/video.h"

namespace woof {

void PrintMainScreen() {
  // The system data of the main screen: rows 3 to 15, then the page is ejected.
  PrintScreenRows(3, 15, true);
}

}  // namespace woof
