#include <errno.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <term.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "platform/imageout.h"
#include "platform/tty/curses_impl.h"

namespace woof {

std::optional<GraphicsMode> GraphicsModeFromName(std::string_view name) {
  if (name == "auto") return GraphicsMode::Auto;
  if (name == "sixel") return GraphicsMode::Sixel;
  if (name == "kitty") return GraphicsMode::Kitty;
  if (name == "braille") return GraphicsMode::Braille;
  return std::nullopt;
}

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Reads the decimal number at bytes[*i], moving *i past it; nullopt when no digit is there. Large
// values stop growing rather than overflow.
std::optional<int> ReadNumber(std::string_view bytes, size_t* i) {
  if (*i >= bytes.size() || !IsDigit(bytes[*i])) return std::nullopt;
  int v = 0;
  while (*i < bytes.size() && IsDigit(bytes[*i])) {
    v = std::min(v * 10 + (bytes[*i] - '0'), 1000000);
    ++*i;
  }
  return v;
}

}  // namespace

std::optional<std::vector<int>> ParseDeviceAttributes(std::string_view bytes) {
  static constexpr std::string_view kIntro = "\x1b[?";
  for (size_t at = bytes.find(kIntro); at != std::string_view::npos;
       at = bytes.find(kIntro, at + 1)) {
    std::vector<int> attrs;
    size_t i = at + kIntro.size();
    bool any = false;  // a parameter has begun: an empty one between semicolons counts as 0
    int value = 0;
    for (; i < bytes.size(); ++i) {
      const char c = bytes[i];
      if (IsDigit(c)) {
        value = std::min(value * 10 + (c - '0'), 1000000);
        any = true;
      } else if (c == ';') {
        attrs.push_back(value);
        value = 0;
        any = true;
      } else {
        break;
      }
    }
    if (i < bytes.size() && bytes[i] == 'c') {
      if (any) attrs.push_back(value);
      return attrs;
    }
  }
  return std::nullopt;
}

bool AnswerHasSixel(std::string_view bytes) {
  const auto attrs = ParseDeviceAttributes(bytes);
  return attrs && std::find(attrs->begin(), attrs->end(), 4) != attrs->end();
}

std::optional<std::pair<int, int>> ParseTextAreaPixels(std::string_view bytes) {
  static constexpr std::string_view kIntro = "\x1b[4;";
  for (size_t at = bytes.find(kIntro); at != std::string_view::npos;
       at = bytes.find(kIntro, at + 1)) {
    size_t i = at + kIntro.size();
    const auto height = ReadNumber(bytes, &i);
    if (!height || i >= bytes.size() || bytes[i] != ';') continue;
    ++i;
    const auto width = ReadNumber(bytes, &i);
    if (!width || i >= bytes.size() || bytes[i] != 't') continue;
    if (*width > 0 && *height > 0) return std::make_pair(*width, *height);
  }
  return std::nullopt;
}

GraphicsMode ChooseGraphics(GraphicsMode option, const char* term, const char* kittyWindowId,
                            const std::function<std::string()>& askDeviceAttributes) {
  if (option != GraphicsMode::Auto) return option;
  const std::string_view t = term ? term : "";
  if (t.find("kitty") != std::string_view::npos) return GraphicsMode::Kitty;
  // A multiplexer started inside kitty inherits the variable but keeps the images to itself.
  const bool multiplexer = t.rfind("screen", 0) == 0 || t.rfind("tmux", 0) == 0;
  if (kittyWindowId != nullptr && *kittyWindowId != '\0' && !multiplexer)
    return GraphicsMode::Kitty;
  if (askDeviceAttributes && AnswerHasSixel(askDeviceAttributes())) return GraphicsMode::Sixel;
  return GraphicsMode::Braille;
}

namespace {
// Kitty keeps images apart from the text: text written over them does not take them away. This
// deletes every image on the screen and frees its data (d=A: each graph sends a new one), without
// an answer (q=2) that would arrive as keys.
constexpr std::string_view kKittyDeleteAll = "\x1b_Ga=d,d=A,q=2\x1b\\";
// The number of a graph's image; the strips that update it take the numbers after it.
constexpr unsigned kKittyGraph = 1;
}  // namespace

bool CursesTerminal::Impl::WriteAll(std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(outFd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A terminal that takes nothing for seconds is not going to show the image.
      struct pollfd p = {outFd, POLLOUT, 0};
      const int r = poll(&p, 1, 5000);
      if (r == 0 || (r < 0 && errno != EINTR)) return false;
    } else {
      return false;
    }
  }
  return true;
}

std::string CursesTerminal::Impl::Ask(std::string_view query) {
  std::string got;
  // Files (the benchmark's) have nobody to answer.
  if (!isatty(inFd) || !isatty(outFd)) return got;
  if (!WriteAll(query)) return got;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(200);
  while (!ParseDeviceAttributes(got) && got.size() < 4096) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    struct pollfd p = {inFd, POLLIN, 0};
    const int r = poll(&p, 1, static_cast<int>(left));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0 || !(p.revents & POLLIN)) break;
    char buf[256];
    const ssize_t n = read(inFd, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  return got;
}

