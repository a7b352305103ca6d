/*
 * Scales the graphics screen and encodes it as sixel data, kitty graphics commands or braille
 * cells, returned to the caller. The image paths share one scaler that maps each output pixel to a
 * block of screen pixels and prefers any drawn colour to black. Sixel and kitty output can also
 * cover just part of a scaled image: a caller compares two scaled images with ChangedBlocks, which
 * answers in cells, and encodes the blocks it names, in pixels. The braille path uses the same
 * spans and colour vote for its dots, then lays the raster's texts over them. No state is kept
 * between calls.
 */
#include "platform/imageout.h"

#include <algorithm>
#include <array>

#include "platform/cp437.h"
#include "platform/png.h"

namespace woof {

namespace {

constexpr int kW = Raster::kWidth;
constexpr int kH = Raster::kHeight;

// The commonest non-black colour among counts[1..15]; 0 when all are zero. Ties go to the lower
// number.
uint8_t CommonestColour(const std::array<int, 16>& counts) {
  uint8_t best = 0;
  for (int c = 1; c < 16; ++c) {
    // While best is 0 the bar is zero and not counts[0], so black never wins however common it is.
    if (counts[c] > (best ? counts[best] : 0)) best = uint8_t(c);
  }
  return best;
}

// For each of n output positions over a source length of len, the first source position and the
// one past the last it covers (at least one).
std::vector<std::pair<int, int>> Spans(int n, int len) {
  std::vector<std::pair<int, int>> spans(n);
  for (int i = 0; i < n; ++i) {
    // The products are taken in 64 bits before dividing, so neighbouring spans meet without gaps
    // when shrinking: 3 positions over 8 give 0-2, 2-5 and 5-8. When enlarging, the clamp below
    // widens empty spans to one source position: 4 over 2 give 0-1, 0-1, 1-2 and 1-2.
    int a = int(int64_t(i) * len / n);
    int b = int(int64_t(i + 1) * len / n);
    a = std::min(a, len - 1);
    b = std::clamp(b, a + 1, len);
    spans[i] = {a, b};
  }
  return spans;
}

std::vector<uint8_t> Scale(const Raster& raster, int w, int h) {
  const auto& src = raster.Pixels();
  const auto xs = Spans(w, kW), ys = Spans(h, kH);
  std::vector<uint8_t> out(size_t(w) * h);
  for (int y = 0; y < h; ++y) {
    const auto [y0, y1] = ys[y];
    for (int x = 0; x < w; ++x) {
      const auto [x0, x1] = xs[x];
      uint8_t v;
      if (x1 - x0 == 1 && y1 - y0 == 1) {
        v = src[size_t(y0) * kW + x0];
      } else {
        // Black loses to any other colour here, which keeps thin lines when shrinking: a 2 x 2
        // block with three black pixels and one white gives white.
        std::array<int, 16> counts{};
        for (int sy = y0; sy < y1; ++sy)
          for (int sx = x0; sx < x1; ++sx) ++counts[src[size_t(sy) * kW + sx] & 15];
        v = CommonestColour(counts);
      }
      out[size_t(y) * w + x] = v;
    }
  }
  return out;
}

// Writes n copies of a sixel character. The repeat form "!n" plus the character takes at least
// three characters, so it saves nothing for runs below 4.
void AppendRun(std::string* out, char c, int n) {
  if (n >= 4) {
    *out += '!';
    *out += std::to_string(n);
    *out += c;
  } else {
    out->append(size_t(n), c);
  }
}

}  // namespace

std::pair<int, int> SixelImageSize(int targetWidthPx, int targetHeightPx) {
  if (targetWidthPx < 1 || targetHeightPx < 1) return {0, 0};
  int64_t w = std::min(targetWidthPx, 4 * kW), h = std::min(targetHeightPx, 4 * kH);
  // Cross-multiplied comparison of the two shapes: the side that limits the image stays and the
  // other follows from it. On a 4:3 screen a target of 80 x 30 is limited by its height and gives
  // 40 x 30.
  if (w * kH <= h * kW) {
    h = w * kH / kW;
  } else {
    w = h * kW / kH;
  }
  // The division can round a side down to nothing, as for a target one pixel wide on a screen
  // wider than high. Both sides are then returned as 0, so callers may test either one.
  if (w < 1 || h < 1) return {0, 0};
  return {int(w), int(h)};
}

ScaledImage ScaleForSixel(const Raster& raster, int targetWidthPx, int targetHeightPx) {
  const auto [w, h] = SixelImageSize(targetWidthPx, targetHeightPx);
  ScaledImage img;
  if (w == 0) return img;
  img.width = w;
  img.height = h;
  img.pixels = Scale(raster, w, h);
  return img;
}

std::string EncodeSixelPart(const ScaledImage& img, int x0, int y0, int pw, int ph) {
  const int left = std::clamp(x0, 0, img.width), top = std::clamp(y0, 0, img.height);
  // The end is computed from the unclipped start, so a part that begins outside is cut, not moved:
  // x0 = -5 with pw = 8 leaves pixels 0 to 2. The sum is 64-bit so that it cannot overflow, and
  // the lower bound turns a negative size into an empty part.
  const int right = std::clamp(int64_t(x0) + pw, int64_t(left), int64_t(img.width));
  const int bottom = std::clamp(int64_t(y0) + ph, int64_t(top), int64_t(img.height));
  const int w = right - left, h = bottom - top;
  if (w <= 0 || h <= 0) return {};
  auto at = [&](int x, int y) { return img.pixels[size_t(top + y) * img.width + left + x]; };

  // Pixel aspect 1:1 by the raster attributes; background pixels keep what is beneath, but every
  // pixel of the image is painted in some colour, black included.
  std::string out = "\x1bP0;1;0q\"1;1;" + std::to_string(w) + ";" + std::to_string(h);
  for (int n = 0; n < 16; ++n) {
    const Rgb c = PaletteColour(uint8_t(n));
    // Sixel colour registers take RGB parts as 0 to 100. Adding 127 rounds to the nearest: 170
    // becomes 67 and 255 becomes 100.
    auto percent = [](uint8_t v) { return std::to_string((v * 100 + 127) / 255); };
    out += "#" + std::to_string(n) + ";2;" + percent(c.r) + ";" + percent(c.g) + ";" + percent(c.b);
  }

  std::vector<uint8_t> bits(w);
  // A sixel character holds a column of six pixels, so the image is sent in bands of six rows. The
  // last may be shorter: 14 rows make bands of 6, 6 and 2.
  for (int band = 0; band * 6 < h; ++band) {
    const int y0b = band * 6, y1b = std::min(h, y0b + 6);
    // One bit for each colour found in the band; the others need no pass. This relies on pixels
    // being palette indexes 0 to 15.
    unsigned present = 0;
    for (int y = y0b; y < y1b; ++y)
      for (int x = 0; x < w; ++x) present |= 1u << at(x, y);
    bool firstColour = true;
    for (int c = 0; c < 16; ++c) {
      if (!(present & (1u << c))) continue;
      std::fill(bits.begin(), bits.end(), 0);
      for (int y = y0b; y < y1b; ++y) {
        // The top row of the band is bit 0. Sent as 63 plus the bits, a column with its first and
        // third pixels set is 5, the character 'D'.
        const uint8_t bit = uint8_t(1u << (y - y0b));
        for (int x = 0; x < w; ++x)
          if (at(x, y) == c) bits[x] |= bit;
      }
      int end = w;  // blank sixels at the end of the line need not be sent
      while (end > 0 && bits[end - 1] == 0) --end;
      // '$' goes back to the left edge of the same band, so the next colour fills in the pixels
      // that earlier passes left blank.
      if (!firstColour) out += '$';
      firstColour = false;
      out += '#';
      out += std::to_string(c);
      for (int x = 0; x < end;) {
        int run = 1;
        while (x + run < end && bits[x + run] == bits[x]) ++run;
        AppendRun(&out, char(63 + bits[x]), run);
        x += run;
      }
    }
    // '-' starts the next band; none follows the last, which would move on below the image.
    if (y1b < h) out += '-';
  }
  out += "\x1b\\";
  return out;
}

std::string EncodeSixel(const Raster& raster, int targetWidthPx, int targetHeightPx) {
  const ScaledImage img = ScaleForSixel(raster, targetWidthPx, targetHeightPx);
  return EncodeSixelPart(img, 0, 0, img.width, img.height);
}

std::vector<CellBlock> ChangedBlocks(const ScaledImage& before, const ScaledImage& after, int cellW,
                                     int cellH) {
  if (cellW < 1 || cellH < 1 || after.width == 0 || after.height == 0) return {};
  // Rounded up, so a partly filled cell at the right or bottom edge counts: 25 pixels in cells of
  // 10 make 3 columns.
  const int cols = (after.width + cellW - 1) / cellW, rows = (after.height + cellH - 1) / cellH;
  // This must come before the comparison, which reads both images with the same width and height.
  if (before.width != after.width || before.height != after.height) return {{0, 0, cols, rows}};

  // The spans of changed cells of each row, gaps of up to kGap unchanged cells joined.
  constexpr int kGap = 2;
  std::vector<uint8_t> changed(static_cast<size_t>(cols));
  std::vector<CellBlock> blocks;
  // Kept as indexes because push_back may move the blocks.
  std::vector<size_t> open;  // blocks that reach the previous row
  for (int r = 0; r < rows; ++r) {
    std::fill(changed.begin(), changed.end(), 0);
    const int y1 = std::min(after.height, (r + 1) * cellH);
    for (int y = r * cellH; y < y1; ++y) {
      const uint8_t* a = &before.pixels[size_t(y) * after.width];
      const uint8_t* b = &after.pixels[size_t(y) * after.width];
      for (int x = 0; x < after.width; ++x)
        if (a[x] != b[x]) changed[size_t(x / cellW)] = 1;
    }
    std::vector<size_t> next;
    for (int c = 0; c < cols;) {
      if (!changed[size_t(c)]) {
        ++c;
        continue;
      }
      int end = c + 1;  // one past the last changed cell of the span
      // The reach is measured from the latest changed cell, so a span can go on growing: changes
      // at 0, 3 and 6 become one span of 7 cells, while changes at 0 and 4 stay apart.
      for (int k = end; k < cols && k <= end + kGap; ++k)
        if (changed[size_t(k)]) end = k + 1;
      // The same span on the row above grows down; any other begins a block.
      size_t found = blocks.size();
      for (size_t i : open)
        if (blocks[i].col == c && blocks[i].cols == end - c) found = i;
      if (found < blocks.size()) {
        ++blocks[found].rows;
      } else {
        blocks.push_back({c, r, end - c, 1});
        found = blocks.size() - 1;
      }
      next.push_back(found);
      c = end;
    }
    // A block that did not grow on this row is closed. The same span further down starts a new
    // block, so blocks never cover rows skipped in between.
    open = std::move(next);
  }
  constexpr size_t kMostBlocks = 8;
  if (blocks.size() > kMostBlocks) {
    // Right and bottom edges are tracked instead of sizes, because col and row may still move:
    // blocks at columns 0-1 and 5 give col 0, right 6, hence 6 columns.
    CellBlock all = blocks.front();
    int right = all.col + all.cols, bottom = all.row + all.rows;
    for (const CellBlock& b : blocks) {
      all.col = std::min(all.col, b.col);
      all.row = std::min(all.row, b.row);
      right = std::max(right, b.col + b.cols);
      bottom = std::max(bottom, b.row + b.rows);
    }
    all.cols = right - all.col;
    all.rows = bottom - all.row;
    return {all};
  }
  return blocks;
}

namespace {

// A PNG as kitty graphics commands: `control` (the keys of the first chunk) and the base64 of
// the PNG in chunks of 4096 characters.
std::string KittyChunks(const std::string& png, const std::string& control) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string b64;
  b64.reserve((png.size() + 2) / 3 * 4);
  for (size_t i = 0; i < png.size(); i += 3) {
    const size_t n = std::min<size_t>(3, png.size() - i);
    // The cast to uint8_t keeps bytes above 127 from being sign-extended into the other bits.
    // Missing bytes stay zero and become '=': a lone 0x89 gives "iQ==".
    uint32_t v = uint32_t(uint8_t(png[i])) << 16;
    if (n > 1) v |= uint32_t(uint8_t(png[i + 1])) << 8;
    if (n > 2) v |= uint8_t(png[i + 2]);
    b64 += kAlphabet[v >> 18 & 63];
    b64 += kAlphabet[v >> 12 & 63];
    b64 += n > 1 ? kAlphabet[v >> 6 & 63] : '=';
    b64 += n > 2 ? kAlphabet[v & 63] : '=';
  }

