// The graphics screen: drawing a typical graph (frame, nine dotted grid lines, four curves of 64
// segments, 40 labels) and encoding the result for a terminal as sixel, kitty or braille. The
// counter bytes is the size of what the terminal receives.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "platform/imageout.h"
#include "platform/raster.h"

namespace woof {
namespace {

void DrawTypicalGraph(Raster& r) {
  r.Clear();
  r.SetClip(0, 0, 639, 479);
  r.SetLinePattern(0xFFFF);
  r.Rect(59, 40, 629, 424, false, 7);
  r.SetLinePattern(0xAAAA);
  for (int i = 1; i <= 9; ++i) {
    if (i % 2) {
      r.Line(59 + 57 * i, 40, 59 + 57 * i, 424, 7);
    } else {
      r.HLine(59, 40 + 48 * (i / 2), 629, 7);
    }
  }
  r.SetLinePattern(0xFFFF);
  r.SetClip(59, 40, 629, 424);
  for (int c = 0; c < 4; ++c) {
    int prevX = 59, prevY = 0;
    for (int k = 0; k <= 64; ++k) {
      const int x = 59 + 570 * k / 64;
      const int y = int(232 - 150 * std::tanh((k - 20 - 4 * c) / 8.0));
      if (k > 0) r.Line(prevX, prevY, x, y, uint8_t(11 + c));
      prevX = x;
      prevY = y;
    }
  }
  r.SetClip(0, 0, 639, 479);
  r.SetTextColour(7);
  static const char* const kLabels[] = {" -18", " -15", " -12", "  -9", "  -6",
                                        "  -3", "   0", "   3", "   6", "10 "};
  for (int i = 0; i < 40; ++i) {
    r.SetTextPosition(1 + (i % 30), 1 + (i * 7) % 76);
    r.Text(kLabels[i % 10]);
  }
}

void BM_DrawGraph(benchmark::State& state) {
  Raster r;
  for (auto _ : state) {
    DrawTypicalGraph(r);
    benchmark::DoNotOptimize(r.Pixels().data());
  }
}
BENCHMARK(BM_DrawGraph);

void BM_Sixel(benchmark::State& state) {
  Raster r;
  DrawTypicalGraph(r);
  size_t bytes = 0;
  for (auto _ : state) {
    const std::string s = EncodeSixel(r, int(state.range(0)), int(state.range(1)));
    bytes = s.size();
    benchmark::DoNotOptimize(s.data());
  }
  state.counters["bytes"] = double(bytes);
}
// The screen's own size, a typical 80x25 terminal of 10x20-pixel cells, and twice the screen.
BENCHMARK(BM_Sixel)->Args({640, 480})->Args({800, 500})->Args({1280, 960});

void BM_Kitty(benchmark::State& state) {
  Raster r;
  DrawTypicalGraph(r);
  size_t bytes = 0;
  for (auto _ : state) {
    const std::string s = EncodeKitty(r, 80, 25);
    bytes = s.size();
    benchmark::DoNotOptimize(s.data());
  }
  state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_Kitty);

void BM_Braille(benchmark::State& state) {
  Raster r;
  DrawTypicalGraph(r);
  for (auto _ : state) {
    auto cells = RenderBraille(r, int(state.range(0)), int(state.range(1)));
    benchmark::DoNotOptimize(cells.data());
  }
}
BENCHMARK(BM_Braille)->Args({80, 25})->Args({200, 60});

}  // namespace
}  // namespace woof
