#include "platform/tty/signals.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <iterator>
#include <string_view>

#include "platform/tty/curses_terminal.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>

namespace woof {

namespace {

// ---- Process-wide state shared with the signal handlers -------------------------------------
// Only what an async-signal-safe handler may touch: plain flags, file descriptors, a byte buffer.

volatile sig_atomic_t endRequested = 0;  // SIGTERM or SIGHUP arrived
volatile sig_atomic_t resized = 0;       // SIGWINCH arrived
volatile sig_atomic_t cursesActive = 0;  // the terminal is in curses mode
int wakePipe[2] = {-1, -1};              // written by handlers so that the key wait wakes
int ttyFd = -1;                          // where the reset strings go
struct termios savedTermios;             // the terminal's modes before curses took it over
bool haveSavedTermios = false;
char resetBytes[512];  // precomputed: leave attributes, keypad and alternate screen, show cursor
size_t resetLength = 0;

// SIGTERM and SIGHUP ask the program to end; SIGWINCH reports a resize; every other signal here
// is fatal: restore the terminal and die of it.
constexpr int kEndSignals[] = {SIGTERM, SIGHUP};
constexpr int kAllSignals[] = {SIGINT, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS,
                               SIGFPE, SIGTERM, SIGHUP,  SIGWINCH};
struct sigaction oldActions[std::size(kAllSignals)];
bool handlersInstalled = false;

void RestoreTerminalNow() {
  if (!cursesActive || ttyFd < 0) return;
  size_t done = 0;
  while (done < resetLength) {
    ssize_t n = write(ttyFd, resetBytes + done, resetLength - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  if (haveSavedTermios) tcsetattr(ttyFd, TCSANOW, &savedTermios);
  cursesActive = 0;
}

void OnFatalSignal(int sig) {
  const int savedErrno = errno;
  RestoreTerminalNow();
  // Back to the default action and raise again: the signal is blocked inside this handler, so it
  // is delivered, and the process ends as it would have, the moment the handler returns.
  struct sigaction dfl;
  std::memset(&dfl, 0, sizeof dfl);
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  raise(sig);
  errno = savedErrno;
}

void Wake() {
  if (wakePipe[1] >= 0) {
    const char b = 0;
    [[maybe_unused]] ssize_t n = write(wakePipe[1], &b, 1);
  }
}

void OnEndSignal(int sig) {
  if (endRequested) {
    // Asked twice: the program did not get back to a key wait, so it ends now.
    OnFatalSignal(sig);
    return;
  }
  const int savedErrno = errno;
  endRequested = 1;
  Wake();
  errno = savedErrno;
}

void OnResize(int) {
  const int savedErrno = errno;
  resized = 1;
  Wake();
  errno = savedErrno;
}

void InstallHandlers() {
  for (size_t i = 0; i < std::size(kAllSignals); ++i) {
    const int sig = kAllSignals[i];
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sigemptyset(&sa.sa_mask);
    // Other terminal signals wait while one handler runs, so two never write resets at once.
    for (int s : kAllSignals) sigaddset(&sa.sa_mask, s);
    sa.sa_handler = OnFatalSignal;
    for (int s : kEndSignals)
      if (s == sig) sa.sa_handler = OnEndSignal;
    if (sig == SIGWINCH) sa.sa_handler = OnResize;
    sigaction(sig, &sa, &oldActions[i]);
  }
  handlersInstalled = true;
}

void RestoreHandlers() {
  if (!handlersInstalled) return;
  for (size_t i = 0; i < std::size(kAllSignals); ++i)
    sigaction(kAllSignals[i], &oldActions[i], nullptr);
  handlersInstalled = false;
}

// Appends terminfo string `cap` to the reset bytes, without its padding ("$<5>"), which only
// matters to real serial terminals.
void AppendReset(const char* cap) {
  const char* s = tigetstr(cap);
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return;
  for (size_t i = 0; s[i] != '\0'; ++i) {
    if (s[i] == '$' && s[i + 1] == '<') {
      const char* close = std::strchr(s + i, '>');
      if (close != nullptr) {
        i = static_cast<size_t>(close - s);
        continue;
      }
    }
    if (resetLength + 1 < sizeof resetBytes) resetBytes[resetLength++] = s[i];
  }
}

}  // namespace

void PrecomputeReset() {
  resetLength = 0;
  // CAN first: it abandons an escape sequence curses may have been half-way through writing.
  resetBytes[resetLength++] = '\x18';
  AppendReset("sgr0");
  AppendReset("op");
  AppendReset("rmkx");
  AppendReset("rmcup");
  AppendReset("cnorm");
  // Bracketed paste off (set at the start; not in the terminal's description).
  for (const char c : std::string_view("\x1b[?2004l"))
    if (resetLength + 1 < sizeof resetBytes) resetBytes[resetLength++] = c;
}

bool StartSignalHandling(int fd) {
  if (pipe(wakePipe) != 0) return false;
  for (int p : wakePipe) {
    fcntl(p, F_SETFL, fcntl(p, F_GETFL) | O_NONBLOCK);
    fcntl(p, F_SETFD, FD_CLOEXEC);
  }
  ttyFd = fd;
  haveSavedTermios = ttyFd >= 0 && tcgetattr(ttyFd, &savedTermios) == 0;
  endRequested = 0;
  resized = 0;
  InstallHandlers();
  return true;
}

void StopSignalHandling() {
  RestoreHandlers();
  for (int& p : wakePipe) {
    if (p >= 0) close(p);
    p = -1;
  }
  ttyFd = -1;
  haveSavedTermios = false;
}

void SetCursesActive(bool active) {
  cursesActive = active ? 1 : 0;
}

bool CursesActive() {
  return cursesActive != 0;
}

bool TakeResize() {
  if (!resized) return false;
  resized = 0;
  return true;
}

int WakeFd() {
  return wakePipe[0];
}

void DrainWake() {
  char drain[64];
  while (read(wakePipe[0], drain, sizeof drain) > 0) {
  }
}

bool EndRequested() {
  return endRequested != 0;
}

}  // namespace woof
