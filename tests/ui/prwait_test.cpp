// The wait for the spooler on the screen: the "Printing..." window, Esc to cancel, the deadline
// of a hanging lp or lpstat, and a request to end the program during the wait; with stand-in
// spooler programs on PATH and the real process runner.
#include "ui/prwait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "print/fake_spooler.h"
#include "print/printer.h"
#include "ui/screen_fixture.h"
#include "ui/video.h"

namespace woof {
namespace {

using namespace std::chrono_literals;

const char* QueueQ(const char* name) {
  return std::string_view(name) == "WOOFCALC_PRINTER" ? "q" : nullptr;
}

class PrintWaitTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    spooler.SetTimeouts(400ms, 600ms);
    SetPrinter(&spooler);
    SetPosition(1, 3);
    WriteText("the system data");
    fake.AcceptingLpstat("q");
    // A key for the message window at the end.
    term.Push(CharKey(' '));
    term.onPoll = [this](const TextPage& p) {
      if (PageText(p).find("Printing...") == std::string::npos) return;
      if (!sawWindow) waitPage = p;
      sawWindow = true;
      if (onWindow) {
        if (const std::optional<Key> k = onWindow()) term.PushPolled(*k);
      }
    };
  }
  void TearDown() override {
    SetPrinter(nullptr);
    ScreenTest::TearDown();
  }
  std::chrono::milliseconds PrintTimed() {
    const auto t0 = std::chrono::steady_clock::now();
    PrintScreenRows(3, 15, true);
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 t0);
  }

  FakeSpooler fake;
  PosixProcessRunner runner;
  SpoolerPrinter spooler{runner, QueueQ};
  bool sawWindow = false;
  TextPage waitPage;
  std::function<std::optional<Key>()> onWindow;  // what is typed once the window shows
};

TEST_F(PrintWaitTest, EscCancelsAPrintoutThatHangs) {
  fake.Program("lp", "echo $$ > \"$D/pid\"\nexec sleep 60");
  onWindow = [] { return CharKey(kEsc); };
  const TextPage before = Page();
  EXPECT_LT(PrintTimed(), 5s);
  ASSERT_TRUE(sawWindow);
  const std::string waiting = PageText(waitPage);
  EXPECT_NE(waiting.find(" Printing... "), std::string::npos) << waiting;
  EXPECT_NE(waiting.find(" Esc cancels printing "), std::string::npos) << waiting;
  EXPECT_NE(waiting.find("the system data"), std::string::npos) << "the screen stays behind it";
  const std::string shown = PageText(Shown());
  EXPECT_NE(shown.find(" Printing failed! "), std::string::npos) << shown;
  EXPECT_NE(shown.find("cancelled"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("Printing..."), std::string::npos) << "the wait window is gone:" << shown;
  EXPECT_EQ(Page(), before);
  const pid_t pid = fake.PidIn("pid");
  ASSERT_NE(pid, 0);
  EXPECT_FALSE(FakeSpooler::StillRunning(pid));
}

TEST_F(PrintWaitTest, HangingProgramsEndAtTheirDeadline) {
  const std::string hang = "exec 0<&- 1>&- 2>&-\nexec sleep 60";
  struct Case {
    const char* what;
    bool lpstatHangs;
    const char* message;
    const char* why;
  } cases[] = {
      {"lp closes its streams and runs on", false, " Printing failed! ",
       "lp did not answer in time"},
      {"lpstat hangs", true, " Printer not ready! ", "lpstat did not answer in time"},
  };
  for (const Case& c : cases) {
    if (c.lpstatHangs) fake.Program("lpstat", hang);
    fake.Program("lp", c.lpstatHangs ? "cat > /dev/null" : hang);
    sawWindow = false;
    term.Push(CharKey(' '));
    // Other keys typed meanwhile change nothing.
    onWindow = [] { return CharKey('x'); };
    const int pollsBefore = term.Polls();
    EXPECT_LT(PrintTimed(), 5s) << c.what;
    EXPECT_TRUE(sawWindow) << c.what;
    EXPECT_GT(term.Polls() - pollsBefore, 3) << c.what << ": keys are served while it waits";
    const std::string shown = PageText(Shown());
    EXPECT_NE(shown.find(c.message), std::string::npos) << c.what << shown;
    EXPECT_NE(shown.find(c.why), std::string::npos) << c.what << shown;
  }
}

TEST_F(PrintWaitTest, EndingTheProgramDuringTheWaitKillsTheSpoolerProgram) {
  fake.Program("lp", "echo $$ > \"$D/pid\"\nexec sleep 60");
  onWindow = []() -> std::optional<Key> { throw InputEnded{}; };
  const TextPage before = Page();
  EXPECT_THROW(PrintScreenRows(3, 15, true), InputEnded);
  EXPECT_TRUE(sawWindow);
  EXPECT_EQ(Page(), before) << "the wait window is closed on the way out";
  const pid_t pid = fake.PidIn("pid");
  ASSERT_NE(pid, 0);
  EXPECT_FALSE(FakeSpooler::StillRunning(pid));
}

}  // namespace
}  // namespace woof
