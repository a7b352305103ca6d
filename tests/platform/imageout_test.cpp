// The terminal encodings of the graphics screen, each read back by an independent decoder here:
// sixel streams decoded pixel by pixel, kitty chunks joined, base64-decoded and read by libpng,
// braille cells checked dot by dot and for the labels written over them.
#include "platform/imageout.h"

#include <gtest/gtest.h>
#include <png.h>

#include <climits>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace woof {
namespace {

// A graph-like screen: frame, dotted grid, a curve in each bright colour, labels, and a block of
// every colour so that all 16 registers are used.
Raster Sample() {
  Raster r;
  r.Rect(59, 40, 629, 424, false, 7);
  r.SetLinePattern(0xAAAA);
  for (int y = 88; y < 424; y += 48) r.HLine(59, y, 629, 7);
  r.SetLinePattern(0xFFFF);
  for (int c = 0; c < 4; ++c)
    for (int k = 0; k < 64; ++k)
      r.Line(59 + 570 * k / 64, 100 + 40 * c + (k * 7 % 23), 59 + 570 * (k + 1) / 64,
             100 + 40 * c + ((k + 1) * 7 % 23), uint8_t(11 + c));
  for (int n = 0; n < 16; ++n) r.Rect(100 + 20 * n, 440, 113 + 20 * n, 470, true, uint8_t(n));
  r.SetTextColour(7);
  r.SetTextPosition(1, 34);
  r.Text("Relative Response");
  r.SetTextPosition(27, 3);
  r.Text(" -18");
  return r;
}

// ---- Sixel ---------------------------------------------------------------------------------

struct SixelImage {
  int width = 0, height = 0;
  std::vector<int> pixels;                // colour register, -1 where nothing was painted
  std::map<int, std::array<int, 3>> rgb;  // register -> percentages
  std::string error;
  int At(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

// Reads the stream the way a terminal does: raster attributes, colour definitions and
// selections, sixel characters, repeats, carriage return ($) and next band (-).
SixelImage DecodeSixel(const std::string& s) {
  SixelImage img;
  if (s.rfind("\x1bP", 0) != 0) return img.error = "no DCS", img;
  size_t i = s.find('q');
  if (i == std::string::npos) return img.error = "no q", img;
  ++i;
  auto number = [&]() {
    int v = 0;
    while (i < s.size() && isdigit(static_cast<unsigned char>(s[i]))) v = v * 10 + (s[i++] - '0');
    return v;
  };
  int colour = 0, x = 0, band = 0;
  auto paint = [&](int bits, int count) {
    for (int n = 0; n < count; ++n, ++x) {
      for (int k = 0; k < 6; ++k) {
        const int y = band * 6 + k;
        if ((bits >> k & 1) && x < img.width && y < img.height) {
          img.pixels[size_t(y) * img.width + x] = colour;
        }
      }
    }
  };
  while (i < s.size()) {
    const char c = s[i];
    if (c == '\x1b') {
      if (s.compare(i, 2, "\x1b\\") != 0 || i + 2 != s.size()) img.error = "stray ESC";
      return img;
    }
    if (c == '"') {
      ++i;
      number();
      ++i;
      number();
      ++i;
      img.width = number();
      ++i;
      img.height = number();
      img.pixels.assign(size_t(img.width) * img.height, -1);
    } else if (c == '#') {
      ++i;
      colour = number();
      if (i < s.size() && s[i] == ';') {
        ++i;
        if (number() != 2) img.error = "colour space is not RGB";
        std::array<int, 3> v{};
        for (int& p : v) {
          ++i;
          p = number();
        }
        img.rgb[colour] = v;
      }
    } else if (c == '!') {
      ++i;
      const int count = number();
      paint(s[i++] - 63, count);
    } else if (c == '$') {
      x = 0;
      ++i;
    } else if (c == '-') {
      x = 0;
      ++band;
      ++i;
    } else if (c >= 63 && c <= 126) {
      paint(c - 63, 1);
      ++i;
    } else {
      img.error = std::string("unexpected byte ") + std::to_string(int(uint8_t(c)));
      return img;
    }
  }
  img.error = "no ST";
  return img;
}

TEST(Sixel, StreamFramingAndPalette) {
  const std::string s = EncodeSixel(Sample(), 640, 480);
  ASSERT_GE(s.size(), 4u);
  EXPECT_EQ(s.substr(0, 2), "\x1bP");
  EXPECT_EQ(s.substr(s.size() - 2), "\x1b\\");
  EXPECT_EQ(s.find('\x1b', 1), s.size() - 2) << "an escape inside the image data";
  const SixelImage img = DecodeSixel(s);
  ASSERT_EQ(img.error, "");
  ASSERT_EQ(img.rgb.size(), 16u);
  for (const auto& [n, pct] : img.rgb) {
    const Rgb c = PaletteColour(uint8_t(n));
    EXPECT_NEAR(pct[0], c.r * 100.0 / 255, 0.5) << n;
    EXPECT_NEAR(pct[1], c.g * 100.0 / 255, 0.5) << n;
    EXPECT_NEAR(pct[2], c.b * 100.0 / 255, 0.5) << n;
  }
}

// At the screen's own size and at whole multiples the decoded image is the raster, pixel for
// pixel; other targets give the largest 4:3 image that fits.
TEST(Sixel, DecodesToTheRaster) {
  const Raster r = Sample();
  struct Case {
    int targetW, targetH, w, h, factor;
  };
  const Case cases[] = {
      {640, 480, 640, 480, 1},
      {1280, 960, 1280, 960, 2},
      {2000, 960, 1280, 960, 2},    // height decides
      {1920, 5000, 1920, 1440, 3},  // width decides
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.targetW << "x" << c.targetH);
    EXPECT_EQ(SixelImageSize(c.targetW, c.targetH), std::make_pair(c.w, c.h));
    const SixelImage img = DecodeSixel(EncodeSixel(r, c.targetW, c.targetH));
    ASSERT_EQ(img.error, "");
    ASSERT_EQ(img.width, c.w);
    ASSERT_EQ(img.height, c.h);
    int wrong = 0;
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x)
        if (img.At(x, y) != r.At(x / c.factor, y / c.factor) && ++wrong <= 5)
          ADD_FAILURE() << "pixel " << x << "," << y << ": " << img.At(x, y);
    EXPECT_EQ(wrong, 0);
  }
}

// Scaled down, thin lines and single pixels still show in the image pixel covering them.
TEST(Sixel, ScalingDownKeepsThinLines) {
  Raster r;
  r.HLine(0, 101, 639, 12);
  r.Line(333, 0, 333, 479, 11);
  r.Pixel(501, 377, 14);
  struct Case {
    int targetW, targetH;
  };
  for (const Case& c : {Case{320, 240}, Case{200, 150}, Case{1000, 100}, Case{500, 375}}) {
    SCOPED_TRACE(testing::Message() << c.targetW << "x" << c.targetH);
    const auto [w, h] = SixelImageSize(c.targetW, c.targetH);
    const SixelImage img = DecodeSixel(EncodeSixel(r, c.targetW, c.targetH));
    ASSERT_EQ(img.error, "");
    ASSERT_EQ(img.width, w);
    ASSERT_EQ(img.height, h);
    EXPECT_LE(w, c.targetW);
    EXPECT_LE(h, c.targetH);
    // Each mark is in exactly one image row (column, pixel), the one over its screen position.
    std::vector<int> rows12, cols11;
    std::vector<std::pair<int, int>> at14;
    for (int y = 0; y < h; ++y)
      if (img.At(w / 7, y) == 12) rows12.push_back(y);
    for (int x = 0; x < w; ++x)
      if (img.At(x, h / 7) == 11) cols11.push_back(x);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (img.At(x, y) == 14) at14.emplace_back(x, y);
    ASSERT_EQ(rows12.size(), 1u);
    ASSERT_EQ(cols11.size(), 1u);
    ASSERT_EQ(at14.size(), 1u);
    EXPECT_NEAR(rows12[0], 101.0 * h / 480, 1.0);
    EXPECT_NEAR(cols11[0], 333.0 * w / 640, 1.0);
    EXPECT_NEAR(at14[0].first, 501.0 * w / 640, 1.0);
    EXPECT_NEAR(at14[0].second, 377.0 * h / 480, 1.0);
    EXPECT_EQ(img.At(w / 7, h - 1), 0);
    for (int p : img.pixels) ASSERT_GE(p, 0) << "a pixel left unpainted";
  }
}

TEST(Sixel, RunsAreCompressed) {
  Raster r;
  r.Clear(9);
  const std::string s = EncodeSixel(r, 640, 480);
  EXPECT_NE(s.find("!640~"), std::string::npos);
  EXPECT_LT(s.size(), 1500u);
  const SixelImage img = DecodeSixel(s);
  ASSERT_EQ(img.error, "");
  for (int p : img.pixels) ASSERT_EQ(p, 9);
}

TEST(Sixel, UnusableTargetsGiveNothing) {
  const Raster r = Sample();
  for (auto [w, h] : {std::pair{0, 480}, {640, 0}, {-5, -5}, {1, 1}, {INT_MIN, INT_MAX}}) {
    EXPECT_EQ(SixelImageSize(w, h), std::make_pair(0, 0)) << w << "x" << h;
    EXPECT_EQ(EncodeSixel(r, w, h), "") << w << "x" << h;
  }
  // A huge target is held to four times the screen.
  EXPECT_EQ(SixelImageSize(INT_MAX, INT_MAX), std::make_pair(2560, 1920));
  EXPECT_EQ(SixelImageSize(2, 2), std::make_pair(2, 1));
}

// A value cursor's step: the cursor line moves one column on, and the value line above the
// graph changes its figures.
Raster WithCursor(int x, const std::string& value) {
  Raster r = Sample();
  r.Line(x, 40, x, 424, 15);
  r.SetTextColour(15);
  r.SetTextPosition(2, 20);
  r.Text(value);
  return r;
}

// The parts sent for a step, painted by a terminal over the image on the screen, give the new
// image pixel for pixel, in a few small blocks.
TEST(SixelUpdate, ThePartsOverTheOldImageGiveTheNewOne) {
  struct Case {
    int targetW, targetH, cellW, cellH;
  };
  for (const Case& c : {Case{640, 480, 8, 16}, Case{1280, 960, 10, 20}, Case{900, 700, 9, 18}}) {
    SCOPED_TRACE(testing::Message() << c.targetW << "x" << c.targetH);
    const ScaledImage before =
        ScaleForSixel(WithCursor(300, "45.1 Hz  -2.3 dB"), c.targetW, c.targetH);
    const ScaledImage after =
        ScaleForSixel(WithCursor(309, "46.0 Hz  -2.1 dB"), c.targetW, c.targetH);
    SixelImage screen = DecodeSixel(EncodeSixelPart(before, 0, 0, before.width, before.height));
    ASSERT_EQ(screen.error, "");
    const std::vector<CellBlock> blocks = ChangedBlocks(before, after, c.cellW, c.cellH);
    ASSERT_FALSE(blocks.empty());
    EXPECT_LE(blocks.size(), 3u) << "the cursor line and the value line";
    size_t bytes = 0;
    for (const CellBlock& b : blocks) {
      const std::string part = EncodeSixelPart(after, b.col * c.cellW, b.row * c.cellH,
                                               b.cols * c.cellW, b.rows * c.cellH);
      bytes += part.size();
      const SixelImage img = DecodeSixel(part);
      ASSERT_EQ(img.error, "");
      for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
          if (img.At(x, y) >= 0)
            screen.pixels[size_t(b.row * c.cellH + y) * screen.width + b.col * c.cellW + x] =
                img.At(x, y);
    }
    const SixelImage whole = DecodeSixel(EncodeSixelPart(after, 0, 0, after.width, after.height));
    EXPECT_TRUE(screen.pixels == whole.pixels) << "the picture differs from a full redraw";
    EXPECT_LT(bytes, whole.pixels.size() / 40) << "not much smaller than the whole image";
  }
}

TEST(SixelUpdate, BlocksOfChangedCells) {
  auto image = [](int w, int h) { return ScaledImage{w, h, std::vector<uint8_t>(size_t(w) * h)}; };
  const ScaledImage blank = image(80, 64);
  auto with = [&](std::initializer_list<std::pair<int, int>> pixels) {
    ScaledImage i = blank;
    for (auto [x, y] : pixels) i.pixels[size_t(y) * i.width + x] = 9;
    return i;
  };
  struct Case {
    const char* what;
    ScaledImage after;
    std::vector<CellBlock> blocks;
  };
  const Case cases[] = {
      {"nothing changed", blank, {}},
      {"one pixel", with({{17, 33}}), {{2, 2, 1, 1}}},
      {"two cells with a gap of two", with({{1, 1}, {25, 1}}), {{0, 0, 4, 1}}},
      {"two cells further apart", with({{1, 1}, {33, 1}}), {{0, 0, 1, 1}, {4, 0, 1, 1}}},
      {"a column of cells", with({{41, 0}, {41, 20}, {41, 40}, {41, 63}}), {{5, 0, 1, 4}}},
      {"a size of its own", image(40, 64), {{0, 0, 5, 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<CellBlock> got = ChangedBlocks(blank, c.after, 8, 16);
    ASSERT_EQ(got.size(), c.blocks.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(got[i] == c.blocks[i]) << i;
  }
  // Scattered changes become the one block that holds them.
  const ScaledImage wide = image(128, 64);
  ScaledImage many = wide;
  for (int k = 0; k < 4; ++k)
    for (int j = 0; j < 3; ++j) many.pixels[size_t(k * 16) * 128 + j * 40 + k * 8] = 3;
  const std::vector<CellBlock> got = ChangedBlocks(wide, many, 8, 16);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(got[0] == (CellBlock{0, 0, 14, 4}));
}

// ---- Kitty ---------------------------------------------------------------------------------

std::string Base64Decode(const std::string& in, bool* ok) {
  auto value = [](char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  *ok = in.size() % 4 == 0;
  std::string out;
  for (size_t i = 0; *ok && i < in.size(); i += 4) {
    int v[4];
    for (int k = 0; k < 4; ++k) v[k] = in[i + k] == '=' ? 0 : value(in[i + k]);
    if (v[0] < 0 || v[1] < 0 || v[2] < 0 || v[3] < 0) *ok = false;
    const uint32_t n = uint32_t(v[0]) << 18 | uint32_t(v[1]) << 12 | uint32_t(v[2]) << 6 | v[3];
    out += char(n >> 16);
    if (in[i + 2] != '=') out += char(n >> 8 & 0xFF);
    if (in[i + 3] != '=') out += char(n & 0xFF);
  }
  return out;
}

struct KittyChunk {
  std::map<std::string, std::string> keys;
  std::string payload;
};

std::vector<KittyChunk> SplitKitty(const std::string& s, std::string* error) {
  std::vector<KittyChunk> chunks;
  size_t at = 0;
  while (at < s.size()) {
    if (s.compare(at, 3, "\x1b_G") != 0) {
      *error = "chunk does not start with APC G at " + std::to_string(at);
      return chunks;
    }
    const size_t end = s.find("\x1b\\", at);
    const size_t semi = s.find(';', at);
    if (end == std::string::npos || semi == std::string::npos || semi > end) {
      *error = "chunk without ; or ST";
      return chunks;
    }
    KittyChunk c;
    const std::string control = s.substr(at + 3, semi - at - 3);
    size_t k = 0;
    while (k < control.size()) {
      size_t comma = control.find(',', k);
      if (comma == std::string::npos) comma = control.size();
      const std::string kv = control.substr(k, comma - k);
      const size_t eq = kv.find('=');
      c.keys[kv.substr(0, eq)] = eq == std::string::npos ? "" : kv.substr(eq + 1);
      k = comma + 1;
    }
    c.payload = s.substr(semi + 1, end - semi - 1);
    chunks.push_back(c);
    at = end + 2;
  }
  return chunks;
}

TEST(Kitty, ChunksDecodeBackToThePixels) {
  Raster noisy;  // random colours: a PNG far larger than one chunk
  std::mt19937 gen(7);
  for (int y = 0; y < 480; y += 2)
    for (int x = 0; x < 640; x += 2) noisy.Rect(x, y, x + 1, y + 1, true, uint8_t(gen() % 16));
  const Raster cases[] = {Raster{}, Sample(), noisy};
  for (const Raster& r : cases) {
    const std::string s = EncodeKitty(r, 80, 25);
    std::string error;
    const auto chunks = SplitKitty(s, &error);
    ASSERT_EQ(error, "");
    ASSERT_FALSE(chunks.empty());
    EXPECT_EQ(chunks[0].keys.at("a"), "T");
    EXPECT_EQ(chunks[0].keys.at("f"), "100");
    EXPECT_EQ(chunks[0].keys.at("c"), "80");
    EXPECT_EQ(chunks[0].keys.at("r"), "25");
    std::string b64;
    for (size_t i = 0; i < chunks.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "chunk " << i << " of " << chunks.size());
      const bool last = i + 1 == chunks.size();
      EXPECT_EQ(chunks[i].keys.at("m"), last ? "0" : "1");
      EXPECT_EQ(chunks[i].keys.at("q"), "2");
      if (i > 0) {
        EXPECT_EQ(chunks[i].keys.size(), 2u) << "later chunks carry only m and q";
      }
      if (last) {
        EXPECT_LE(chunks[i].payload.size(), 4096u);
        EXPECT_GT(chunks[i].payload.size(), 0u);
      } else {
        EXPECT_EQ(chunks[i].payload.size(), 4096u);
      }
      b64 += chunks[i].payload;
    }
    bool ok = false;
    const std::string png = Base64Decode(b64, &ok);
    ASSERT_TRUE(ok) << "not base64";

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size())) << image.message;
    ASSERT_EQ(image.width, 640u);
    ASSERT_EQ(image.height, 480u);
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) << image.message;
    int wrong = 0;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) {
        const Rgb want = PaletteColour(r.At(x, y));
        const png_byte* got = &rgb[(size_t(y) * 640 + x) * 3];
        if ((got[0] != want.r || got[1] != want.g || got[2] != want.b) && ++wrong <= 5)
          ADD_FAILURE() << "pixel " << x << "," << y;
      }
    EXPECT_EQ(wrong, 0);
  }
  std::string error;
  EXPECT_GT(SplitKitty(EncodeKitty(noisy, 80, 25), &error).size(), 10u);
}

// The pixels of a kitty image command: the PNG of its chunks read by libpng, as palette colours
// (an image of 16 colours comes back exactly), with its keys.
struct KittyImage {
  std::map<std::string, std::string> keys;
  int width = 0, height = 0;
  std::vector<Rgb> pixels;
};
KittyImage DecodeKitty(const std::string& s) {
  KittyImage img;
  std::string error, b64;
  const auto chunks = SplitKitty(s, &error);
  EXPECT_EQ(error, "");
  if (chunks.empty()) return img;
  img.keys = chunks[0].keys;
  for (const KittyChunk& c : chunks) b64 += c.payload;
  bool ok = false;
  const std::string png = Base64Decode(b64, &ok);
  EXPECT_TRUE(ok);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return img;
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return img;
  img.width = int(image.width), img.height = int(image.height);
  for (size_t i = 0; i + 2 < rgb.size(); i += 3)
    img.pixels.push_back({rgb[i], rgb[i + 1], rgb[i + 2]});
  return img;
}

// The image a step sends over the first one, at its cells and above it, shows the new screen
// pixel for pixel: each part is an image of its block's pixels shown over its block's cells.
TEST(KittyUpdate, ThePartsOverTheFirstImageGiveTheNewOne) {
  constexpr int kCellW = 9, kCellH = 18, kCols = 53, kRows = 25;
  const ScaledImage first =
      ScaleToSize(WithCursor(300, "45.1 Hz  -2.3 dB"), kCols * kCellW, kRows * kCellH);
  const ScaledImage next =
      ScaleToSize(WithCursor(341, "49.0 Hz  -1.1 dB"), kCols * kCellW, kRows * kCellH);
  KittyImage screen =
      DecodeKitty(EncodeKittyPart(first, 0, 0, first.width, first.height, kCols, kRows, 1, 0));
  ASSERT_EQ(screen.width, first.width);
  ASSERT_EQ(screen.height, first.height);
  EXPECT_EQ(screen.keys.at("i"), "1");
  EXPECT_EQ(screen.keys.at("c"), std::to_string(kCols));
  const std::vector<CellBlock> blocks = ChangedBlocks(first, next, kCellW, kCellH);
  ASSERT_FALSE(blocks.empty());
  size_t bytes = 0;
  for (const CellBlock& b : blocks) {
    const std::string s = EncodeKittyPart(next, b.col * kCellW, b.row * kCellH, b.cols * kCellW,
                                          b.rows * kCellH, b.cols, b.rows, 7, 1);
    bytes += s.size();
    const KittyImage part = DecodeKitty(s);
    EXPECT_EQ(part.keys.at("z"), "1");
    EXPECT_EQ(part.keys.at("c"), std::to_string(b.cols));
    EXPECT_EQ(part.keys.at("r"), std::to_string(b.rows));
    // Shown over its cells without scaling: its size is theirs, cut at the image's edge.
    ASSERT_EQ(part.width, std::min(b.cols * kCellW, first.width - b.col * kCellW));
    ASSERT_EQ(part.height, std::min(b.rows * kCellH, first.height - b.row * kCellH));
    for (int y = 0; y < part.height; ++y)
      for (int x = 0; x < part.width; ++x)
        screen.pixels[size_t(b.row * kCellH + y) * screen.width + b.col * kCellW + x] =
            part.pixels[size_t(y) * part.width + x];
  }
  int wrong = 0;
  for (int y = 0; y < next.height; ++y)
    for (int x = 0; x < next.width; ++x) {
      const Rgb want = PaletteColour(next.pixels[size_t(y) * next.width + x]);
      const Rgb got = screen.pixels[size_t(y) * screen.width + x];
      if ((got.r != want.r || got.g != want.g || got.b != want.b) && ++wrong <= 3)
        ADD_FAILURE() << "pixel " << x << "," << y;
    }
  EXPECT_EQ(wrong, 0);
  EXPECT_LT(bytes, 4000u);
  EXPECT_EQ(KittyDelete(7), "\x1b_Ga=d,d=I,i=7,q=2\x1b\\");
}

TEST(Kitty, NoCellsGiveNothing) {
  const Raster r = Sample();
  for (auto [c, rw] : {std::pair{0, 25}, {80, 0}, {-1, -1}, {INT_MIN, 3}})
    EXPECT_EQ(EncodeKitty(r, c, rw), "") << c << "x" << rw;
}

// ---- Braille -------------------------------------------------------------------------------

constexpr uint32_t kBlank = U' ';

std::vector<std::pair<int, uint32_t>> NonBlank(const std::vector<BrailleCell>& cells) {
  std::vector<std::pair<int, uint32_t>> out;
  for (size_t i = 0; i < cells.size(); ++i)
    if (cells[i].codepoint != kBlank) out.emplace_back(int(i), cells[i].codepoint);
  return out;
}

// On 80 x 30 cells each cell is 8 x 16 pixels and each dot 4 x 4. The expected dot is worked out
// by hand from the braille numbering (dots 1, 2, 3, 7 down the left, 4, 5, 6, 8 down the right).
TEST(Braille, OneLitPixelLightsOneDot) {
  struct Case {
    int x, y, cols, rows;
    int cellRow, cellCol;
    uint32_t codepoint;
  };
  const Case cases[] = {
      {0, 0, 80, 30, 0, 0, 0x2801},      {639, 479, 80, 30, 29, 79, 0x2880},
      {5, 13, 80, 30, 0, 0, 0x2880},     {2, 9, 80, 30, 0, 0, 0x2804},
      {14, 6, 80, 30, 0, 1, 0x2810},     {321, 243, 80, 30, 15, 40, 0x2801},
      {7, 4, 80, 30, 0, 0, 0x2810},      {0, 479, 40, 15, 14, 0, 0x2840},
      {639, 0, 160, 60, 0, 159, 0x2808}, {1, 1, 320, 120, 0, 0, 0x2810},
      {100, 200, 1, 1, 0, 0, 0x2802},    {320, 240, 320, 120, 60, 160, 0x2801},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " on " << c.cols << "x" << c.rows);
    Raster r;
    r.Pixel(c.x, c.y, 13);
    const auto cells = RenderBraille(r, c.cols, c.rows);
    ASSERT_EQ(cells.size(), size_t(c.cols) * c.rows);
    const auto lit = NonBlank(cells);
    ASSERT_EQ(lit.size(), 1u);
    EXPECT_EQ(lit[0].first, c.cellRow * c.cols + c.cellCol);
    EXPECT_EQ(lit[0].second, c.codepoint);
    EXPECT_EQ(__builtin_popcount(lit[0].second - 0x2800), 1);
    EXPECT_EQ(cells[size_t(lit[0].first)].fore, 13);
  }
}

