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

volatile sig_atomic_t endRequested = 0;  // a signal asked the program to end
volatile sig_atomic_t endSignal = 0;     // which one: the first that asked
volatile sig_atomic_t resized = 0;       // SIGWINCH arrived
volatile sig_atomic_t resumed = 0;       // the full screen was left for a stop in the background
volatile sig_atomic_t cursesActive = 0;  // the terminal is in curses mode
int wakePipe[2] = {-1, -1};              // written by handlers so that the key wait wakes
int ttyFd = -1;                          // where the reset strings go
struct termios savedTermios;             // the terminal's modes before curses took it over
bool haveSavedTermios = false;
char resetBytes[512];  // precomputed: leave attributes, keypad and alternate screen, show cursor
size_t resetLength = 0;

// Every signal whose default action ends the process is handled, so that the terminal is never
// left raw. Those sent by something outside (kill, a closing terminal, a resource limit, a timer)
// ask the program to end: it unwinds at its next key wait and keeps the session as at any other
// exit. Ctrl-C and Ctrl-\ arrive as characters in raw mode, so SIGINT and SIGQUIT come from
// outside too.
constexpr int kEndSignals[] = {
    SIGTERM,   SIGHUP,  SIGINT,  SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
    SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGPIPE, SIGIO,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
// The program's own faults: restore the terminal and die of the signal at once; the session file
// stays as it was last saved.
constexpr int kCrashSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};
// Signals that the program started with ignored stay ignored (nohup), except these four, which
// the program has always answered.
constexpr int kAlwaysHandled[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

// The handled signals: the above, SIGWINCH and the real-time signals (whose number is known only
// at run time), with the actions they had before.
constexpr size_t kMaxHandled = 96;
int handled[kMaxHandled];
struct sigaction oldActions[kMaxHandled];
size_t handledCount = 0;
bool handlersInstalled = false;

template <size_t N>
bool In(const int (&list)[N], int sig) {
  for (int s : list)
    if (s == sig) return true;
  return false;
}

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
  endSignal = sig;
  Wake();
  errno = savedErrno;
}

// SIGTTIN or SIGTTOU: the program read or set up the terminal while in the background. The full
// screen is left first (the handler blocks both signals, so the terminal takes the reset even
// from the background), then the program stops as by default; once continued it takes the
// screen again at its next key wait, as after a resize.
void OnBackground(int) {
  const int savedErrno = errno;
  if (cursesActive) {
    RestoreTerminalNow();
    resumed = 1;
  }
  raise(SIGSTOP);
  if (resumed) {
    resized = 1;
    Wake();
  }
  errno = savedErrno;
}

void OnResize(int) {
  const int savedErrno = errno;
  resized = 1;
  Wake();
  errno = savedErrno;
}

void InstallHandlers() {
  handledCount = 0;
  auto add = [](int sig) {
    if (handledCount < kMaxHandled) handled[handledCount++] = sig;
  };
  for (int s : kEndSignals) add(s);
  for (int s : kCrashSignals) add(s);
  add(SIGWINCH);
  add(SIGTTIN);
  add(SIGTTOU);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) add(s);

  sigset_t all;
  sigemptyset(&all);
  for (size_t i = 0; i < handledCount; ++i) sigaddset(&all, handled[i]);
  for (size_t i = 0; i < handledCount; ++i) {
    const int sig = handled[i];
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    // Other terminal signals wait while one handler runs, so two never write resets at once.
    sa.sa_mask = all;
    sa.sa_handler = In(kCrashSignals, sig) ? OnFatalSignal : OnEndSignal;
    if (sig == SIGWINCH) sa.sa_handler = OnResize;
    if (sig == SIGTTIN || sig == SIGTTOU) sa.sa_handler = OnBackground;
    sigaction(sig, &sa, &oldActions[i]);
    if (oldActions[i].sa_handler == SIG_IGN && !In(kAlwaysHandled, sig) && sig != SIGWINCH)
      sigaction(sig, &oldActions[i], nullptr);
  }
  handlersInstalled = true;
}

void RestoreHandlers() {
  if (!handlersInstalled) return;
  for (size_t i = 0; i < handledCount; ++i) sigaction(handled[i], &oldActions[i], nullptr);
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
  endSignal = 0;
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

bool TakeResume() {
  if (!resumed) return false;
  resumed = 0;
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

int EndSignal() {
  return endSignal;
}

}  // namespace woof