  constexpr size_t kChunk = 4096;
  std::string out;
  for (size_t at = 0; at < b64.size(); at += kChunk) {
    // False for the last chunk, even when it is exactly full, so no empty chunk follows: 5000
    // characters go as 4096 with m=1 and 904 with m=0. The control keys belong to the first chunk
    // only.
    const bool more = at + kChunk < b64.size();
    out += "\x1b_G";
    if (at == 0) out += control + ",";
    out += more ? "m=1" : "m=0";
    out += ",q=2;";
    out.append(b64, at, kChunk);
    out += "\x1b\\";
  }
  return out;
}

}  // namespace

std::string EncodeKitty(const Raster& raster, int cols, int rows) {
  if (cols < 1 || rows < 1) return {};
  const std::string png = EncodePng(raster);
  // A failed PNG encoding gives an empty string too, with no reason passed on.
  if (png.empty()) return {};
  return KittyChunks(
      png, "a=T,f=100,t=d,c=" + std::to_string(cols) + ",r=" + std::to_string(rows) + ",C=1");
}

// Unlike ScaleForSixel this keeps neither the screen's proportions nor a size limit; the caller's
// size is used as it is.
ScaledImage ScaleToSize(const Raster& raster, int width, int height) {
  ScaledImage img;
  if (width < 1 || height < 1) return img;
  img.width = width;
  img.height = height;
  img.pixels = Scale(raster, width, height);
  return img;
}

