// The graphics screen as a PNG image: 640x480, a 4-bit palette of the 16 VGA colours.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "platform/raster.h"

namespace woof {

// The bytes of the PNG file; empty when the encoder fails.
std::string EncodePng(const Raster& raster, std::string* why = nullptr);
// The same with the colours of `palette` in place of the VGA colours.
std::string EncodePng(const Raster& raster, const std::array<Rgb, 16>& palette,
                      std::string* why = nullptr);

// A PNG of the 16 VGA colours of an image of palette numbers (0..15), one byte a pixel, `stride`
// bytes from one row to the next; empty when the encoder fails.
std::string EncodePngIndexed(const uint8_t* pixels, int width, int height, int stride,
                             std::string* why = nullptr);

// The bytes of an 8-bit RGB PNG of an image of 32-bit pixels in native byte order, 0xXXRRGGBB
// (cairo's RGB24), `stride` bytes from one row to the next; empty when the encoder fails.
std::string EncodePngRgb(const uint8_t* xrgb, int width, int height, int stride,
                         std::string* why = nullptr);

}  // namespace woof
