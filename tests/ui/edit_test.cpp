#include "ui/edit.h"

#include <gtest/gtest.h>

#include <vector>

#include "ui/colors.h"
#include "ui/screen_fixture.h"

namespace woof {
namespace {

constexpr uint8_t kNormal = Attr(Black, White);
constexpr uint8_t kSwapped = Attr(White, Black);

class EditTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    WindowSpec s;
    s.X1 = 20, s.Y1 = 5, s.X2 = 50, s.Y2 = 15;
    s.Fore = Black, s.Back = White;
    s.framed = true;
    s.frameFore = Black, s.frameBack = White;
    s.showCursor = true;
    w = OpenWindow(s);
    // Record where the cursor was at every key read.
    term.onRead = [this](const TextPage& p) {
      cursors.push_back(p.cursorVisible ? p.cursorX : -1);
      rows.push_back(p.cursorY);
    };
  }
  // Screen column and row of an inner position of w.
  static int Col(int x) { return 20 + x; }
  static int Row(int y) { return 5 + y; }
  void Keys(std::initializer_list<Key> keys) {
    for (Key k : keys) term.Push(k);
  }

  Window w = nullptr;
  std::vector<int> cursors, rows;
};

const Key kRight = ScanKey(kScanRight), kLeft = ScanKey(kScanLeft), kHome = ScanKey(kScanHome),
          kEnd = ScanKey(kScanEnd), kUp = ScanKey(kScanUp), kDown = ScanKey(kScanDown),
          kF1 = ScanKey(kScanF1), kEnterKey = CharKey(kEnter), kEscKey = CharKey(kEsc);

TEST_F(EditTest, RealFieldStartsOnTheFirstDigitAndTakesANumberAsTyped) {
  std::vector<FieldDesc> f = {RealField(10, 1, 1, 5, 40.0), RealField(10, 2, 1, 5, 7.0)};
  Keys({kRight});
  term.PushText("125");
  Keys({kEnterKey, kEnterKey});
  EXPECT_TRUE(DataWindow(w, f, nullptr, true));
  EXPECT_TRUE(editAccepted);
  // "  40.0" at inner 11..16: the editor starts on the 4; the digits then build the whole part
  // from the right, with the cursor at the point.
  ASSERT_EQ(cursors.size(), 6u);
  EXPECT_EQ(cursors[0], Col(10));  // in the window: the cell left of the value
  EXPECT_EQ(cursors[1], Col(13));
  EXPECT_EQ(cursors[2], Col(15));
  EXPECT_EQ(cursors[3], Col(15));
  EXPECT_EQ(cursors[4], Col(15));
  EXPECT_EQ(f[0].value, 125.0);
  EXPECT_EQ(f[1].value, 7.0);
  EXPECT_FALSE(IsShown(w));
}

struct RealCase {
  double value;
  int decimals, fieldWidth;
  std::vector<Key> keys;  // before Enter
  const char* shown;      // the field as it shows before Enter
  double result;
};

