// Colour attributes of the text page.
#pragma once
#include <cstdint>

#include "platform/window.h"

namespace woof {

constexpr uint8_t Attr(Color fore, Color back) {
  return static_cast<uint8_t>(back * 16 + fore);
}
constexpr Color ForeOf(uint8_t a) {
  return static_cast<Color>(a % 16);
}
constexpr Color BackOf(uint8_t a) {
  return static_cast<Color>(a / 16);
}
constexpr uint8_t InvertAttr(uint8_t a) {
  return Attr(BackOf(a), ForeOf(a));
}

// Exchanges the current foreground and background of w; a second call restores them.
void SwapColours(Window w);
// At program exit: fullScreen on top, LightGray on Black, cleared, cursor shown.
void ResetScreen();

}  // namespace woof
