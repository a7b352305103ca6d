// Keys through the real terminal and a pseudo-terminal: pasted text, bursts of keys.
#include <gtest/gtest.h>

#include "platform/tty/fake_terminal.h"

namespace woof {
namespace {

using KeysThroughPty = ThroughPty;

TEST_F(KeysThroughPty, ABurstIsDeliveredWholeAndAPasteIsTypedAsText) {
  FakeTerminal t(800, 400);
  ASSERT_TRUE(t.Ok());
  // The paste holds a line end, a tab and an Esc that must not act as keys; the Enter after the
  // paste's end mark is a key again.
  t.Play({{"HELLO", "123"},
          {"",
           "\x1b[200~4\r\t\x1b"
           "5\x1b[201~\r",
           100}});
  auto term = Open(t, GraphicsMode::Braille);
  ASSERT_TRUE(term);
  const TextPage page = PageWith("HELLO");
  std::string got;
  for (int i = 0; i < 6; ++i) {
    const Key k = term->ReadKey(page);
    got += k.ch == kEnter ? '|' : static_cast<char>(k.ch);
  }
  EXPECT_EQ(got, "12345|");
  term.reset();
  t.Stop();
  const std::string out = t.Output();
  const size_t on = out.find("\x1b[?2004h"), off = out.rfind("\x1b[?2004l");
  EXPECT_NE(on, std::string::npos) << "bracketed paste was not asked for";
  EXPECT_NE(off, std::string::npos) << "bracketed paste was left on";
  EXPECT_LT(on, off);
}

TEST_F(KeysThroughPty, APasteWithoutItsEndMarkEndsWithTheBurst) {
  FakeTerminal t(800, 400);
  ASSERT_TRUE(t.Ok());
  t.Play({{"HELLO", "\x1b[200~7"}, {"", "\r", 200}});
  auto term = Open(t, GraphicsMode::Braille);
  ASSERT_TRUE(term);
  const TextPage page = PageWith("HELLO");
  EXPECT_EQ(term->ReadKey(page), CharKey('7'));
  EXPECT_EQ(term->ReadKey(page), CharKey(kEnter));  // typed later: a key, not pasted text
}

TEST_F(KeysThroughPty, ALongActionDiscardsOnlyTheKeysThatArriveWhileItRuns) {
  FakeTerminal t(800, 400);
  ASSERT_TRUE(t.Ok());
  t.Play({{"HELLO", "ab"}, {"BUSY", "cd"}, {"", "e", 400}});
  auto term = Open(t, GraphicsMode::Braille);
  ASSERT_TRUE(term);
  EXPECT_EQ(term->ReadKey(PageWith("HELLO")), CharKey('a'));
  term->KeepKeysTypedSoFar();  // the action begins with b typed ahead
  term->Paint(PageWith("BUSY"));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // c and d arrive meanwhile
  term->FlushKeys();
  EXPECT_EQ(term->ReadKey(PageWith("HELLO")), CharKey('b'));
  EXPECT_EQ(term->ReadKey(PageWith("HELLO")), CharKey('e'));
}

TEST_F(KeysThroughPty, TooSmallSaysWhatToDoAsksToGrowAndEndsOnEscQOrCtrlC) {
  for (const char* end : {"\x1b", "q", "\x03"}) {
    SCOPED_TRACE(end[0] == 27 ? "Esc" : end);
    FakeTerminal t(800, 400, 24, 80);
    ASSERT_TRUE(t.Ok());
    t.Play({{"press Esc or q", "x"}, {"", end, 100}});
    auto term = Open(t, GraphicsMode::Braille);
    ASSERT_TRUE(term);
    EXPECT_THROW(term->ReadKey(PageWith("HELLO")), InputEnded);  // the x was not a key
    term.reset();
    t.Stop();
    const std::string out = t.Output();
    EXPECT_NE(out.find("This one has 80x24."), std::string::npos);
    EXPECT_NE(out.find("Make the window larger, or press Esc or q to end Woofcalc."),
              std::string::npos);
    EXPECT_NE(out.find("\x1b[8;25;80t"), std::string::npos) << "no resize request";
    EXPECT_EQ(out.find("HELLO"), std::string::npos);
  }
}

}  // namespace
}  // namespace woof