TEST_F(EditTest, RealTemplateEditing) {
  // Right then Left come back to the first digit and leave the template to be edited in place.
  const RealCase cases[] = {
      // 0 on the leading digit turns into a blank; " .50" reads as 0.5.
      {0.5, 2, 6, {kRight, kLeft, CharKey('0')}, "   .50", 0.5},
      // A blank in the middle steps over the digit.
      {123.4, 1, 7, {kRight, kLeft, CharKey('9'), CharKey(' '), CharKey('7')}, "  927.4", 927.4},
      // A leading blank stays blank; zeros before the cursor keep it in leading position.
      {5.25, 2, 6, {kHome, CharKey('0'), CharKey('0'), CharKey('3')}, "  3.25", 3.25},
      {5.25, 2, 6, {kHome, CharKey('1'), CharKey('0'), CharKey('0')}, "100.25", 100.25},
      // Past the point nothing is leading: 0 stays 0.
      {5.25, 2, 6, {kEnd, CharKey('0')}, "  5.20", 5.2},
      // Keys that are no digits change nothing; in place, the point moves to the first decimal
      // place.
      {5.25, 2, 6, {CharKey('-'), CharKey('a'), kUp}, "  5.25", 5.25},
      {5.25, 2, 6, {kEnd, CharKey('.'), CharKey('1'), CharKey('2')}, "  5.12", 5.12},
      {5.25, 2, 6, {kHome, CharKey('.'), CharKey('7')}, "  5.75", 5.75},
      // Without decimals there is no point and every position is left of it.
      {760, 0, 4, {kRight, kLeft, CharKey('0'), CharKey('4')}, "  40", 40},
      {40, 0, 3, {kRight, kLeft, CharKey('0')}, "  0", 0},
      {42, 0, 3, {kRight, kLeft, CharKey('0'), CharKey('0')}, "   ", 42},  // all blank keeps the
                                                                           // old value
      {7, 0, 3, {kHome, CharKey(' '), CharKey(' '), CharKey('0')}, "   ", 7},  // all blank
      {7, 0, 3, {kRight, kLeft, CharKey('0')}, "   ", 7},
      {3.5, 1, 5, {kLeft, kLeft, CharKey('0'), CharKey('0')}, "  3.5", 3.5},
      {3.5, 1, 5, {kRight, kLeft, CharKey('0'), CharKey('0')}, "   .0", 0},
      // A text longer than the field shows in the field's width with fewer decimals, and nothing
      // beyond it; untouched, Enter reads back the value rounded to its own decimals.
      {12345.678, 2, 6, {}, " 12346  ", 12345.68},
      {12345.678, 2, 6, {kRight, kLeft, CharKey('9')}, " 92346  ", 92346},
      {1e18, 2, 6, {}, "     ?", 1e18},
      {1e18, 2, 6, {kHome, CharKey('9')}, "9    ?", 1e18},
  };
  for (const RealCase& c : cases) {
    SCOPED_TRACE(c.shown);
    for (Key k : c.keys) term.Push(k);
    term.Push(kEnterKey);
    double v = c.value;
    EditReal(w, v, c.decimals, c.fieldWidth, 2, 3, 0, nullptr);
    EXPECT_EQ(Text(Shown(), Row(3), Col(2), Col(2) + static_cast<int>(strlen(c.shown)) - 1),
              c.shown);
    EXPECT_DOUBLE_EQ(v, c.result);
    EXPECT_FALSE(Page().cursorVisible);
    UseWindow(w);
    ClearWindow();
  }
}

TEST_F(EditTest, RealFieldTakesANewNumberAsTyped) {
  // Digits typed first replace the value: the whole part fills from the right, the point moves
  // to the decimals, and the user needs no rules of the template.
  const RealCase cases[] = {
      {45.8,
       1,
       6,
       {CharKey('1'), CharKey('2'), CharKey('0'), CharKey('.'), CharKey('5')},
       " 120.5",
       120.5},
      {45.8, 1, 6, {CharKey('1'), CharKey('2'), CharKey('3')}, " 123.0", 123},
      {40.0,
       1,
       6,
       {CharKey('9'), CharKey('8'), CharKey('7'), CharKey('6'), CharKey('5')},
       "9876.0",
       9876},  // a digit beyond the whole part's room is not taken
      {5.25, 2, 6, {CharKey('0'), CharKey('0'), CharKey('7')}, "  7.00", 7},
      {5.25, 2, 6, {CharKey('0')}, "  0.00", 0},
      {0.5, 2, 6, {CharKey('.'), CharKey('2'), CharKey('5')}, "   .25", 0.25},
      // A number typed from its point is that number: the old whole part and decimals go.
      {0.399, 3, 6, {CharKey('.'), CharKey('4'), CharKey('2')}, "  .420", 0.42},
      {5.25, 2, 6, {CharKey('.'), CharKey('7')}, "   .70", 0.7},
      {5.25, 2, 6, {CharKey('.'), CharKey('0')}, "   .00", 0},
      {5.25, 2, 6, {CharKey('.')}, "   .00", 5.25},  // no digit: the old value stays
      // A sign or a letter typed first is ignored and the digits still make a new number.
      {220.0, 1, 6, {CharKey('-'), CharKey('5')}, "   5.0", 5},
      {0.399, 3, 6, {CharKey('x'), CharKey('.'), CharKey('4')}, "  .400", 0.4},
      // Without decimals the point is ignored as well.
      {760, 0, 4, {CharKey('.'), CharKey('1'), CharKey('2')}, "  12", 12},
      {760, 0, 4, {CharKey('1'), CharKey('2')}, "  12", 12},
      {12345.678, 2, 6, {CharKey('7')}, "  7.00", 7},  // a text too long for the field goes
      {1e18, 2, 6, {CharKey('3')}, "  3.00", 3},
      // A key other than a digit or the point hands over to editing in place.
      {45.8, 1, 6, {CharKey('1'), kLeft, CharKey('9')}, "   9.0", 9},
      {45.8, 1, 6, {kLeft, CharKey('1'), CharKey('2')}, " 125.8", 125.8},
  };
  for (const RealCase& c : cases) {
    SCOPED_TRACE(c.shown);
    for (Key k : c.keys) term.Push(k);
    term.Push(kEnterKey);
    double v = c.value;
    EditReal(w, v, c.decimals, c.fieldWidth, 2, 3, 0, nullptr);
    EXPECT_EQ(Text(Shown(), Row(3), Col(2), Col(2) + static_cast<int>(strlen(c.shown)) - 1),
              c.shown);
    EXPECT_DOUBLE_EQ(v, c.result);
    UseWindow(w);
    ClearWindow();
  }
}

