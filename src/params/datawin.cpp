#include "params/datawin.h"

#include <cstdint>

namespace woof {

Window OpenDataWindow(int x1, int y1, int x2, int y2) {
  WindowSpec s = FramedDef(x1, y1, x2, y2, Black, White);
  s.showCursor = true;
  return OpenWindow(s);
}

}  // namespace woof
