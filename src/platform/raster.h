// The graphics screen: 640x480 pixels of 16 colours (the PC palette numbers), with the drawing
// operations of a canvas: a clip rectangle, a 16-bit line pattern, lines, horizontal lines,
// rectangles, pixels and text in 8x16 character cells (rows and columns 1-based).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/canvas.h"

namespace woof {

class Raster final : public Canvas {
 public:
  using Canvas::kCharHeight;
  using Canvas::kCharWidth;
  using Canvas::kHeight;
  using Canvas::kWidth;
  static constexpr int kTextRows = kHeight / kCharHeight;  // 30
  static constexpr int kTextCols = kWidth / kCharWidth;    // 80

  Raster();
  void Clear(uint8_t colour = 0);  // also forgets the texts drawn and the grid colour

  // Later lines, pixels and shapes are clipped to it; clamped to the screen.
  void SetClip(int x1, int y1, int x2, int y2) override;
  // Bit 15 first: a set bit draws the pixel, a clear one leaves it.
  void SetLinePattern(uint16_t pattern) override;
  void Line(int x1, int y1, int x2, int y2, uint8_t colour) override;
  void HLine(int x1, int y, int x2, uint8_t colour) override;
  void Rect(int x1, int y1, int x2, int y2, bool fill, uint8_t colour) override;
  void Pixel(int x, int y, uint8_t colour) override;

  uint8_t SetTextColour(uint8_t colour) override;  // returns the previous one
  std::pair<int, int> SetTextPosition(int row,
                                      int col) override;  // returns the previous (row, col)
  // Draws at the text position in the text colour (only the glyph's set pixels) and advances;
  // CR returns to column 1, LF goes to the next row; stops at a NUL. Not clipped, but cells off
  // the screen are dropped: nothing wraps.
  void Text(std::string_view s) override;

  uint8_t At(int x, int y) const { return pixels_[y * kWidth + x]; }
  const std::vector<uint8_t>& Pixels() const { return pixels_; }

  // Every text drawn, where and in which colour, so that a character terminal can show the
  // labels as real characters. One run per Text call, cut at a NUL; it keeps any CR and LF.
  struct TextRun {
    int row, col;
    uint8_t colour;
    std::string text;
  };
  const std::vector<TextRun>& Texts() const { return texts_; }

  // The colour of the graph's frame and grid, for a character terminal that draws them dimmer
  // than the curves; -1: none was named.
  void SetGridColour(int colour) override { gridColour_ = colour; }
  int GridColour() const { return gridColour_; }

 private:
  void Plot(int x, int y, uint8_t colour);  // clipped

  std::vector<uint8_t> pixels_;
  int clipX1_ = 0, clipY1_ = 0, clipX2_ = kWidth - 1, clipY2_ = kHeight - 1;
  uint16_t pattern_ = 0xFFFF;
  uint8_t textColour_ = 15;
  int textRow_ = 1, textCol_ = 1;
  std::vector<TextRun> texts_;
  int gridColour_ = -1;
};

// The RGB value of PC colour n (the standard 16-colour VGA palette).
struct Rgb {
  uint8_t r, g, b;
};
Rgb PaletteColour(uint8_t n);

// The 8x16 glyphs of the 256 PC codes: one byte per pixel row, top row first, bit 7 the leftmost
// pixel.
using GlyphTable = std::array<std::array<uint8_t, Raster::kCharHeight>, 256>;

// Reads a console font (PSF1 or PSF2, gzip-compressed or plain) and arranges its glyphs by PC
// code, through the font's Unicode table when it has one, by position otherwise. A glyph of
// another height is centred (or cut) in the 16 rows, a wider one keeps its left 8 columns. False,
// with the reason in *why, when the file is missing or not a font.
bool LoadConsoleFont(const std::string& path, GlyphTable* glyphs, std::string* why);

// A plain stroke font for ASCII 32..126, the other codes blank: what graphs write with when the
// console font cannot be read.
const GlyphTable& BuiltinFont();

// The glyphs Text draws: the VGA console font, read at the first call, else BuiltinFont().
const GlyphTable& GraphFont();

}  // namespace woof
