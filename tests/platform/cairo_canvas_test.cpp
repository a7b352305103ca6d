// The cairo canvas: where the screen's coordinates land on the page, colours that read on white,
// clipping, and the texts an SVG carries.
#include "platform/cairo_canvas.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cmath>

namespace woof {
namespace {

// The relative luminance of WCAG 2 and the contrast of two colours.
double Luminance(Rgb c) {
  auto lin = [](uint8_t v) {
    const double s = v / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}
double Contrast(Rgb a, Rgb b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(PaperColour, EveryColourButTheBackgroundReadsOnWhite) {
  const Rgb white = PaperColour(0);
  EXPECT_EQ(white.r + white.g + white.b, 3 * 255);
  for (int n = 1; n < 16; ++n)
    EXPECT_GE(Contrast(PaperColour(static_cast<uint8_t>(n)), white), 4.5) << "colour " << n;
  // The four curves stay apart from each other, not only from the paper.
  for (int a = 11; a <= 14; ++a)
    for (int b = a + 1; b <= 14; ++b) {
      const Rgb x = PaperColour(static_cast<uint8_t>(a)), y = PaperColour(static_cast<uint8_t>(b));
      EXPECT_GT(std::abs(x.r - y.r) + std::abs(x.g - y.g) + std::abs(x.b - y.b), 100)
          << a << " and " << b;
    }
}

struct Image {
  int width = 0, height = 0;
  std::vector<png_byte> rgb;
  Rgb At(int x, int y) const {
    const png_byte* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    return {p[0], p[1], p[2]};
  }
};

Image Decode(const std::string& bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Image out;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return out;
  image.format = PNG_FORMAT_RGB;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr)) out.width = 0;
  return out;
}

bool IsWhite(Rgb c) {
  return c.r == 255 && c.g == 255 && c.b == 255;
}

TEST(CairoCanvas, ScreenCoordinatesAreScaledIntoThePageWithAMargin) {
  // 1280x1200: the screen's 4:3 fills the width less its margins and is centred in the height.
  std::string png, why;
  ASSERT_TRUE(RenderVector(
      VectorFormat::Png, 1280, 1200,
      [](Canvas& c) {
        c.Rect(0, 0, 639, 479, true, 12);  // the whole screen in light red
        c.SetClip(100, 100, 199, 199);
        c.Line(0, 150, 639, 150, 15);  // clipped to x 100..199
      },
      png, &why))
      << why;
  const Image img = Decode(png);
  ASSERT_EQ(img.width, 1280);
  ASSERT_EQ(img.height, 1200);
  const double s = 0.94 * 1280 / 640;
  const double ox = (1280 - 640 * s) / 2, oy = (1200 - 480 * s) / 2;
  auto page = [&](double x, double y) { return img.At(int(ox + x * s), int(oy + y * s)); };
  const Rgb red = PaperColour(12), black = PaperColour(15);
  EXPECT_TRUE(IsWhite(img.At(int(ox) - 3, 600)));  // the margin
  EXPECT_TRUE(IsWhite(img.At(640, int(oy) - 3)));
  EXPECT_EQ(page(5, 5).r, red.r);
  EXPECT_EQ(page(634, 474).g, red.g);
  EXPECT_EQ(page(150.5, 150.5).r, black.r);  // the line, inside the clip
  EXPECT_EQ(page(50.5, 150.5).r, red.r);     // and outside it
  EXPECT_EQ(page(250.5, 150.5).r, red.r);
}

TEST(CairoCanvas, AnSvgCarriesItsTextsAsTextElements) {
  std::string svg, why;
  ASSERT_TRUE(RenderVector(
      VectorFormat::Svg, 640, 480,
      [](Canvas& c) {
        c.SetTextPosition(2, 10);
        c.Text("RL, raised 20dB  ");
        c.SetTextPosition(5, 3);
        c.Text("a<b & \"c\"\r\nnext");
      },
      svg, &why))
      << why;
  EXPECT_NE(svg.find(">RL, raised 20dB</text>"), std::string::npos);
  EXPECT_NE(svg.find(">a&lt;b &amp; &quot;c&quot;</text>"), std::string::npos);
  EXPECT_NE(svg.find(">next</text>"), std::string::npos);
  EXPECT_EQ(svg.rfind("</svg>"), svg.size() - 7);
}

TEST(CairoCanvas, ASizeOutOfRangeIsRefused) {
  std::string bytes, why;
  EXPECT_FALSE(RenderVector(
      VectorFormat::Pdf, 0, 100, [](Canvas&) {}, bytes, &why));
  EXPECT_FALSE(why.empty());
  EXPECT_TRUE(bytes.empty());
}

}  // namespace
}  // namespace woof
