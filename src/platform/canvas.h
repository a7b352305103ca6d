// What a graph is drawn on: the drawing operations of the graphics screen, in its coordinates
// (640x480 pixels, text in 8x16 character cells, rows and columns 1-based, colours the 16 PC
// palette numbers). The raster of the screen implements it pixel for pixel; a vector canvas
// (cairo: SVG, PDF, large PNG) maps the same coordinates onto its page, so that one piece of
// drawing code serves the screen, files and printers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

namespace woof {

struct CanvasPoint {
  int x, y;
};

// How heavy a line should look. The raster draws every line one pixel wide; a vector canvas
// gives curves more weight than the frame and the grid.
enum class LineWeight { Thin, Normal, Bold };

class Canvas {
 public:
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 480;
  static constexpr int kCharWidth = 8;
  static constexpr int kCharHeight = 16;

  virtual ~Canvas() = default;

  // Later lines, pixels and shapes are clipped to it (corners inclusive); clamped to the screen.
  virtual void SetClip(int x1, int y1, int x2, int y2) = 0;
  // Bit 15 first, one bit a pixel along the line: a set bit draws, a clear one leaves.
  virtual void SetLinePattern(uint16_t pattern) = 0;
  virtual void SetLineWeight(LineWeight) {}
  // The colour of the graph's frame and grid, for a canvas that draws them dimmer than the curves
  // (the braille rendering of the raster); others ignore it.
  virtual void SetGridColour(int) {}
  // End points inclusive.
  virtual void Line(int x1, int y1, int x2, int y2, uint8_t colour) = 0;
  virtual void HLine(int x1, int y, int x2, uint8_t colour) = 0;
  virtual void Rect(int x1, int y1, int x2, int y2, bool fill, uint8_t colour) = 0;
  virtual void Pixel(int x, int y, uint8_t colour) = 0;
  // Lines from each point to the next; a vector canvas joins them into one path.
  virtual void Polyline(const CanvasPoint* points, size_t count, uint8_t colour) {
    for (size_t i = 1; i < count; ++i)
      Line(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y, colour);
  }

  virtual uint8_t SetTextColour(uint8_t colour) = 0;                  // returns the previous one
  virtual std::pair<int, int> SetTextPosition(int row, int col) = 0;  // returns the previous one
  // Writes PC (code page 437) characters at the text position in the text colour and advances;
  // CR returns to column 1, LF goes to the next row; stops at a NUL. Not clipped.
  virtual void Text(std::string_view s) = 0;
};

}  // namespace woof
