// What the real terminal makes of curses keys and of attribute bytes; pure mappings, no terminal.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "platform/tty/curses_terminal.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace woof {
namespace {

TEST(KeyFromCurses, KeyCodesBecomePcKeys) {
  struct Case {
    int code;
    Key key;
  };
  const Case cases[] = {
      {KEY_F(1), ScanKey(kScanF1)},     {KEY_HOME, ScanKey(kScanHome)},
      {KEY_A1, ScanKey(kScanHome)},     {KEY_FIND, ScanKey(kScanHome)},
      {KEY_END, ScanKey(kScanEnd)},     {KEY_C1, ScanKey(kScanEnd)},
      {KEY_SELECT, ScanKey(kScanEnd)},  {KEY_UP, ScanKey(kScanUp)},
      {KEY_DOWN, ScanKey(kScanDown)},   {KEY_LEFT, ScanKey(kScanLeft)},
      {KEY_RIGHT, ScanKey(kScanRight)}, {KEY_PPAGE, ScanKey(kScanPgUp)},
      {KEY_NPAGE, ScanKey(kScanPgDn)},  {KEY_BACKSPACE, CharKey(kBackspace)},
      {KEY_ENTER, CharKey(kEnter)},     {KEY_IC, ScanKey(kScanIns)},
      {KEY_DC, ScanKey(kScanDel)},
  };
  for (const Case& c : cases) {
    auto k = KeyFromCurses(true, static_cast<unsigned>(c.code));
    ASSERT_TRUE(k.has_value()) << "curses key " << c.code;
    EXPECT_EQ(*k, c.key) << "curses key " << c.code;
  }
}

TEST(KeyFromCurses, CharactersBecomePcCharacters) {
  struct Case {
    unsigned code;
    Key key;
  };
  const Case cases[] = {
      {'\n', CharKey(kEnter)},  {'\r', CharKey(kEnter)}, {127, CharKey(kBackspace)},
      {8, CharKey(kBackspace)}, {9, CharKey(kTab)},      {27, CharKey(kEsc)},
      {3, CharKey(kCtrlC)},     {' ', CharKey(' ')},     {'a', CharKey('a')},
      {'X', CharKey('X')},      {'~', CharKey('~')},     {'0', CharKey('0')},
      {25, CharKey(kCtrlY)},    {26, CharKey(kCtrlZ)},
  };
  for (const Case& c : cases) {
    auto k = KeyFromCurses(false, c.code);
    ASSERT_TRUE(k.has_value()) << "character " << c.code;
    EXPECT_EQ(*k, c.key) << "character " << c.code;
  }
}

TEST(KeyFromCurses, KeysWithoutUseAreDropped) {
  const unsigned chars[] = {0, 1, 2, 24, 28, 31, 0x80, 0xE9, 0x263A, 0x10FFFF};
  for (unsigned c : chars) EXPECT_FALSE(KeyFromCurses(false, c).has_value()) << "character " << c;
  const int keys[] = {KEY_F(2), KEY_F(12), KEY_RESIZE, KEY_MOUSE, KEY_BTAB, 0};
  for (int k : keys)
    EXPECT_FALSE(KeyFromCurses(true, static_cast<unsigned>(k)).has_value()) << "key " << k;
  // A curses key code must never be taken for the character of the same number.
  EXPECT_FALSE(KeyFromCurses(true, 'a').has_value());
}

TEST(CursesColour, SwapsTheBlueAndRedBitsAndKeepsBrightness) {
  const int expected[16] = {COLOR_BLACK,     COLOR_BLUE,        COLOR_GREEN,      COLOR_CYAN,
                            COLOR_RED,       COLOR_MAGENTA,     COLOR_YELLOW,     COLOR_WHITE,
                            8 + COLOR_BLACK, 8 + COLOR_BLUE,    8 + COLOR_GREEN,  8 + COLOR_CYAN,
                            8 + COLOR_RED,   8 + COLOR_MAGENTA, 8 + COLOR_YELLOW, 8 + COLOR_WHITE};
  for (int n = 0; n < 16; ++n) EXPECT_EQ(CursesColour(n), expected[n]) << "PC colour " << n;
}

// With 16 colours every visible (fore, back) has a pair of its own within the 255 usable ones,
// and that pair carries exactly the two colours of the attribute.
TEST(StyleForAttr, SixteenColoursGiveOnePairPerCombination) {
  for (int pairs : {256, 65536}) {
    std::set<int> used;
    for (int attr = 0; attr < 256; ++attr) {
      const int fore = attr & 15, back = attr >> 4;
      const CellStyle s = StyleForAttr(static_cast<uint8_t>(attr), 256, pairs);
      ASSERT_GE(s.pair, 1);
      ASSERT_LT(s.pair, pairs);
      EXPECT_FALSE(s.bold || s.reverse);
      EXPECT_EQ(s.back, CursesColour(back)) << "attr " << attr;
      EXPECT_EQ(s.blank, fore == back) << "attr " << attr;
      if (!s.blank) {
        EXPECT_EQ(s.fore, CursesColour(fore)) << "attr " << attr;
        EXPECT_TRUE(used.insert(s.pair).second) << "attr " << attr << " shares pair " << s.pair;
      } else {
        EXPECT_NE(s.fore, s.back);
      }
    }
    EXPECT_EQ(used.size(), 240u);
  }
}

TEST(StyleForAttr, EightColoursShowBrightForegroundsBold) {
  struct Case {
    uint8_t attr;
    int fore, back;
    bool bold;
  };
  const Case cases[] = {
      {0x1F, COLOR_WHITE, COLOR_BLUE, true},    // White on Blue
      {0x70, COLOR_BLACK, COLOR_WHITE, false},  // Black on LightGray
      {0xF4, COLOR_RED, COLOR_WHITE, false},    // Red on White: the bright background is lost
      {0x08, COLOR_BLACK, COLOR_BLACK, true},   // DarkGray on Black stays visible as bold black
      {0x2E, COLOR_YELLOW, COLOR_GREEN, true},  // Yellow on Green
      {0x46, COLOR_YELLOW, COLOR_RED, false},   // Brown on Red
      {0x7F, COLOR_BLACK, COLOR_WHITE, true},   // White on LightGray: no pair of its own
  };
  for (const Case& c : cases) {
    const CellStyle s = StyleForAttr(c.attr, 8, 64);
    EXPECT_EQ(s.fore, c.fore) << "attr " << int{c.attr};
    EXPECT_EQ(s.back, c.back) << "attr " << int{c.attr};
    EXPECT_EQ(s.bold, c.bold) << "attr " << int{c.attr};
    EXPECT_GE(s.pair, 1);
    EXPECT_LT(s.pair, 64);  // the linux console has 64 pairs, 0 being its default colours
    EXPECT_FALSE(s.blank);
  }
  // Every attribute gets a pair in range, and a pair always carries the same two colours.
  std::map<int, std::pair<int, int>> colourOfPair;
  for (int attr = 0; attr < 256; ++attr) {
    const CellStyle s = StyleForAttr(static_cast<uint8_t>(attr), 8, 64);
    ASSERT_GE(s.pair, 1);
    ASSERT_LT(s.pair, 64);
    auto [it, fresh] = colourOfPair.emplace(s.pair, std::make_pair(s.fore, s.back));
    EXPECT_EQ(it->second, std::make_pair(s.fore, s.back)) << "attr " << attr;
  }
  // Same base colours share a pair; different ones do not.
  EXPECT_EQ(StyleForAttr(0x1F, 8, 64).pair, StyleForAttr(0x97, 8, 64).pair);
  EXPECT_NE(StyleForAttr(0x1F, 8, 64).pair, StyleForAttr(0x1E, 8, 64).pair);
  // Sixteen colours but too few pairs fall back to the eight-colour scheme.
  EXPECT_TRUE(StyleForAttr(0x1F, 16, 64).bold);
}

TEST(StyleForAttr, MonochromeUsesReverseForLightBackgrounds) {
  struct Case {
    uint8_t attr;
    bool reverse, bold;
  };
  const Case cases[] = {
      {0xF0, true, false},   // Black on White (menus)
      {0xF4, true, false},   // Red on White (hot letters)
      {0x0F, false, true},   // White on Black
      {0x07, false, false},  // LightGray on Black
      {0x1F, false, true},   // White on Blue
      {0x77, false, false},  // invisible: blank
  };
  for (const Case& c : cases) {
    const CellStyle s = StyleForAttr(c.attr, 2, 0);
    EXPECT_EQ(s.pair, 0);
    EXPECT_EQ(s.reverse, c.reverse) << "attr " << int{c.attr};
    EXPECT_EQ(s.bold, c.bold) << "attr " << int{c.attr};
  }
}

}  // namespace
}  // namespace woof