std::string EncodeKittyPart(const ScaledImage& img, int x0, int y0, int pw, int ph, int cols,
                            int rows, unsigned id, int z) {
  if (cols < 1 || rows < 1) return {};
  const int left = std::clamp(x0, 0, img.width), top = std::clamp(y0, 0, img.height);
  const int right = std::clamp(int64_t(x0) + pw, int64_t(left), int64_t(img.width));
  const int bottom = std::clamp(int64_t(y0) + ph, int64_t(top), int64_t(img.height));
  if (right <= left || bottom <= top) return {};
  // The encoder gets the part's first pixel and the full image width as stride, so nothing is
  // copied. The check for an empty part above has to come first, since an empty image has no pixel
  // to point at.
  const std::string png = EncodePngIndexed(&img.pixels[size_t(top) * img.width + left],
                                           right - left, bottom - top, img.width);
  if (png.empty()) return {};
  return KittyChunks(png, "a=T,f=100,t=d,c=" + std::to_string(cols) + ",r=" + std::to_string(rows) +
                              ",C=1,i=" + std::to_string(id) + ",z=" + std::to_string(z));
}

std::string KittyDelete(unsigned id) {
  return "\x1b_Ga=d,d=I,i=" + std::to_string(id) + ",q=2\x1b\\";
}

