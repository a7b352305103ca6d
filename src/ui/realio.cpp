#include "ui/realio.h"

#include <algorithm>

#include "base/fixedtext.h"
#include "platform/window.h"

namespace woof {

std::string RealText(double x, int decimals, int width) {
  const size_t field = static_cast<size_t>(std::max(width, 0)) + 1;
  std::string text = FixedText(x, decimals);
  // A result that is too long loses its tail: the field is never widened.
  if (text.size() > field) text.resize(field);
  return std::string(field - text.size(), ' ') + text;
}

void WriteReal(double x, int decimals, int width) {
  WriteText(RealText(x, decimals, width));
}

}  // namespace woof
