#include "ui/msg.h"

#include <gtest/gtest.h>

#include <string>

#include "ui/colors.h"
#include "ui/screen_fixture.h"

namespace woof {
namespace {

class MsgTest : public ScreenTest {
 protected:
  // Shows a message through `show`, answering its wait with one key; returns the page as the
  // user saw it while the window waited.
  template <typename F>
  TextPage ShowAndAnswer(F show) {
    const int read = term.KeysRead();
    term.Push(CharKey(' '));
    show();
    EXPECT_EQ(term.KeysRead(), read + 1);
    return Shown();
  }
};

TEST_F(MsgTest, NoHelpAvailableWindow) {
  const TextPage before = Page();
  const TextPage p = ShowAndAnswer([] { NoItemHelp(3); });
  const uint8_t a = Attr(Black, LightGreen);
  // Columns 5 to 26, rows 2 to 4, double frame, the title centred in the top border.
  EXPECT_EQ(Text(p, 2, 4, 27),
            " \xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
            "HELP"
            "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB ")
      << Dump(p);
  EXPECT_EQ(Text(p, 3, 4, 27), " \xBA No help available. \xBA ");
  EXPECT_EQ(Text(p, 4, 5, 26), "\xC8" + std::string(20, '\xCD') + "\xBC");
  for (int y = 2; y <= 4; ++y) EXPECT_TRUE(AllAttr(p, y, 5, 26, a)) << y;
  EXPECT_EQ(p.At(4, 3), Cell{});
  EXPECT_EQ(p.At(27, 3), Cell{});
  EXPECT_EQ(p.At(6, 5), Cell{});
  EXPECT_FALSE(p.cursorVisible);
  // The key closes the window and the screen beneath comes back.
  EXPECT_EQ(Page(), before);
}

TEST_F(MsgTest, KindsTitlesColoursAndPlaces) {
  struct Case {
    void (*show)();
    const char* title;
    uint8_t attr;
    int y1;
  } cases[] = {
      {[] { ShowInfo("Done."); }, "INFO", Attr(Blue, White), 8},
      {[] { ShowError("Done."); }, "ERROR", Attr(Red, White), 8},
      {[] { ShowMessage("Done.", "in PFEXD"); }, "in PFEXD", Attr(Blue, White), 8},
      {[] { ShowHelp("Done."); }, "HELP", Attr(Black, LightGreen), 2},
  };
  for (const Case& c : cases) {
    ResetWindows();
    const TextPage p = ShowAndAnswer(c.show);
    // "Done." is five wide: columns 5 to 13, inner width 7.
    const std::string title = c.title;
    const int iw = 7;
    const int len = std::min<int>(title.size(), iw);
    std::string top = "\xC9" + std::string(iw, '\xCD') + "\xBB";
    top.replace((iw - len) / 2 + 1, len, title.substr(0, len));
    EXPECT_EQ(Text(p, c.y1, 5, 13), top) << c.title;
    EXPECT_EQ(Text(p, c.y1 + 1, 5, 13), "\xBA Done. \xBA") << c.title;
    EXPECT_EQ(p.At(5, c.y1 + 2).ch, 200) << c.title;
    EXPECT_TRUE(AllAttr(p, c.y1 + 1, 5, 13, c.attr)) << c.title;
    EXPECT_TRUE(AllAttr(p, c.y1, 5, 13, c.attr)) << c.title;
  }
}

TEST_F(MsgTest, WindowFitsTheLongestLine) {
  const TextPage p = ShowAndAnswer([] { ShowHelp("one\rtwo\rthe third line"); });
  // 14 characters: columns 5 to 22, rows 2 to 6.
  EXPECT_EQ(p.At(22, 2).ch, 187) << Dump(p);
  EXPECT_EQ(p.At(22, 6).ch, 188);
  EXPECT_EQ(p.At(23, 4), Cell{});
  EXPECT_EQ(Text(p, 3, 6, 21), " one            ");
  EXPECT_EQ(Text(p, 4, 6, 21), " two            ");
  EXPECT_EQ(Text(p, 5, 6, 21), " the third line ");
}

TEST_F(MsgTest, EmptyLineCountsInTheHeightButLinesBelowMoveUp) {
  const TextPage p = ShowAndAnswer([] { ShowInfo("first\r\rthird"); });
  // Three lines: rows 8 to 12; the third line shows on the second row, the last row is blank.
  EXPECT_EQ(p.At(5, 12).ch, 200) << Dump(p);
  EXPECT_EQ(Text(p, 9, 6, 12), " first ");
  EXPECT_EQ(Text(p, 10, 6, 12), " third ");
  EXPECT_EQ(Text(p, 11, 6, 12), "       ");
  EXPECT_TRUE(AllAttr(p, 11, 6, 12, Attr(Blue, White)));
}

TEST_F(MsgTest, LongLinesWrapAndTallTextsMoveUp) {
  std::string text(75, 'x');
  text[60] = 'L';  // the 61st character, the last of a line
  for (int i = 0; i < 20; ++i) text += "\rrow" + std::to_string(i);
  const TextPage p = ShowAndAnswer([&] { ShowError(text); });
  // A word longer than a line is cut at 61 characters and goes on below; the 22 lines move the
  // window up to row 1, so that the last one is still inside it.
  EXPECT_EQ(p.At(5, 1).ch, 201) << Dump(p);
  EXPECT_EQ(p.At(69, 1).ch, 187);
  EXPECT_EQ(p.At(5, 24).ch, 200);
  EXPECT_EQ(Text(p, 2, 6, 68), " " + std::string(60, 'x') + "L" + " ");
  EXPECT_EQ(Text(p, 3, 6, 21), " " + std::string(14, 'x') + " ");
  EXPECT_EQ(Text(p, 4, 6, 10), " row0");
  EXPECT_EQ(Text(p, 23, 6, 11), " row19");
}

TEST_F(MsgTest, ALongLineBreaksBetweenWords) {
  const std::string path = "/tmp/" + std::string(70, 'd') + "/woofcalc.ses";
  const TextPage p = ShowAndAnswer([&] {
    ShowInfo("Another Woofcalc is using the session file; this one will not save it. " + path);
  });
  // The first line ends at the last blank within 61 characters, which is not carried over.
  EXPECT_EQ(Text(p, 9, 6, 68), " Another Woofcalc is using the session file; this one will not ")
      << Dump(p);
  EXPECT_EQ(Text(p, 10, 6, 15), " save it. ");
  EXPECT_EQ(Text(p, 11, 7, 67), path.substr(0, 61));
  EXPECT_EQ(Text(p, 12, 6, 6 + static_cast<int>(path.size()) - 60), " " + path.substr(61) + " ");
}

TEST_F(MsgTest, WindowIsGoneEvenWhenInputEnds) {
  const TextPage before = Page();
  EXPECT_THROW(ShowInfo("no key"), InputEnded);
  EXPECT_EQ(Page(), before);
  EXPECT_EQ(TopWindow(), FullScreen());
}

TEST_F(MsgTest, KeysTypedTogetherAnswerTheMessagesInTurn) {
  term.PushBurst({CharKey('a'), CharKey('b')});
  term.Push(CharKey('c'));
  ShowInfo("one");
  ShowInfo("two");
  EXPECT_EQ(term.KeysFlushed(), 0);
  EXPECT_EQ(Text(Shown(), 9, 6, 10), " two ");
  EXPECT_EQ(term.Pending(), 1u);  // c is left for what comes next
}

}  // namespace
}  // namespace woof
