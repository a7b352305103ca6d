// Data windows and the field editors: text, whole numbers, and REALs in a fixed-point template
// whose point cannot move.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window.h"

namespace woof {

using FieldHelp = std::function<void(int field)>;

enum class FieldKind : uint8_t { Text = 0, Real = 1, Whole = 2 };

struct FieldDesc {
  uint16_t x = 0;  // inner column of the cell just left of the value; the value starts at x + 1
  uint16_t y = 1;
  FieldKind kind = FieldKind::Real;
  uint16_t width = 5;     // text: characters; real: value shown in width + 1; whole: characters
  uint16_t decimals = 0;  // real only
  std::string text;       // text only, at most 50 characters
  double value = 0;       // real
  uint16_t whole = 0;     // whole
  bool operator==(const FieldDesc&) const = default;
};

constexpr FieldDesc TextField(uint16_t x, uint16_t y, uint16_t width, std::string_view text) {
  FieldDesc f;
  f.x = x, f.y = y, f.kind = FieldKind::Text, f.width = width, f.text = std::string(text);
  return f;
}
constexpr FieldDesc RealField(uint16_t x, uint16_t y, uint16_t decimals, uint16_t width,
                              double value) {
  FieldDesc f;
  f.x = x, f.y = y, f.kind = FieldKind::Real, f.decimals = decimals, f.width = width;
  f.value = value;
  return f;
}
constexpr FieldDesc WholeField(uint16_t x, uint16_t y, uint16_t width, uint16_t value) {
  FieldDesc f;
  f.x = x, f.y = y, f.kind = FieldKind::Whole, f.width = width, f.whole = value;
  return f;
}

// Set by EditText and DataWindow.
extern bool editAccepted;
// The scan code of EditText's exitScans that ended the last EditText (accepted, as Enter does);
// 0 when Enter or Esc ended it.
extern uint8_t editExitScan;

// Runs the window over its fields; TRUE when any field differs from its state on entry.
bool DataWindow(Window w, std::vector<FieldDesc>& fields, const FieldHelp& help, bool hideAtEnd);
void EditText(Window w, std::string& text, int width, std::string_view allowed, int x, int y,
              std::string_view exitScans = {});
void EditWhole(Window w, uint16_t& value, int width, int x, int y);
void EditReal(Window w, double& value, int decimals, int fieldWidth, int x, int y, int index,
              const FieldHelp& help);

}  // namespace woof