std::pair<int, int> CursesTerminal::Impl::CellPixels() {
  struct winsize ws;
  if (ioctl(outFd, TIOCGWINSZ, &ws) == 0 && ws.ws_xpixel > 0 && ws.ws_ypixel > 0 && ws.ws_col > 0 &&
      ws.ws_row > 0) {
    const int w = ws.ws_xpixel / ws.ws_col, h = ws.ws_ypixel / ws.ws_row;
    if (w > 0 && h > 0) return {w, h};
  }
  if (const auto px = ParseTextAreaPixels(Ask("\x1b[14t\x1b[c"))) {
    const int w = px->first / std::max(COLS, 1), h = px->second / std::max(LINES, 1);
    if (w > 0 && h > 0) return {w, h};
  }
  // What a PC's text mode had.
  return {8, 16};
}

std::string CursesTerminal::Impl::MoveTo(int row, int col) {
  const char* cup = tigetstr("cup");
  if (cup != nullptr && cup != reinterpret_cast<const char*>(-1)) {
    const char* s = tiparm(cup, row, col);
    if (s != nullptr) return s;
  }
  return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H";
}

void CursesTerminal::Impl::BlankScreen(bool now) {
  HandBackToCurses();
  SetCursor(false);
  cchar_t bg;
  const wchar_t blank[2] = {L' ', L'\0'};
  const CellStyle s = StyleForAttr(0x07, colours, pairs);
  setcchar(&bg, blank, A_NORMAL, static_cast<short>(s.pair), nullptr);
  wbkgrndset(stdscr, &bg);
  werase(stdscr);
  clearok(curscr, TRUE);
  if (!now) return;
  wnoutrefresh(stdscr);
  doupdate();
  std::fflush(out);
}

void CursesTerminal::Impl::DrawBraille(const Raster& raster) {
  SetCursor(false);
  const int cols = std::min(COLS, 2048), rows = std::min(LINES, 2048);
  const std::vector<BrailleCell> cells = RenderBraille(raster, cols, rows);
  std::vector<cchar_t> run(static_cast<size_t>(cols));
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < cols; ++x) {
      const BrailleCell& c = cells[static_cast<size_t>(y) * cols + x];
      const CellStyle s = StyleForAttr(static_cast<uint8_t>(c.fore & 15), colours, pairs);
      wchar_t u = s.blank ? L' ' : static_cast<wchar_t>(c.codepoint);
      if (!utf8) u = (u >= 0x2800 && u <= 0x28FF) ? L'.' : AsciiStandIn(u);
      const wchar_t text[2] = {u, L'\0'};
      attr_t a = A_NORMAL;
      if (s.bold) a |= A_BOLD;
      if (s.reverse) a |= A_REVERSE;
      setcchar(&run[static_cast<size_t>(x)], text, a, static_cast<short>(s.pair), nullptr);
    }
    mvwadd_wchnstr(stdscr, y, 0, run.data(), cols);
  }
  wnoutrefresh(stdscr);
  doupdate();
}

void CursesTerminal::Impl::DrawGraph(const Raster& raster) {
  // A graph of the same size as the one on the screen: only what changed is sent.
  const bool again = shown.on && shown.termRows == LINES && shown.termCols == COLS;
  shown.on = false;
  if (graphics == GraphicsMode::Braille) {
    // Curses sends only the cells that differ from the graph it knows is on the screen.
    if (!again) BlankScreen(false);
    DrawBraille(raster);
    GraphShown();
    return;
  }
  const auto [cw, ch] = again && graphics == GraphicsMode::Sixel
                            ? std::pair<int, int>(shown.cellW, shown.cellH)
                            : CellPixels();
  std::string bytes;
  if (graphics == GraphicsMode::Sixel) {
    // A terminal puts the cursor below an image and scrolls when that is off the screen, so the
    // image keeps out of the last row; whole sixel bands (6 pixels) keep it from spilling over.
    const int areaW = COLS * cw, areaH = (LINES - 1) * ch / 6 * 6;
    ScaledImage image = ScaleForSixel(raster, areaW, areaH);
    const int spanCols = (image.width + cw - 1) / cw, spanRows = (image.height + ch - 1) / ch;
    const int row = std::max(0, (LINES - 1 - spanRows) / 2);
    const int col = std::max(0, (COLS - spanCols) / 2);
    const bool updated = again && row == shown.row && col == shown.col && UpdateSixel(image);
    if (!updated) {
      BlankScreen(true);
      bytes = MoveTo(row, col) + EncodeSixelPart(image, 0, 0, image.width, image.height);
      WriteAll(bytes);
    }
    GraphShown();
    shown.cellW = cw;
    shown.cellH = ch;
    shown.row = row;
    shown.col = col;
    shown.image = std::move(image);
    return;
  }
  // Kitty: as many cells as keep 4:3 in these cells' pixels, and the image scaled here to their
  // pixels exactly, so that a part of it sent later lies on it cell for cell.
  const auto [w, h] = SixelImageSize(COLS * cw, LINES * ch);
  const int cols = std::clamp((w + cw / 2) / cw, 1, COLS);
  const int rows = std::clamp((h + ch / 2) / ch, 1, LINES);
  const int row = (LINES - rows) / 2, col = (COLS - cols) / 2;
  ScaledImage image = ScaleToSize(raster, cols * cw, rows * ch);
  if (again && shown.cellW == cw && shown.cellH == ch && row == shown.row && col == shown.col &&
      UpdateKitty(image)) {
    GraphShown();
    return;
  }
  BlankScreen(true);
  bytes = kKittyDeleteAll;  // the one of a previous size
  bytes += MoveTo(row, col);
  bytes += EncodeKittyPart(image, 0, 0, image.width, image.height, cols, rows, kKittyGraph, 0);
  WriteAll(bytes);
  GraphShown();
  shown.cellW = cw;
  shown.cellH = ch;
  shown.row = row;
  shown.col = col;
  shown.image = std::move(image);
  shown.strips.clear();
}

