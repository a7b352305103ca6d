// The graphics screen encoded for the three ways a terminal can show it: sixel images, the kitty
// graphics protocol, and braille characters with the labels as text. Pure functions of the
// raster: nothing is written to the terminal here.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/raster.h"

namespace woof {

// The size in pixels of the sixel image for a target area: the largest 4:3 size that fits, at
// most four times the screen; (0, 0) when it would be under one pixel.
std::pair<int, int> SixelImageSize(int targetWidthPx, int targetHeightPx);

// A complete sixel stream (DCS ... ST) of the raster at SixelImageSize, the 16 palette colours as
// colour registers 0..15, runs compressed. Scaling down keeps thin lines: an image pixel takes
// the commonest non-black colour of the screen pixels it covers. Empty when the size is (0, 0).
std::string EncodeSixel(const Raster& raster, int targetWidthPx, int targetHeightPx);

// The raster scaled as EncodeSixel scales it: one palette index a pixel, row by row.
struct ScaledImage {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;
  bool operator==(const ScaledImage&) const = default;
};
ScaledImage ScaleForSixel(const Raster& raster, int targetWidthPx, int targetHeightPx);

// A sixel stream of the part of `img` from pixel (x, y) over w x h pixels, clipped to the image:
// what a terminal paints with its top left corner at the cursor. The whole image gives
// EncodeSixel's stream. Empty when the part is empty.
std::string EncodeSixelPart(const ScaledImage& img, int x, int y, int w, int h);

// The raster scaled to exactly width x height pixels, as ScaleForSixel scales it (for an image
// that a terminal shows pixel for pixel over whole cells). Empty when a size is below 1.
ScaledImage ScaleToSize(const Raster& raster, int width, int height);

// Kitty graphics protocol: the part of `img` from pixel (x, y) over w x h pixels (clipped to it),
// as a PNG, transmitted as image `id` (replacing an image of that number) and displayed at the
// cursor over cols x rows cells, at layer `z` above the text and the images of lower layers; the
// cursor does not move and the terminal is asked not to answer. Empty when the part is empty.
std::string EncodeKittyPart(const ScaledImage& img, int x, int y, int w, int h, int cols, int rows,
                            unsigned id, int z);
// Deletes image `id` from the screen and frees its data, without an answer.
std::string KittyDelete(unsigned id);

// A block of whole character cells of an image: column and row of its top left cell, and its
// size in cells.
struct CellBlock {
  int col = 0, row = 0, cols = 0, rows = 0;
  bool operator==(const CellBlock&) const = default;
};

// The cells of cellW x cellH pixels (counted from the image's top left corner) in which two
// images of the same size differ, gathered into few blocks: the changed cells of a row joined
// across gaps of at most two cells, and the same span on following rows joined into one block.
// More than eight blocks become the one that holds them all. Empty when nothing differs; one
// block of the whole image when the sizes differ.
std::vector<CellBlock> ChangedBlocks(const ScaledImage& before, const ScaledImage& after, int cellW,
                                     int cellH);

// Kitty graphics protocol: the raster as PNG, transmitted and displayed at the cursor over cols x
// rows cells in chunks of 4096 base64 characters; the cursor does not move and the terminal is
// asked not to answer. Empty when cols or rows is below 1.
std::string EncodeKitty(const Raster& raster, int cols, int rows);

// One character cell of the braille rendering: a code point of the braille block (U+2800 plus
// the dot bits) or a blank, or a character of a label; and its PC colour.
struct BrailleCell {
  uint32_t codepoint;
  uint8_t fore;
};

// The raster on cols x rows cells, row by row. Each cell covers an equal block of the screen
// split into 2 x 4 dots; a dot is lit when any pixel of its part is not black, and the cell takes
// the commonest non-black colour of its block (a cell without dots is a blank in colour 0). A cell
// with any pixel of another colour than the raster's grid colour takes the commonest of those, so
// that a curve wins a cell it shares with the grid; a cell of the grid alone is drawn in dark
// grey. The
// raster's texts are then written over it as real characters, each line of text from its scaled
// position onwards, one cell per character; blanks in a text leave the cell below. The pixels of
// the texts' glyphs light no dots. A line that
// would land on characters of an earlier text moves down a row or two if that clears it. Empty
// when cols or rows is not in 1..2048.
std::vector<BrailleCell> RenderBraille(const Raster& raster, int cols, int rows);

}  // namespace woof