TEST_F(EditTest, RealCursorMovesWrapAndSkipThePoint) {
  struct Case {
    std::vector<Key> keys;
    int pos;  // cursor index in "  40.0" after the keys
  } cases[] = {
      {{}, 2},
      {{kEnd}, 5},
      {{kEnd, kLeft}, 3},
      {{kLeft}, 1},
      {{kHome}, 0},
      {{kHome, kLeft}, 5},
      {{kEnd, kRight}, 0},
      {{kRight}, 3},
      {{kRight, kRight}, 5},
      {{kRight, kLeft, CharKey('4'), CharKey('4')}, 5},
      {{CharKey('4')}, 4},  // a new number: the cursor waits at the point
      {{CharKey('4'), CharKey('.')}, 5},
      {{CharKey('.')}, 5},
  };
  for (const Case& c : cases) {
    cursors.clear();
    for (Key k : c.keys) term.Push(k);
    term.Push(kEscKey);
    double v = 40.0;
    EditReal(w, v, 1, 6, 2, 3, 0, nullptr);
    EXPECT_EQ(cursors.back(), Col(2) + c.pos) << c.keys.size();
    EXPECT_EQ(rows.back(), Row(3));
    EXPECT_EQ(v, 40.0);  // Esc leaves the value
  }
}

TEST_F(EditTest, WholeFieldTakesBlanksOnlyInFront) {
  struct Case {
    uint16_t value;
    int width;
    const char* keys;
    const char* shown;
    uint16_t result;
  } cases[] = {
      {760, 3, " 75", " 75", 75},   // a blank first: edited in place, digit over digit
      {760, 3, "   ", "   ", 760},  // all blank keeps the old value
      {5, 5, "99999", "99999", 5},  // beyond 65535 keeps the old value
      {5, 5, "65535", "65535", 65535},
      {12, 4, "x.-", "  12", 12},
      // Digits typed first are a new number, as written: the field fills from the right, a
      // blank among them is ignored, and a digit beyond the field's room is not taken.
      {751, 3, "76", " 76", 76},
      {5, 3, "7", "  7", 7},
      {760, 3, "7 5", " 75", 75},
      {751, 3, "007", "  7", 7},
      {751, 3, "1013", "101", 101},
      {751, 3, "-7", "  7", 7},  // a sign first is ignored like any key that edits nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    term.PushText(c.keys);
    term.Push(kEnterKey);
    uint16_t v = c.value;
    EditWhole(w, v, c.width, 4, 2);
    EXPECT_EQ(Text(Shown(), Row(2), Col(4), Col(4) + c.width - 1), c.shown);
    EXPECT_EQ(v, c.result);
  }
  // Esc keeps the value; a new number keeps the cursor on the last cell, and a blank after
  // its digit leaves it there.
  cursors.clear();
  term.PushText("1 ");
  term.Push(kEscKey);
  uint16_t v = 760;
  EditWhole(w, v, 3, 4, 2);
  EXPECT_EQ(v, 760);
  EXPECT_EQ(cursors, (std::vector<int>{Col(4), Col(6), Col(6)}));
  // A cursor key first edits in place from the cursor.
  cursors.clear();
  Keys({kRight});
  term.PushText("5");
  term.Push(kEnterKey);
  EditWhole(w, v, 3, 4, 2);
  EXPECT_EQ(v, 750);
  EXPECT_EQ(cursors, (std::vector<int>{Col(4), Col(5), Col(6)}));
}

