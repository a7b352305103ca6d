#include "platform/png.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace woof {

namespace {

// What libpng's callbacks need; plain data, because an error leaves them through longjmp.
struct Sink {
  std::string* out;
  char error[200];
};

void OnError(png_structp png, png_const_charp message) {
  auto* sink = static_cast<Sink*>(png_get_error_ptr(png));
  std::snprintf(sink->error, sizeof sink->error, "%s", message ? message : "libpng error");
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void OnWrite(png_structp png, png_bytep data, size_t length) {
  auto* sink = static_cast<Sink*>(png_get_io_ptr(png));
  bool ok = true;
  try {
    sink->out->append(reinterpret_cast<const char*>(data), length);
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  if (!ok) png_error(png, "out of memory");
}

void OnFlush(png_structp) {}

struct Layout {
  int width, height, bitDepth, colourType;
  const png_color* palette;  // of 16 colours, for a palette image
  bool fast;                 // one filter and light compression: for large antialiased pictures
  int transforms;            // what libpng does to the rows on the way (PNG_TRANSFORM_...)
};

// Runs libpng over rows already in the image's layout. Nothing here has a destructor that a
// longjmp could skip.
bool Encode(const png_bytep* rows, const Layout& l, Sink* sink) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, sink, OnError, OnWarning);
  if (!png) {
    std::snprintf(sink->error, sizeof sink->error, "cannot start libpng");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    std::snprintf(sink->error, sizeof sink->error, "cannot start libpng");
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, sink, OnWrite, OnFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(l.width), static_cast<png_uint_32>(l.height),
               l.bitDepth, l.colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (l.palette) png_set_PLTE(png, info, l.palette, 16);
  if (l.fast) {
    // Trying every filter on every row and compressing hard costs ten times what drawing the
    // picture does, for files a few per cent smaller.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_compression_level(png, 3);
  }
  png_set_rows(png, info, const_cast<png_bytepp>(rows));
  png_write_png(png, info, l.transforms, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

std::string EncodePng(const Raster& raster, std::string* why) {
  std::array<Rgb, 16> vga;
  for (int n = 0; n < 16; ++n) vga[n] = PaletteColour(uint8_t(n));
  return EncodePng(raster, vga, why);
}

std::string EncodePng(const Raster& raster, const std::array<Rgb, 16>& colours, std::string* why) {
  constexpr int kRowBytes = Raster::kWidth / 2;
  std::vector<png_byte> packed(size_t(kRowBytes) * Raster::kHeight);
  std::vector<png_bytep> rows(Raster::kHeight);
  const auto& pixels = raster.Pixels();
  for (int y = 0; y < Raster::kHeight; ++y) {
    png_bytep row = &packed[size_t(y) * kRowBytes];
    rows[y] = row;
    const uint8_t* src = &pixels[size_t(y) * Raster::kWidth];
    for (int x = 0; x < kRowBytes; ++x) {
      row[x] = png_byte((src[2 * x] & 0x0F) << 4 | (src[2 * x + 1] & 0x0F));
    }
  }
  png_color palette[16];
  for (int n = 0; n < 16; ++n) palette[n] = {colours[n].r, colours[n].g, colours[n].b};
  std::string out;
  Sink sink{&out, {}};
  const Layout layout{Raster::kWidth, Raster::kHeight,       4, PNG_COLOR_TYPE_PALETTE, palette,
                      false,          PNG_TRANSFORM_IDENTITY};
  if (!Encode(rows.data(), layout, &sink)) {
    if (why) *why = sink.error;
    return {};
  }
  return out;
}

std::string EncodePngIndexed(const uint8_t* pixels, int width, int height, int stride,
                             std::string* why) {
  if (width < 1 || height < 1) return {};
  const size_t rowBytes = (static_cast<size_t>(width) + 1) / 2;
  std::vector<png_byte> packed(rowBytes * static_cast<size_t>(height));
  std::vector<png_bytep> rows(static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    png_bytep row = &packed[size_t(y) * rowBytes];
    rows[y] = row;
    const uint8_t* src = pixels + size_t(y) * stride;
    for (int x = 0; x < width; ++x) {
      const png_byte v = png_byte(src[x] & 0x0F);
      row[x / 2] = png_byte(x % 2 ? row[x / 2] | v : v << 4);
    }
  }
  png_color palette[16];
  for (int n = 0; n < 16; ++n) {
    const Rgb c = PaletteColour(uint8_t(n));
    palette[n] = {c.r, c.g, c.b};
  }
  std::string out;
  Sink sink{&out, {}};
  const Layout layout{
      width, height, 4, PNG_COLOR_TYPE_PALETTE, palette, false, PNG_TRANSFORM_IDENTITY};
  if (!Encode(rows.data(), layout, &sink)) {
    if (why) *why = sink.error;
    return {};
  }
  return out;
}

std::string EncodePngRgb(const uint8_t* xrgb, int width, int height, int stride, std::string* why) {
  // The rows go to libpng as they are, four bytes a pixel: it drops the unused byte and, where
  // the native order puts blue first, turns BGR into RGB.
  std::vector<png_bytep> rows(static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) rows[y] = const_cast<png_bytep>(xrgb + size_t(y) * stride);
  const uint32_t probe = 0x00010203;
  uint8_t first;
  std::memcpy(&first, &probe, 1);
  const bool blueFirst = first == 0x03;  // little-endian: B, G, R, unused
  const int transforms = blueFirst ? PNG_TRANSFORM_BGR | PNG_TRANSFORM_STRIP_FILLER_AFTER
                                   : PNG_TRANSFORM_STRIP_FILLER_BEFORE;
  std::string out;
  Sink sink{&out, {}};
  const Layout layout{width, height, 8, PNG_COLOR_TYPE_RGB, nullptr, true, transforms};
  if (!Encode(rows.data(), layout, &sink)) {
    if (why) *why = sink.error;
    return {};
  }
  return out;
}

}  // namespace woof