TEST(Braille, TheGridIsDimAndACurveWinsACellItShares) {
  Raster r;
  r.SetGridColour(7);
  r.Rect(0, 0, 7, 15, true, 7);    // cell 0: the grid alone
  r.Rect(8, 0, 15, 15, true, 7);   // cell 1: 128 pixels of grid ...
  r.Pixel(9, 3, 12);               // ... and one of a curve
  r.Rect(16, 0, 23, 15, true, 3);  // cell 2: another colour alone
  const auto cells = RenderBraille(r, 80, 30);
  EXPECT_EQ(cells[0].codepoint, 0x28FFu);
  EXPECT_EQ(cells[0].fore, 8);  // dark grey
  EXPECT_EQ(cells[1].codepoint, 0x28FFu);
  EXPECT_EQ(cells[1].fore, 12);
  EXPECT_EQ(cells[2].fore, 3);
  // Without a grid colour the commonest colour wins, as ever.
  r.SetGridColour(-1);
  EXPECT_EQ(RenderBraille(r, 80, 30)[1].fore, 7);
}

TEST(Braille, CellsTakeTheirCommonestColour) {
  Raster r;
  r.Rect(0, 0, 2, 0, true, 12);    // three pixels of 12
  r.Rect(4, 8, 5, 8, true, 11);    // two of 11, in another dot
  r.Rect(8, 0, 9, 15, true, 10);   // the next cell: 32 of 10 ...
  r.Rect(10, 0, 15, 15, true, 9);  // ... and 96 of 9
  auto cells = RenderBraille(r, 80, 30);
  EXPECT_EQ(cells[0].fore, 12);
  EXPECT_EQ(cells[0].codepoint, 0x2800u | 0x01 | 0x20);
  EXPECT_EQ(cells[1].fore, 9);
  EXPECT_EQ(cells[1].codepoint, 0x28FFu);
  EXPECT_EQ(cells[2].codepoint, kBlank);
  EXPECT_EQ(cells[2].fore, 0);

  r.Clear(9);
  for (const BrailleCell& c : RenderBraille(r, 37, 11)) {
    ASSERT_EQ(c.codepoint, 0x28FFu);
    ASSERT_EQ(c.fore, 9);
  }
}

