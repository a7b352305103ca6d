// The readers of the terminal's answers to the device attributes query (ESC [ ? a ; b ... c) and
// to CSI 14 t (ESC [ 4 ; height ; width t), over any bytes, compared with a plain reading of the
// same grammar written here; the graphics choice must follow the answer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "platform/tty/curses_terminal.h"

namespace {

using namespace woof;

constexpr long kCap = 1000000;  // numbers stop growing here

bool Digit(char c) {
  return c >= '0' && c <= '9';
}

// The digits of s as a number, capped; an empty text is 0.
int Number(std::string_view s) {
  long v = 0;
  for (const char c : s) v = std::min(v * 10 + (c - '0'), kCap);
  return static_cast<int>(v);
}

// The first introducer followed by digits and semicolons only, then 'c'.
std::optional<std::vector<int>> ReferenceAttributes(std::string_view b) {
  for (size_t at = b.find("\x1b[?"); at != std::string_view::npos; at = b.find("\x1b[?", at + 1)) {
    size_t end = at + 3;
    while (end < b.size() && (Digit(b[end]) || b[end] == ';')) ++end;
    if (end >= b.size() || b[end] != 'c') continue;
    const std::string_view params = b.substr(at + 3, end - at - 3);
    std::vector<int> out;
    if (params.empty()) return out;
    size_t from = 0;
    for (;;) {
      const size_t semi = params.find(';', from);
      out.push_back(Number(params.substr(from, semi - from)));
      if (semi == std::string_view::npos) return out;
      from = semi + 1;
    }
  }
  return std::nullopt;
}

std::optional<std::pair<int, int>> ReferencePixels(std::string_view b) {
  for (size_t at = b.find("\x1b[4;"); at != std::string_view::npos;
       at = b.find("\x1b[4;", at + 1)) {
    size_t i = at + 4, h0 = i;
    while (i < b.size() && Digit(b[i])) ++i;
    if (i == h0 || i >= b.size() || b[i] != ';') continue;
    const int h = Number(b.substr(h0, i - h0));
    size_t w0 = ++i;
    while (i < b.size() && Digit(b[i])) ++i;
    if (i == w0 || i >= b.size() || b[i] != 't') continue;
    const int w = Number(b.substr(w0, i - w0));
    if (w > 0 && h > 0) return std::make_pair(w, h);
  }
  return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes = fuzz::AsText(data, size);

  const auto attrs = ParseDeviceAttributes(bytes);
  FUZZ_CHECK(attrs == ReferenceAttributes(bytes));
  bool sixel = false;
  if (attrs)
    for (const int a : *attrs) sixel = sixel || a == 4;
  FUZZ_CHECK(AnswerHasSixel(bytes) == sixel);

  const auto pixels = ParseTextAreaPixels(bytes);
  FUZZ_CHECK(pixels == ReferencePixels(bytes));
  if (pixels) FUZZ_CHECK(pixels->first > 0 && pixels->second > 0);

  // With no kitty to be seen, the answer alone decides between sixel and braille.
  int asked = 0;
  const auto answer = [&] {
    ++asked;
    return std::string(bytes);
  };
  const GraphicsMode mode = ChooseGraphics(GraphicsMode::Auto, "xterm", nullptr, answer);
  FUZZ_CHECK(asked == 1);
  FUZZ_CHECK(mode == (sixel ? GraphicsMode::Sixel : GraphicsMode::Braille));
  FUZZ_CHECK(ChooseGraphics(GraphicsMode::Braille, "xterm", nullptr, answer) ==
             GraphicsMode::Braille);
  FUZZ_CHECK(asked == 1);

  // The --graphics option's names.
  const auto named = GraphicsModeFromName(bytes);
  FUZZ_CHECK(named.has_value() ==
             (bytes == "auto" || bytes == "sixel" || bytes == "kitty" || bytes == "braille"));
  return 0;
}
