// The text page as the real terminal sends it, read back by a small terminal of its own here: it
// follows cursor addressing, clearing, the select-graphic-rendition codes and UTF-8 text, so that
// after every paint the screen it holds can be compared with the page, cell by cell.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/textpage.h"
#include "platform/tty/curses_terminal.h"

namespace woof {
namespace {

struct ScreenCell {
  char32_t ch = U' ';
  int fore = -1, back = -1;  // -1: the terminal's default
  bool bold = false, reverse = false;
};

// Reads what a program sent to an ANSI terminal of rows x cols cells.
class AnsiScreen {
 public:
  AnsiScreen(int rows, int cols) : rows_(rows), cols_(cols), cells_(size_t(rows) * cols) {}

  void Feed(const std::string& bytes) {
    for (size_t i = 0; i < bytes.size();) {
      const unsigned char c = static_cast<unsigned char>(bytes[i]);
      if (c == 0x1b) {
        i = Escape(bytes, i + 1);
      } else if (c < 0x20) {
        if (c == '\r') x_ = 0;
        if (c == '\n' && y_ + 1 < rows_) ++y_;
        if (c == '\b' && x_ > 0) --x_;
        ++i;
      } else {
        char32_t u = c;
        int more = 0;
        if (c >= 0xF0) {
          u = c & 0x07, more = 3;
        } else if (c >= 0xE0) {
          u = c & 0x0F, more = 2;
        } else if (c >= 0xC0) {
          u = c & 0x1F, more = 1;
        }
        for (int k = 1; k <= more && i + k < bytes.size(); ++k)
          u = u << 6 | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
        i += 1 + size_t(more);
        Put(u);
      }
    }
  }
  const ScreenCell& At(int x, int y) const { return cells_[size_t(y) * cols_ + x]; }

 private:
  void Put(char32_t u) {
    if (x_ >= cols_) return;  // the page never relies on wrapping
    ScreenCell& cell = cells_[size_t(y_) * cols_ + x_];
    cell = pen_;
    cell.ch = u;
    ++x_;
  }
  size_t Escape(const std::string& s, size_t i) {
    if (i >= s.size()) return i;
    if (s[i] == '(' || s[i] == ')') return i + 2;  // character set choice
    if (s[i] != '[') return i + 1;                 // ESC 7, ESC =, ...
    ++i;
    bool isPrivate = false;
    if (i < s.size() && (s[i] == '?' || s[i] == '>')) isPrivate = true, ++i;
    std::vector<int> params;
    int value = -1;
    while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == ';')) {
      if (s[i] == ';') {
        params.push_back(value);
        value = -1;
      } else {
        value = (value < 0 ? 0 : value * 10) + (s[i] - '0');
      }
      ++i;
    }
    params.push_back(value);
    if (i >= s.size()) return i;
    const char final = s[i];
    if (isPrivate) return i + 1;
    auto p = [&](size_t k, int dflt) {
      return k < params.size() && params[k] >= 0 ? params[k] : dflt;
    };
    switch (final) {
      case 'H':
      case 'f':
        y_ = p(0, 1) - 1, x_ = p(1, 1) - 1;
        break;
      case 'J':
        if (p(0, 0) == 2 || (p(0, 0) == 0 && x_ == 0 && y_ == 0)) {
          for (ScreenCell& c : cells_) c = ScreenCell{U' ', -1, pen_.back};
        }
        break;
      case 'm':
        Rendition(params);
        break;
      default:
        break;
    }
    return i + 1;
  }
  void Rendition(const std::vector<int>& params) {
    for (size_t k = 0; k < params.size(); ++k) {
      const int v = params[k] < 0 ? 0 : params[k];
      if (v == 0) pen_ = ScreenCell{};
      if (v == 1) pen_.bold = true;
      if (v == 7) pen_.reverse = true;
      if (v >= 30 && v <= 37) pen_.fore = v - 30;
      if (v >= 40 && v <= 47) pen_.back = v - 40;
      if (v >= 90 && v <= 97) pen_.fore = v - 90 + 8;
      if (v >= 100 && v <= 107) pen_.back = v - 100 + 8;
      if (v == 39) pen_.fore = -1;
      if (v == 49) pen_.back = -1;
      if ((v == 38 || v == 48) && k + 2 < params.size() && params[k + 1] == 5) {
        (v == 38 ? pen_.fore : pen_.back) = params[k + 2];
        k += 2;
      }
    }
  }

