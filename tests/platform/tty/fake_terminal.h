// A pseudo-terminal whose far end plays the terminal, for tests of the real terminal's paths.
#pragma once
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/tty/curses_terminal.h"

namespace woof {

// The far end of a pseudo-terminal, playing the terminal: it records what the program writes and,
// step by step, waits until the output since the previous step holds the step's text, lets
// `delay` pass and types the reply (an answer to a query or a key). A step not reached within 5 s
// hangs the line up, so a program that waits for the wrong thing ends with InputEnded instead of
// hanging the test.
class FakeTerminal {
 public:
  struct Step {
    std::string waitFor;
    std::string reply;
    int delayMs = 0;
  };

  FakeTerminal(int xpixel, int ypixel, int rows = 25, int cols = 80) {
    struct winsize ws = {};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_xpixel = static_cast<unsigned short>(xpixel);
    ws.ws_ypixel = static_cast<unsigned short>(ypixel);
    if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) return;
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    in_ = fdopen(dup(slave_), "r");
    out_ = fdopen(dup(slave_), "w");
  }
  ~FakeTerminal() {
    Stop();
    if (in_) std::fclose(in_);
    if (out_) std::fclose(out_);
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }
  bool Ok() const { return in_ != nullptr && out_ != nullptr; }
  std::FILE* In() const { return in_; }
  std::FILE* Out() const { return out_; }

  void Play(std::vector<Step> steps) {
    steps_ = std::move(steps);
    stop_ = false;
    thread_ = std::thread([this] { Run(); });
  }
  // Ends the play; what the program wrote before is all in Output() (a busy machine may not have
  // let the reader see it yet).
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (master_ < 0) return;
    char buf[4096];
    for (struct pollfd p = {master_, POLLIN, 0}; poll(&p, 1, 0) > 0;) {
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      std::lock_guard<std::mutex> lock(mutex_);
      output_.append(buf, static_cast<size_t>(n));
    }
  }
  std::string Output() {
    std::lock_guard<std::mutex> lock(mutex_);
    return output_;
  }
  // Where in the output each step's text was seen (npos: not reached).
  size_t SeenAt(size_t step) {
    std::lock_guard<std::mutex> lock(mutex_);
    return step < seenAt_.size() ? seenAt_[step] : std::string::npos;
  }

 private:
  void Run() {
    size_t step = 0, from = 0;
    auto stepStart = std::chrono::steady_clock::now();
    while (!stop_) {
      if (step < steps_.size() &&
          std::chrono::steady_clock::now() - stepStart > std::chrono::seconds(5)) {
        ADD_FAILURE() << "the terminal never showed \"" << steps_[step].waitFor << "\"";
        close(master_);
        master_ = -1;
        return;
      }
      struct pollfd p = {master_, POLLIN, 0};
      if (poll(&p, 1, 10) > 0) {
        char buf[4096];
        const ssize_t n = read(master_, buf, sizeof buf);
        if (n > 0) {
          std::lock_guard<std::mutex> lock(mutex_);
          output_.append(buf, static_cast<size_t>(n));
        }
      }
      if (step >= steps_.size()) continue;
      size_t at;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        at = output_.find(steps_[step].waitFor, from);
        if (at == std::string::npos) continue;
        seenAt_.push_back(at);
        from = at + steps_[step].waitFor.size();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(steps_[step].delayMs));
      const std::string& r = steps_[step].reply;
      if (!r.empty() && write(master_, r.data(), r.size()) < 0) ADD_FAILURE() << "write";
      ++step;
      stepStart = std::chrono::steady_clock::now();
    }
  }

  int master_ = -1, slave_ = -1;
  std::FILE* in_ = nullptr;
  std::FILE* out_ = nullptr;
  std::vector<Step> steps_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string output_;
  std::vector<size_t> seenAt_;
};

inline TextPage PageWith(const char* text) {
  TextPage page;
  for (int i = 0; text[i] != '\0'; ++i) page.At(10 + i, 5) = Cell{uint8_t(text[i]), 0x1E};
  return page;
}

class ThroughPty : public ::testing::Test {
 protected:
  void SetUp() override {
    // Curses would take the size from these rather than from the terminal.
    unsetenv("LINES");
    unsetenv("COLUMNS");
    unsetenv("KITTY_WINDOW_ID");  // run inside kitty, Auto would not ask the pretend terminal
  }
  std::unique_ptr<CursesTerminal> Open(FakeTerminal& t, GraphicsMode mode) {
    CursesTerminal::Options o;
    o.in = t.In();
    o.out = t.Out();
    o.term = "xterm-256color";
    o.handleSignals = false;
    o.graphics = mode;
    std::string why;
    auto term = CursesTerminal::Open(o, &why);
    EXPECT_TRUE(term) << why;
    return term;
  }
};

}  // namespace woof
