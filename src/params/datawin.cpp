#include "params/datawin.h"

#include <cstdint>

namespace woof {

Window OpenDataWindow(int x1, int y1, int x2, int y2) {
  WindowSpec s;
  s.showCursor = true;
  s.X1 = static_cast<uint16_t>(x1), s.Y1 = static_cast<uint16_t>(y1);
  s.X2 = static_cast<uint16_t>(x2), s.Y2 = static_cast<uint16_t>(y2);
  s.Fore = Black, s.Back = White;
  s.framed = true, s.frameChars = kSingleFrame, s.frameFore = Black, s.frameBack = White;
  return OpenWindow(s);
}

}  // namespace woof