std::vector<BrailleCell> RenderBraille(const Raster& raster, int cols, int rows) {
  constexpr int kMaxCells = 2048;
  if (cols < 1 || rows < 1 || cols > kMaxCells || rows > kMaxCells) return {};
  const auto& src = raster.Pixels();
  const auto xs = Spans(2 * cols, kW), ys = Spans(4 * rows, kH);
  // Dot (column dx, row dy) of a cell: the braille block numbers dots 1-2-3-7 down the left
  // column and 4-5-6-8 down the right.
  static constexpr uint8_t kDotBit[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};

  // The labels. Each line of a text (a Text call split at CR and LF) goes to the cell under its
  // first character's cell, scaled; its characters follow one cell apart. The pixels their
  // glyphs lit on the screen (those still in the text's colour) are left out of the dots, or
  // every label would come out twice.
  struct Line {
    int row, col;
    uint8_t colour;
    std::string chars;
  };
  std::vector<Line> lines;
  // The added 1 keeps 0 free to mean that no text was drawn there.
  std::vector<uint8_t> glyphPixel(src.size(), 0);  // 1 + the colour of the text drawn there
  const GlyphTable& font = GraphFont();
  for (const Raster::TextRun& run : raster.Texts()) {
    int64_t row = run.row, col = run.col;
    Line line{int(row), int(col), run.colour, {}};
    auto flush = [&] {
      if (!line.chars.empty()) lines.push_back(line);
      line.chars.clear();
    };
    for (const char ch : run.text) {
      if (ch == '\r' || ch == '\n') {
        flush();
        // CR and LF act separately: CR returns to column 1 of the same row, LF goes down and keeps
        // the column. After "AB" a lone LF continues two columns to the right of where the line
        // began.
        if (ch == '\r') col = 1;
        if (ch == '\n') row = std::min<int64_t>(row + 1, Raster::kTextRows + 1);
        line.row = int(row);
        line.col = int(col);
        continue;
      }
      // Characters off the screen are kept as well, because each one's cell is counted from the
      // start of its line; only the glyph marks need a place on the screen.
      line.chars += ch;
      if (row >= 1 && row <= Raster::kTextRows && col >= 1 && col <= Raster::kTextCols) {
        const auto& glyph = font[uint8_t(ch)];
        for (int y = 0; y < Raster::kCharHeight; ++y)
          for (int x = 0; x < Raster::kCharWidth; ++x)
            if (glyph[y] & (0x80u >> x))
              glyphPixel[size_t((row - 1) * Raster::kCharHeight + y) * kW +
                         size_t((col - 1) * Raster::kCharWidth + x)] = uint8_t(run.colour + 1);
      }
      col = std::min<int64_t>(col + 1, Raster::kTextCols + 1);
    }
    flush();
  }

  // The grid colour; 0 (black) and anything unnamed count as none.
  const int grid = raster.GridColour() >= 1 && raster.GridColour() <= 15 ? raster.GridColour() : 0;
  constexpr uint8_t kDimGrid = 8;  // dark grey
  std::vector<BrailleCell> cells(size_t(cols) * rows);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      std::array<int, 16> counts{};
      uint8_t dots = 0;
      for (int dy = 0; dy < 4; ++dy) {
        const auto [y0, y1] = ys[4 * r + dy];
        for (int dx = 0; dx < 2; ++dx) {
          const auto [x0, x1] = xs[2 * c + dx];
          int lit = 0;
          for (int y = y0; y < y1; ++y) {
            const uint8_t* row = &src[size_t(y) * kW];
            const uint8_t* skip = &glyphPixel[size_t(y) * kW];
            for (int x = x0; x < x1; ++x) {
              // A glyph pixel counts as black only while it still has the text's colour. Where
              // something was later drawn over a label of colour 14 in colour 12, the mark is 15
              // but the pixel gives 13, so it still lights the dot.
              const uint8_t v = skip[x] == (row[x] & 15) + 1 ? 0 : row[x] & 15;
              ++counts[v];
              lit |= v;
            }
          }
          if (lit) dots |= kDotBit[dy][dx];
        }
      }
      uint8_t colour = 0;
      if (dots) {
        if (grid > 0) {
          // Anything drawn over the grid wins the cell; the grid alone is dimmed.
          const int gridCount = counts[grid];
          // Setting the grid's count to zero lets a single pixel of another colour win over any
          // number of grid pixels.
          counts[grid] = 0;
          colour = CommonestColour(counts);
          if (colour == 0 && gridCount > 0) colour = kDimGrid;
        } else {
          colour = CommonestColour(counts);
        }
      }
      cells[size_t(r) * cols + c] =
          dots ? BrailleCell{0x2800u + dots, colour} : BrailleCell{U' ', 0};
    }
  }

  std::vector<bool> taken(cells.size(), false);
  for (const Line& line : lines) {
    if (line.row < 1 || line.row > Raster::kTextRows) continue;
    // The middle of the text row, not its top, decides the cell row. Columns scale from the left
    // edge: with half as many cells as text columns, column 21 starts at cell 10.
    const int64_t y = int64_t(line.row - 1) * Raster::kCharHeight + Raster::kCharHeight / 2;
    const int r0 = int(y * rows / kH);
    const int64_t firstCol = (int64_t(line.col) - 1) * cols / Raster::kTextCols;
    // The cell of character i on cell row r, or -1 for a blank or a character outside the cells.
    // Blanks therefore neither erase dots nor collide with other labels.
    auto cellOf = [&](int r, size_t i) -> int64_t {
      const int64_t c = firstCol + int64_t(i);
      if (r >= rows || c < 0 || c >= cols || line.chars[i] == ' ') return -1;
      return int64_t(r) * cols + c;
    };
    int shift = 0;
    // Tries the line's own row, then the two below, and takes the first where no character hits a
    // taken cell. If none is clear, shift stays 0 and the line overwrites the earlier label.
    for (int d = 0; d <= 2; ++d) {
      bool clear = r0 + d < rows;
      for (size_t i = 0; clear && i < line.chars.size(); ++i) {
        const int64_t at = cellOf(r0 + d, i);
        if (at >= 0 && taken[size_t(at)]) clear = false;
      }
      if (clear) {
        shift = d;
        break;
      }
    }
    for (size_t i = 0; i < line.chars.size(); ++i) {
      const int64_t at = cellOf(r0 + shift, i);
      if (at < 0) continue;
      cells[size_t(at)] = {Cp437ToUnicode(uint8_t(line.chars[i])), line.colour};
      taken[size_t(at)] = true;
    }
  }
  return cells;
}

}  // namespace woof