std::string Row(const std::vector<BrailleCell>& cells, int cols, int row) {
  std::string s;
  for (int c = 0; c < cols; ++c) {
    const uint32_t cp = cells[size_t(row) * cols + c].codepoint;
    s += cp < 0x80 ? char(cp) : cp >= 0x2800 && cp < 0x2900 ? '#' : '?';
  }
  return s;
}

TEST(Braille, TextsAreWrittenOverTheDots) {
  Raster r;
  r.Rect(0, 16, 639, 31, true, 2);  // text row 2 is all lit
  r.SetTextColour(11);
  r.SetTextPosition(2, 12);
  r.Text("A B");
  r.SetTextColour(14);
  r.SetTextPosition(5, 10);
  r.Text("x\r\ny");
  r.SetTextPosition(7, 1);
  r.Text("\xB3\xC4");

  auto cells = RenderBraille(r, 80, 30);
  const std::string row1 = Row(cells, 80, 1);
  EXPECT_EQ(row1.substr(11, 4), "A#B#") << "the blank keeps the dots below it";
  EXPECT_EQ(cells[80 + 11].fore, 11);
  EXPECT_EQ(cells[80 + 12].fore, 2);
  EXPECT_EQ(cells[4 * 80 + 9].codepoint, uint32_t('x'));
  EXPECT_EQ(cells[4 * 80 + 9].fore, 14);
  EXPECT_EQ(cells[5 * 80 + 0].codepoint, uint32_t('y'));
  EXPECT_EQ(cells[6 * 80 + 0].codepoint, 0x2502u);  // CP437 box drawing
  EXPECT_EQ(cells[6 * 80 + 1].codepoint, 0x2500u);

  // Half the columns: a text starts at its scaled column and keeps one cell per character.
  cells = RenderBraille(r, 40, 15);
  EXPECT_EQ(Row(cells, 40, 0).substr(5, 4), "A#B#");
}

