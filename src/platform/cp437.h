// Code page 437, the PC character set of the text page, as Unicode code points for a terminal.
#pragma once
#include <array>
#include <cstdint>

namespace woof {

// The glyph the PC shows for each of the 256 codes: 0x00 and 0xFF are blanks (0xFF the no-break
// space), 0x01..0x1F the pictures (smileys, card suits, arrows), 0x7F the house, 0x80..0xFF the
// accented letters, box drawing, Greek and mathematical signs.
extern const std::array<char32_t, 256> kCp437ToUnicode;

inline char32_t Cp437ToUnicode(uint8_t c) {
  return kCp437ToUnicode[c];
}

}  // namespace woof
