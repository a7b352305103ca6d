#include "core/printer.h"

#include "ui/msg.h"

namespace woof {

void PrintMainScreen() {
  ShowInfo("Printing is not available in this version yet.");
}

}  // namespace woof
