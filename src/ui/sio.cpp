#include "ui/sio.h"

#include <string>

#include "base/fixedtext.h"

namespace woof {

void AppendText(std::string_view s, TextBuffer& t) {
  const size_t room = t.size_ > t.text_.size() ? t.size_ - t.text_.size() : 0;
  t.text_.append(s.substr(0, room));
}

void AppendLineBreak(TextBuffer& t) {
  AppendText("\r", t);
}

void AppendWhole(uint16_t n, TextBuffer& t) {
  AppendText(std::to_string(n), t);
}

void AppendLongWhole(uint32_t n, TextBuffer& t) {
  AppendText(std::to_string(n), t);
}

void AppendReal(double x, int decimals, TextBuffer& t) {
  constexpr size_t kConversionBuffer = 15;
  std::string text = FixedText(x, decimals);
  if (text.size() > kConversionBuffer) text.resize(kConversionBuffer);
  AppendText(text, t);
}

}  // namespace woof