TEST_F(EditTest, TextFieldOverwritesStopsAtItsEndAndExtends) {
  std::string t = "ab";
  Keys({kEnd});
  term.PushText("xyZ");
  Keys({kLeft, kLeft, kLeft});
  term.PushText("q");
  Keys({kEnterKey});
  EditText(w, t, 6, "abcdefghijklmnopqrstuvwxyz ", 2, 1);
  // x went to the last cell (the gap filled with blanks); the field is full, so y is not taken
  // (it does not wrap round over the a); Z is not allowed; three steps left from the last cell
  // land on 2.
  EXPECT_EQ(t, "abq  x");
  EXPECT_TRUE(editAccepted);
  EXPECT_EQ(Text(Page(), Row(1), Col(2), Col(7)), "abq  x");

  // A text longer than the field, typed in one go as a paste delivers it, keeps its start;
  // Home then types over the first cell again.
  std::string m = "Default", printable;
  for (char c = 32; c < 127; ++c) printable += c;
  term.PushText("Dayton Audio RSS265HF");
  Keys({kHome});
  term.PushText("d");
  Keys({kEnterKey});
  EditText(w, m, 12, printable, 2, 3);
  EXPECT_EQ(m, "dayton Audio");
  EXPECT_EQ(Text(Page(), Row(3), Col(2), Col(14)), "dayton Audio ");

  std::string u = "keep";
  term.PushText("zz");
  Keys({kEscKey});
  EditText(w, u, 10, "z", 2, 2);
  EXPECT_EQ(u, "keep");
  EXPECT_FALSE(editAccepted);
}

TEST_F(EditTest, EscInTheWindowRestoresEveryField) {
  std::vector<FieldDesc> f = {TextField(4, 1, 12, "Woofer"), RealField(10, 2, 2, 5, 0.37),
                              WholeField(10, 3, 3, 760)};
  const std::vector<FieldDesc> original = f;
  Keys({kRight});
  term.PushText("Tweeter");
  Keys({kEnterKey, kRight});
  term.PushText("9");
  Keys({kEnterKey, kRight});
  term.PushText("1");
  Keys({kEnterKey, kEscKey});
  EXPECT_FALSE(DataWindow(w, f, nullptr, false));
  EXPECT_FALSE(editAccepted);
  EXPECT_EQ(f, original);
  // The window shows the old values again, in the normal colours; hideAtEnd FALSE keeps it.
  EXPECT_TRUE(IsShown(w));
  const TextPage& p = Page();
  EXPECT_EQ(Text(p, Row(1), Col(5), Col(13)), "Woofer   ");
  EXPECT_EQ(Text(p, Row(2), Col(11), Col(16)), "  0.37");
  EXPECT_EQ(Text(p, Row(3), Col(11), Col(13)), "760");
  for (int y = 1; y <= 3; ++y) EXPECT_TRUE(AllAttr(p, Row(y), Col(5), Col(16), kNormal)) << y;
}