  int rows_, cols_;
  std::vector<ScreenCell> cells_;
  int x_ = 0, y_ = 0;
  ScreenCell pen_;
};

struct FileTerminal {
  std::FILE* out = std::tmpfile();
  std::FILE* in = std::fopen("/dev/null", "r");
  std::unique_ptr<CursesTerminal> term;
  long read = 0;

  explicit FileTerminal(const char* type) {
    setenv("LINES", "25", 1);
    setenv("COLUMNS", "80", 1);
    std::string why;
    if (out && in) term = CursesTerminal::Open({in, out, type, false}, &why);
    EXPECT_TRUE(term) << why;
  }
  ~FileTerminal() {
    term.reset();
    if (out) std::fclose(out);
    if (in) std::fclose(in);
  }
  // What was written since the last call.
  std::string Sent() {
    std::fflush(out);
    std::string s;
    std::fseek(out, read, SEEK_SET);
    for (int c; (c = std::fgetc(out)) != EOF;) s += static_cast<char>(c);
    read += static_cast<long>(s.size());
    return s;
  }
};

// Pages that differ from one to the next in a random part of their cells, with every attribute
// byte and the characters of code page 437.
std::vector<TextPage> Pages(unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<TextPage> pages(1);
  for (Cell& c : pages[0].cells) c = {static_cast<uint8_t>(rng() % 223 + 32), uint8_t(rng())};
  for (int n = 0; n < 12; ++n) {
    TextPage next = pages.back();
    const int changes = n % 3 == 0 ? 2000 : int(rng() % 40 + 1);
    for (int k = 0; k < changes; ++k) {
      Cell& c = next.cells[rng() % next.cells.size()];
      if (rng() % 2) c.ch = static_cast<uint8_t>(rng() % 223 + 32);
      if (rng() % 2) c.attr = uint8_t(rng());
    }
    next.cursorVisible = n % 4 == 1;
    next.cursorX = int(rng() % 80), next.cursorY = int(rng() % 25);
    pages.push_back(next);
  }
  return pages;
}

// Every paint leaves the terminal showing the page: characters, backgrounds, and the
// foreground (or its bold and reverse stand-ins) of every cell whose character can be seen.
TEST(PagePaint, TheTerminalShowsThePageAfterEveryPaint) {
  struct Case {
    const char* term;
    int colours, pairs;
  };
  for (const Case& c :
       {Case{"xterm-256color", 256, 65536}, Case{"xterm", 8, 64}, Case{"vt100", 2, 0}}) {
    SCOPED_TRACE(c.term);
    FileTerminal t(c.term);
    if (!t.term) continue;
    AnsiScreen screen(25, 80);
    const std::vector<TextPage> pages = Pages(7);
    for (size_t n = 0; n < pages.size(); ++n) {
      t.term->Paint(pages[n]);
      const std::string sent = t.Sent();
      screen.Feed(sent);
      int wrong = 0;
      for (int y = 0; y < 25; ++y) {
        for (int x = 0; x < 80; ++x) {
          if (x == 79 && y == 24) continue;  // a terminal may keep its last cell
          const Cell cell = pages[n].At(x, y);
          const CellStyle s = StyleForAttr(cell.attr, t.term->Colours(), c.pairs);
          const ScreenCell& got = screen.At(x, y);
          const char32_t want = s.blank ? U' ' : Cp437ToUnicode(cell.ch);
          bool same = got.ch == want && got.reverse == s.reverse;
          if (c.colours >= 8) same = same && got.back == s.back && (s.blank || got.fore == s.fore);
          if (!s.blank) same = same && got.bold == s.bold;
          if (!same && ++wrong <= 3)
            ADD_FAILURE() << "page " << n << " cell " << x << "," << y << ": U+" << std::hex
                          << uint32_t(got.ch) << " fore " << got.fore << " back " << got.back;
        }
      }
      ASSERT_EQ(wrong, 0) << "page " << n << ", sent " << sent.size()
                          << " bytes: " << testing::PrintToString(sent.substr(0, 120));
    }
  }
}

}  // namespace
}  // namespace woof