// The glyph pixels of the labels give no dots of their own at any size: a screen of nothing but
// text renders as characters and blanks only. A line in another colour through a label still
// shows beside it.
TEST(Braille, LabelsAreNotDrawnTwice) {
  Raster r;
  r.SetTextColour(7);
  for (int row = 1; row <= 30; row += 3) {
    r.SetTextPosition(row, 1 + row);
    r.Text("Maximum Linear SPL 130 dB");
  }
  for (auto [cols, rows] : {std::pair{80, 30}, {80, 25}, {57, 19}, {200, 60}, {23, 7}}) {
    SCOPED_TRACE(testing::Message() << cols << "x" << rows);
    int letters = 0;
    for (const BrailleCell& c : RenderBraille(r, cols, rows)) {
      ASSERT_FALSE(c.codepoint >= 0x2800 && c.codepoint < 0x2900);
      letters += c.codepoint != kBlank;
    }
    EXPECT_GT(letters, 10);
  }
  r.HLine(0, 8, 639, 12);  // through the first label's glyphs
  const auto cells = RenderBraille(r, 80, 30);
  EXPECT_EQ(cells[0].codepoint, 0x2800u | 0x04 | 0x20);
  EXPECT_EQ(cells[0].fore, 12);
  EXPECT_EQ(cells[1].codepoint, uint32_t('M'));
  EXPECT_EQ(cells[79].codepoint, 0x2800u | 0x04 | 0x20);
}

