#include "ui/msg.h"

#include <algorithm>
#include <string>
#include <vector>

#include "ui/kb.h"
#include "ui/video.h"

namespace woof {
namespace {

constexpr char kLineBreak = '\r';
constexpr size_t kMaxLine = 61;

// Closes the message window however the wait for a key ends.
struct WindowCloser {
  Window w;
  ~WindowCloser() { CloseWindow(w); }
};

}  // namespace

void ShowMessageWindow(std::string_view text, std::string_view title, Color fore, Color back,
                       bool top) {
  SetBlink(false);

  std::vector<std::string_view> lines;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(kLineBreak, start);
    lines.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  size_t width = 0;
  for (std::string_view l : lines) width = std::max(width, l.size());

  const int x2 = static_cast<int>(std::min<size_t>(width + 8, 79));
  const int y2 = static_cast<int>(std::min<size_t>(lines.size() + (top ? 3 : 9), 24));
  Window w = OpenWindow(FramedDef(5, top ? 2 : 8, x2, y2, fore, back, kDoubleFrame));
  WindowCloser closer{w};
  SetTitle(w, title);

  // An empty line takes a row of the window's height but is not written in its place: the lines
  // after it move up, and the window's last row stays blank.
  size_t row = 0;
  for (std::string_view l : lines) {
    if (l.empty()) continue;
    SetPosition(1, static_cast<int>(++row));
    WriteChar(' ');
    WriteText(l.substr(0, kMaxLine));
  }
  WaitKey();
}

void ShowInfo(std::string_view text) {
  ShowMessageWindow(text, "INFO", Blue, White, false);
}

void ShowError(std::string_view text) {
  ShowMessageWindow(text, "ERROR", Red, White, false);
}

void ShowHelp(std::string_view text) {
  ShowMessageWindow(text, "HELP", Black, LightGreen, true);
}

void ShowMessage(std::string_view text, std::string_view title) {
  ShowMessageWindow(text, title, Blue, White, false);
}

void NoItemHelp(int) {
  ShowHelp("No help available.");
}

void ShowTableHelp(std::span<const std::string_view> texts, int item) {
  if (item >= 0 && static_cast<size_t>(item) < texts.size()) {
    ShowHelp(texts[static_cast<size_t>(item)]);
  } else {
    NoItemHelp(item);
  }
}

}  // namespace woof
