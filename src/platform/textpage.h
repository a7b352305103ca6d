// The 80x25 text page: every cell holds a code page 437 character and an attribute byte
// (background x 16 + foreground; bit 7 is always a bright background, never blinking).
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace woof {

constexpr int kCols = 80;
constexpr int kRows = 25;

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

struct TextPage {
  std::array<Cell, kCols * kRows> cells{};
  bool cursorVisible = false;
  int cursorX = 0;  // 0-based screen column
  int cursorY = 0;  // 0-based screen row

  Cell& At(int x, int y) { return cells[y * kCols + x]; }
  const Cell& At(int x, int y) const { return cells[y * kCols + x]; }
  bool operator==(const TextPage&) const = default;

  // Row y as text (CP437 bytes as chars), and the attributes of row y as two hex digits a cell.
  std::string RowText(int y) const;
  std::string RowAttrs(int y) const;
};

}  // namespace woof