// Fewer rows than the screen's 30 text rows: single characters written one row apart (a
// vertical label) would share cells; a later one moves down into a free cell instead.
TEST(Braille, VerticalLabelsStayReadable) {
  Raster r;
  const std::string word = "Woofcalc";
  for (size_t i = 0; i < word.size(); ++i) {
    r.SetTextPosition(3 + int(i), 80);
    r.Text(word.substr(i, 1));
  }
  const auto cells = RenderBraille(r, 80, 25);
  std::string column;
  for (int row = 0; row < 25; ++row) {
    const uint32_t cp = cells[size_t(row) * 80 + 79].codepoint;
    if (cp != kBlank) column += char(cp);
  }
  EXPECT_EQ(column, word);
}

TEST(Braille, UnusableSizesGiveNothing) {
  const Raster r = Sample();
  for (auto [c, rw] : {std::pair{0, 25}, {80, 0}, {-3, 10}, {2049, 1}, {1, 2049}, {INT_MAX, 1}})
    EXPECT_TRUE(RenderBraille(r, c, rw).empty()) << c << "x" << rw;

  // Texts anywhere, even far off the screen, are placed or dropped without harm.
  Raster t;
  for (auto [row, col] : {std::pair{INT_MIN, INT_MIN},
                          {INT_MAX, INT_MAX},
                          {0, 0},
                          {30, 80},
                          {15, -100},
                          {INT_MAX, 1},
                          {1, INT_MIN}}) {
    t.SetTextPosition(row, col);
    t.Text("Hi\r\nthere\n");
  }
  const auto cells = RenderBraille(t, 80, 25);
  ASSERT_EQ(cells.size(), 2000u);
  EXPECT_EQ(Row(cells, 80, 24).substr(79), "H");
}

}  // namespace
}  // namespace woof