bool CursesTerminal::Impl::UpdateKitty(const ScaledImage& image) {
  const std::vector<CellBlock> blocks = ChangedBlocks(shown.image, image, shown.cellW, shown.cellH);
  if (blocks.size() == 1 &&
      blocks[0].cols * blocks[0].rows * 2 >
          (shown.image.width / shown.cellW) * (shown.image.height / shown.cellH))
    return false;  // most of the graph changed: sent whole
  // The new strips go on before the old ones are taken away, so nothing shows through between.
  ++shown.generation;
  std::vector<unsigned> strips;
  std::string bytes;
  for (size_t k = 0; k < blocks.size(); ++k) {
    const CellBlock& b = blocks[k];
    const unsigned id = kKittyGraph + 1 + (shown.generation % 2) * 16 + static_cast<unsigned>(k);
    bytes += MoveTo(shown.row + b.row, shown.col + b.col);
    bytes += EncodeKittyPart(image, b.col * shown.cellW, b.row * shown.cellH, b.cols * shown.cellW,
                             b.rows * shown.cellH, b.cols, b.rows, id, 1);
    strips.push_back(id);
  }
  for (unsigned id : shown.strips) bytes += KittyDelete(id);
  shown.strips = std::move(strips);
  return bytes.empty() || WriteAll(bytes);
}

bool CursesTerminal::Impl::UpdateSixel(const ScaledImage& image) {
  const std::vector<CellBlock> blocks = ChangedBlocks(shown.image, image, shown.cellW, shown.cellH);
  std::string bytes;
  for (const CellBlock& b : blocks) {
    bytes += MoveTo(shown.row + b.row, shown.col + b.col);
    bytes += EncodeSixelPart(image, b.col * shown.cellW, b.row * shown.cellH, b.cols * shown.cellW,
                             b.rows * shown.cellH);
  }
  return bytes.empty() || WriteAll(bytes);
}

void CursesTerminal::Impl::EraseGraph() {
  if (!shown.on) return;
  if (graphics == GraphicsMode::Kitty) WriteAll(kKittyDeleteAll);
  if (painter.on) {
    // The page is painted from a cleared screen; stdscr stays untouched, or curses would clear
    // the screen again at its next key read.
    clearok(curscr, TRUE);
  } else {
    BlankScreen(false);
  }
  lastValid = false;
  shown.on = false;
}

Key CursesTerminal::ShowRaster(const Raster& raster, const TextPage& page) {
  (void)page;
  Impl& m = *impl_;
  if (m.graphics == GraphicsMode::Auto) {
    m.graphics = ChooseGraphics(GraphicsMode::Auto, m.term.c_str(), std::getenv("KITTY_WINDOW_ID"),
                                [&m] { return m.Ask("\x1b[c"); });
  }
  // Takes the image off the screen at once, when the graph ends by an exception; otherwise it
  // stays until the next text paint, so that a next graph sends only what changed.
  auto erase = [&m] {
    m.EraseGraph();
    wnoutrefresh(stdscr);
    doupdate();
  };
  bool shown = false;
  try {
    for (;;) {
      if (!shown) {
        if (m.TooSmall()) {
          m.ShowTooSmall(LINES, COLS);
        } else {
          m.DrawGraph(raster);
        }
        shown = true;
      }
      if (!m.kept.empty() && !m.TooSmall()) {
        const Key k = m.kept.front();
        m.kept.pop_front();
        return k;
      }
      wint_t code = 0;
      const int r = m.NextInput(&code);
      if (r == KEY_CODE_YES && code == static_cast<wint_t>(KEY_RESIZE)) {
        m.AfterResize();
        m.shown.on = false;
        shown = false;
        continue;
      }
      if (m.TooSmall()) {
        m.KeyWhileTooSmall(r, code);
        continue;
      }
      if (auto k = KeyFromCurses(r == KEY_CODE_YES, static_cast<unsigned>(code))) return *k;
    }
  } catch (...) {
    erase();
    throw;
  }
}

}  // namespace woof
