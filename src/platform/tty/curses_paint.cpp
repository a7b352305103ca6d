#include <sys/ioctl.h>

#include <algorithm>
#include <array>
#include <string>

#include "platform/cp437.h"
#include "platform/tty/curses_impl.h"

namespace woof {

int CursesColour(int pcColour) {
  static constexpr int kBase[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  pcColour &= 15;
  return kBase[pcColour % 8] + 8 * (pcColour / 8);
}

namespace {

// LightGray and the bright colours except DarkGray read as light on a monochrome screen.
bool IsLight(int pc) {
  return pc == 7 || pc >= 9;
}

}  // namespace

CellStyle StyleForAttr(uint8_t attr, int colours, int pairs) {
  const int fore = attr & 15;
  const int back = attr >> 4;  // bit 7 is a bright background, never blinking
  CellStyle s;
  s.blank = fore == back;
  if (colours >= 16 && pairs >= 256) {
    // A blank cell needs only its background, so it borrows a pair whose foreground differs:
    // the 240 visible combinations and the blanks then fit in pairs 1..255.
    const int f = s.blank ? (back ^ 8) : fore;
    s.pair = 1 + back * 16 + f;
    s.fore = CursesColour(f);
    s.back = CursesColour(back);
  } else if (colours >= 8 && pairs >= 64) {
    // 64 base combinations but only pairs 1..63: the one of light gray on light gray (White on
    // LightGray, say) is drawn in black on light gray instead.
    const int b = back % 8;
    const int f = (fore % 8 == 7 && b == 7) ? 0 : fore % 8;
    s.pair = 1 + b * 8 + f;
    s.fore = CursesColour(f);
    s.back = CursesColour(b);
    s.bold = fore >= 8 && !s.blank;
  } else {
    s.reverse = IsLight(back) && !IsLight(fore);
    s.bold = !s.reverse && !s.blank && fore >= 8;
  }
  return s;
}

// Stand-ins for the glyphs when no UTF-8 locale could be had: lines and corners from ASCII.
wchar_t AsciiStandIn(char32_t u) {
  if (u < 0x7F) return static_cast<wchar_t>(u);
  if (u == 0x2500 || u == 0x2550) return L'-';
  if (u == 0x2502 || u == 0x2551) return L'|';
  if (u >= 0x2500 && u <= 0x257F) return L'+';
  if (u >= 0x2580 && u <= 0x25A0) return L'#';
  if (u == 0x00A0) return L' ';
  return L'?';
}

void CursesTerminal::Impl::SetCursor(bool visible) {
  const int want = visible ? 1 : 0;
  if (cursorState == want) return;
  curs_set(want);
  leaveok(stdscr, visible ? FALSE : TRUE);
  cursorState = want;
}

void CursesTerminal::Impl::DrawCells(const TextPage& page, int ox, int oy) {
  std::array<cchar_t, kCols> run;
  for (int y = 0; y < kRows; ++y) {
    int x = 0;
    while (x < kCols) {
      if (lastValid && page.At(x, y) == last.At(x, y)) {
        ++x;
        continue;
      }
      // One call for each run of changed cells of the row.
      const int start = x;
      int n = 0;
      while (x < kCols && (!lastValid || !(page.At(x, y) == last.At(x, y)))) {
        const Cell c = page.At(x, y);
        const CellStyle s = StyleForAttr(c.attr, colours, pairs);
        const char32_t u = s.blank ? U' ' : Cp437ToUnicode(c.ch);
        wchar_t text[2] = {utf8 ? static_cast<wchar_t>(u) : AsciiStandIn(u), L'\0'};
        attr_t a = A_NORMAL;
        if (s.bold) a |= A_BOLD;
        if (s.reverse) a |= A_REVERSE;
        setcchar(&run[n++], text, a, static_cast<short>(s.pair), nullptr);
        ++x;
      }
      // add_wchnstr neither wraps nor moves the cursor, so the bottom-right cell is safe too.
      mvwadd_wchnstr(stdscr, oy + y, ox + start, run.data(), n);
    }
  }
}

void CursesTerminal::Impl::ShowTooSmall(int rows, int cols) {
  SetCursor(false);
  wbkgdset(stdscr, ' ');
  werase(stdscr);
  mvwaddstr(stdscr, 0, 0, "Woofcalc needs a terminal of at least 80x25 characters");
  const std::string now = "This one has " + std::to_string(cols) + "x" + std::to_string(rows) + ".";
  int row = rows > 2 ? 2 : 1;
  if (rows > 1) mvwaddstr(stdscr, row, 0, now.c_str());
  if (rows > row + 2)
    row += 2;
  else
    ++row;
  if (rows > row)
    mvwaddstr(stdscr, row, 0, "Make the window larger, or press Esc or q to end Woofcalc.");
  wnoutrefresh(stdscr);
  doupdate();
  if (!askedForSize) {
    // xterm's window size request (CSI 8 ; rows ; columns t); terminals that do not allow it
    // ignore it. Once for each time the terminal is found too small.
    std::fflush(out);
    WriteAll("\x1b[8;" + std::to_string(std::max(rows, kRows)) + ";" +
             std::to_string(std::max(cols, kCols)) + "t");
    askedForSize = true;
  }
}

void CursesTerminal::Impl::AfterResize() {
  struct winsize ws;
  if (ioctl(fileno(out), TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0 &&
      (ws.ws_row != LINES || ws.ws_col != COLS))
    resize_term(ws.ws_row, ws.ws_col);
  if (!TooSmall()) askedForSize = false;
  // The terminal may have kept, moved or lost any of the old cells: clear and send all.
  clearok(curscr, TRUE);
  lastValid = false;
  shown.on = false;
}

void CursesTerminal::Paint(const TextPage& page) {
  Impl& m = *impl_;
  m.EraseGraph();
  if (m.TooSmall()) {
    m.ShowTooSmall(LINES, COLS);
    m.lastValid = false;
    return;
  }
  const int ox = (COLS - kCols) / 2;
  const int oy = (LINES - kRows) / 2;
  if (!m.lastValid) {
    // Around a centred page the screen is black, as the rest of a PC screen would be.
    cchar_t bg;
    const wchar_t blank[2] = {L' ', L'\0'};
    const CellStyle s = StyleForAttr(0x07, m.colours, m.pairs);
    setcchar(&bg, blank, A_NORMAL, static_cast<short>(s.pair), nullptr);
    wbkgrndset(stdscr, &bg);
    werase(stdscr);
  }
  m.DrawCells(page, ox, oy);
  const bool cursorOn = page.cursorVisible && page.cursorX >= 0 && page.cursorX < kCols &&
                        page.cursorY >= 0 && page.cursorY < kRows;
  m.SetCursor(cursorOn);
  if (cursorOn) wmove(stdscr, oy + page.cursorY, ox + page.cursorX);
  wnoutrefresh(stdscr);
  doupdate();
  m.last = page;
  m.lastValid = true;
}

}  // namespace woof
