/*
 * Flattens one page row into strings of fixed length, trailing blanks kept; y must be 0 to 24, as
 * nothing checks it.
 */
#include "platform/textpage.h"

namespace woof {

std::string TextPage::RowText(int y) const {
  std::string s;
  for (int x = 0; x < kCols; ++x) s += static_cast<char>(At(x, y).ch);
  return s;
}

std::string TextPage::RowAttrs(int y) const {
  static const char* hex = "0123456789ABCDEF";
  std::string s;
  for (int x = 0; x < kCols; ++x) {
    // High nibble first, so attribute 0x1F gives "1F" and column x starts at index 2x.
    s += hex[At(x, y).attr >> 4];
    s += hex[At(x, y).attr & 15];
  }
  return s;
}

}  // namespace woof
