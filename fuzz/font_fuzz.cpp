// The console font reader over any bytes as a font file, plain or gzip-compressed. Checked: a
// refused file leaves the glyph table as it was and names the file in its reason; no glyph has a
// pixel right of the font's width; from a plain font without a Unicode table, every PC code gets
// the glyph at its own position, centred in the 16 rows and cut to the 8 columns of a cell.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz_support.h"
#include "platform/raster.h"

namespace {

using namespace woof;

uint32_t Le32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// Where the glyphs of a plain (uncompressed) font lie, from its header.
struct Layout {
  size_t glyphsAt = 0, count = 0, height = 0, bytesPerRow = 1, width = 8;
  bool hasTable = false;
};

std::optional<Layout> PlainLayout(const uint8_t* p, size_t size) {
  Layout l;
  if (size >= 4 && p[0] == 0x36 && p[1] == 0x04) {
    l.hasTable = (p[2] & 0x06) != 0;
    l.glyphsAt = 4;
    l.count = (p[2] & 0x01) ? 512 : 256;
    l.height = p[3];
    return l;
  }
  if (size >= 32 && Le32(p) == 0x864AB572u) {
    l.hasTable = (Le32(p + 12) & 1) != 0;
    l.glyphsAt = Le32(p + 8);
    l.count = Le32(p + 16);
    l.height = Le32(p + 24);
    l.width = Le32(p + 28);
    l.bytesPerRow = (l.width + 7) / 8;
    return l;
  }
  return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::TempFile file;
  file.Write(data, size);

  GlyphTable glyphs;
  for (auto& g : glyphs) g.fill(0xA5);
  const GlyphTable before = glyphs;
  std::string why;
  if (!LoadConsoleFont(file.Path(), &glyphs, &why)) {
    FUZZ_CHECK(glyphs == before);
    FUZZ_CHECK_MSG(why.find(file.Path()) != std::string::npos, why);
    return 0;
  }
  FUZZ_CHECK(LoadConsoleFont(file.Path(), &glyphs, nullptr));

  const auto layout = PlainLayout(data, size);
  if (!layout) return 0;  // compressed
  const Layout& l = *layout;
  const uint8_t mask = l.width < 8 ? static_cast<uint8_t>(0xFF << (8 - l.width)) : 0xFF;
  for (const auto& g : glyphs)
    for (const uint8_t row : g) FUZZ_CHECK((row & ~mask) == 0);
  if (l.hasTable) return 0;  // arranged through its table
  const int offset = (16 - static_cast<int>(l.height)) / 2;
  for (size_t code = 0; code < 256; ++code) {
    std::array<uint8_t, 16> want{};
    if (code < l.count) {
      for (size_t r = 0; r < l.height; ++r) {
        const int dest = static_cast<int>(r) + offset;
        if (dest < 0 || dest >= 16) continue;
        const size_t at = l.glyphsAt + (code * l.height + r) * l.bytesPerRow;
        FUZZ_CHECK(at < size);  // a font that loads holds all of its glyphs
        want[static_cast<size_t>(dest)] = data[at] & mask;
      }
    }
    FUZZ_CHECK_MSG(glyphs[code] == want, std::to_string(code));
  }
  return 0;
}