TEST_F(EditTest, EnterInFieldsKeepsValuesAndReportsTheChange) {
  std::vector<FieldDesc> f = {TextField(4, 1, 12, "Woofer"), RealField(10, 2, 2, 5, 0.37),
                              WholeField(10, 3, 3, 760)};
  Keys({kRight});
  term.PushText("Sub");
  Keys({kEnterKey, kRight});
  term.PushText("9");
  Keys({kEscKey});  // Esc in a field restores that field only and moves on
  term.PushText("\t 75");
  Keys({kEnterKey, kEnterKey});
  EXPECT_TRUE(DataWindow(w, f, nullptr, true));
  EXPECT_EQ(f[0].text, "Subfer");
  EXPECT_EQ(f[1].value, 0.37);
  EXPECT_EQ(f[2].whole, 75);
  EXPECT_FALSE(IsShown(w));
  EXPECT_EQ(TopWindow(), FullScreen());
}

TEST_F(EditTest, HighlightFollowsTheCurrentFieldAndWraps) {
  std::vector<FieldDesc> f = {RealField(10, 1, 1, 5, 1), RealField(10, 2, 1, 5, 2),
                              RealField(10, 3, 1, 5, 3)};
  std::vector<int> highlighted;
  term.onRead = [&](const TextPage& p) {
    int h = -1, count = 0;
    for (int i = 0; i < 3; ++i)
      if (AllAttr(p, Row(i + 1), Col(11), Col(16), kSwapped)) h = i, ++count;
    highlighted.push_back(count == 1 ? h : -1);
    rows.push_back(p.cursorY);
  };
  Keys({kUp, kDown, kDown, kDown, kEnd, kHome, CharKey('x'), kEnterKey});
  EXPECT_FALSE(DataWindow(w, f, nullptr, true));
  EXPECT_EQ(highlighted, (std::vector<int>{0, 2, 0, 1, 2, 2, 0, 0}));
  EXPECT_EQ(rows.front(), Row(1));
  EXPECT_EQ(rows[1], Row(3));
}

TEST_F(EditTest, SingleFieldWindowEditsAtOnce) {
  std::vector<FieldDesc> f = {WholeField(10, 1, 3, 10)};
  term.PushText("42");
  Keys({kEnterKey});
  EXPECT_TRUE(DataWindow(w, f, nullptr, true));
  EXPECT_EQ(f[0].whole, 42);  // typed as written (in place over " 10" it used to give 420)
  EXPECT_EQ(term.KeysRead(), 3);
  EXPECT_EQ(cursors.front(), Col(11));  // the editor's cursor, not the window's
  // While it was edited the field showed highlighted.
  EXPECT_TRUE(AllAttr(Shown(), Row(1), Col(11), Col(13), kSwapped));
  EXPECT_FALSE(IsShown(w));
}

TEST_F(EditTest, HelpOnlyForRealFieldsInsideTheEditor) {
  std::vector<FieldDesc> f = {TextField(4, 1, 12, "M"), WholeField(10, 2, 3, 1),
                              RealField(10, 3, 1, 5, 2)};
  std::vector<int> asked;
  Keys({kF1, kRight, kF1, kEnterKey, kRight, kF1, kEnterKey, kF1, kRight, kF1, kEnterKey,
        kEnterKey});
  DataWindow(
      w, f, [&](int i) { asked.push_back(i); }, true);
  EXPECT_EQ(asked, (std::vector<int>{0, 2, 2}));
  EXPECT_EQ(term.Pending(), 0u);
}

TEST_F(EditTest, HelpWindowInsideADataWindowLeavesItIntact) {
  std::vector<FieldDesc> f = {RealField(10, 1, 1, 5, 1), RealField(10, 2, 1, 5, 2)};
  Keys({kF1, kDown, kEnterKey});
  DataWindow(
      w, f,
      [&](int) {
        WindowSpec s;
        s.X1 = 0, s.Y1 = 0, s.X2 = 79, s.Y2 = 24;
        Window h = OpenWindow(s);
        WriteText("help");
        CloseWindow(h);
      },
      false);
  const TextPage& p = Page();
  EXPECT_EQ(Text(p, Row(1), Col(11), Col(16)), "   1.0");
  EXPECT_EQ(Text(p, Row(2), Col(11), Col(16)), "   2.0");
  EXPECT_TRUE(AllAttr(p, Row(2), Col(11), Col(16), kNormal));
  EXPECT_EQ(WindowInfo(w).Fore, Black);  // the colours are swapped back
}

}  // namespace
}  // namespace woof
