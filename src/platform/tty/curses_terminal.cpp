#include "platform/tty/curses_terminal.h"

#include <errno.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/cp437.h"
#include "platform/imageout.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>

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

std::optional<Key> KeyFromCurses(bool isKeyCode, unsigned code) {
  if (isKeyCode) {
    if (code == static_cast<unsigned>(KEY_F(1))) return ScanKey(kScanF1);
    switch (code) {
      case KEY_HOME:
      case KEY_A1:
      case KEY_FIND:
        return ScanKey(kScanHome);
      case KEY_END:
      case KEY_C1:
      case KEY_SELECT:
        return ScanKey(kScanEnd);
      case KEY_UP:
        return ScanKey(kScanUp);
      case KEY_DOWN:
        return ScanKey(kScanDown);
      case KEY_LEFT:
        return ScanKey(kScanLeft);
      case KEY_RIGHT:
        return ScanKey(kScanRight);
      case KEY_PPAGE:
      case KEY_A3:
        return ScanKey(kScanPgUp);
      case KEY_NPAGE:
      case KEY_C3:
        return ScanKey(kScanPgDn);
      case KEY_IC:
        return ScanKey(kScanIns);
      case KEY_DC:
        return ScanKey(kScanDel);
      case KEY_BACKSPACE:
        return CharKey(kBackspace);
      case KEY_ENTER:
        return CharKey(kEnter);
      default:
        return std::nullopt;
    }
  }
  switch (code) {
    case 8:
    case 127:
      return CharKey(kBackspace);
    case 9:
      return CharKey(kTab);
    case 10:
    case 13:
      return CharKey(kEnter);
    case 27:
      return CharKey(kEsc);
    case 3:
      return CharKey(kCtrlC);
    default:
      if (code >= 32 && code < 127) return CharKey(static_cast<uint8_t>(code));
      return std::nullopt;
  }
}

std::optional<GraphicsMode> GraphicsModeFromName(std::string_view name) {
  if (name == "auto") return GraphicsMode::Auto;
  if (name == "sixel") return GraphicsMode::Sixel;
  if (name == "kitty") return GraphicsMode::Kitty;
  if (name == "braille") return GraphicsMode::Braille;
  return std::nullopt;
}

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Reads the decimal number at bytes[*i], moving *i past it; nullopt when no digit is there. Large
// values stop growing rather than overflow.
std::optional<int> ReadNumber(std::string_view bytes, size_t* i) {
  if (*i >= bytes.size() || !IsDigit(bytes[*i])) return std::nullopt;
  int v = 0;
  while (*i < bytes.size() && IsDigit(bytes[*i])) {
    v = std::min(v * 10 + (bytes[*i] - '0'), 1000000);
    ++*i;
  }
  return v;
}

}  // namespace

std::optional<std::vector<int>> ParseDeviceAttributes(std::string_view bytes) {
  static constexpr std::string_view kIntro = "\x1b[?";
  for (size_t at = bytes.find(kIntro); at != std::string_view::npos;
       at = bytes.find(kIntro, at + 1)) {
    std::vector<int> attrs;
    size_t i = at + kIntro.size();
    bool any = false;  // a parameter has begun: an empty one between semicolons counts as 0
    int value = 0;
    for (; i < bytes.size(); ++i) {
      const char c = bytes[i];
      if (IsDigit(c)) {
        value = std::min(value * 10 + (c - '0'), 1000000);
        any = true;
      } else if (c == ';') {
        attrs.push_back(value);
        value = 0;
        any = true;
      } else {
        break;
      }
    }
    if (i < bytes.size() && bytes[i] == 'c') {
      if (any) attrs.push_back(value);
      return attrs;
    }
  }
  return std::nullopt;
}

bool AnswerHasSixel(std::string_view bytes) {
  const auto attrs = ParseDeviceAttributes(bytes);
  return attrs && std::find(attrs->begin(), attrs->end(), 4) != attrs->end();
}

std::optional<std::pair<int, int>> ParseTextAreaPixels(std::string_view bytes) {
  static constexpr std::string_view kIntro = "\x1b[4;";
  for (size_t at = bytes.find(kIntro); at != std::string_view::npos;
       at = bytes.find(kIntro, at + 1)) {
    size_t i = at + kIntro.size();
    const auto height = ReadNumber(bytes, &i);
    if (!height || i >= bytes.size() || bytes[i] != ';') continue;
    ++i;
    const auto width = ReadNumber(bytes, &i);
    if (!width || i >= bytes.size() || bytes[i] != 't') continue;
    if (*width > 0 && *height > 0) return std::make_pair(*width, *height);
  }
  return std::nullopt;
}

GraphicsMode ChooseGraphics(GraphicsMode option, const char* term, const char* kittyWindowId,
                            const std::function<std::string()>& askDeviceAttributes) {
  if (option != GraphicsMode::Auto) return option;
  const std::string_view t = term ? term : "";
  if (t.find("kitty") != std::string_view::npos) return GraphicsMode::Kitty;
  // A multiplexer started inside kitty inherits the variable but keeps the images to itself.
  const bool multiplexer = t.rfind("screen", 0) == 0 || t.rfind("tmux", 0) == 0;
  if (kittyWindowId != nullptr && *kittyWindowId != '\0' && !multiplexer)
    return GraphicsMode::Kitty;
  if (askDeviceAttributes && AnswerHasSixel(askDeviceAttributes())) return GraphicsMode::Sixel;
  return GraphicsMode::Braille;
}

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

CursesTerminal::Impl* activeTerminal = nullptr;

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

void AtExitRestore();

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

void PrecomputeReset() {
  resetLength = 0;
  // CAN first: it abandons an escape sequence curses may have been half-way through writing.
  resetBytes[resetLength++] = '\x18';
  AppendReset("sgr0");
  AppendReset("op");
  AppendReset("rmkx");
  AppendReset("rmcup");
  AppendReset("cnorm");
}

bool LocaleIsUtf8() {
  const char* cs = nl_langinfo(CODESET);
  return cs != nullptr && (std::strcmp(cs, "UTF-8") == 0 || std::strcmp(cs, "utf8") == 0);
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

}  // namespace

bool EndRequested() {
  return endRequested != 0;
}

struct CursesTerminal::Impl {
  SCREEN* screen = nullptr;
  std::FILE* in = nullptr;
  std::FILE* out = nullptr;
  int inFd = -1;
  int outFd = -1;
  std::string term;
  GraphicsMode graphics = GraphicsMode::Auto;  // Auto until the first graph has chosen
  bool signals = false;
  bool utf8 = true;
  int colours = 2;
  int pairs = 0;
  TextPage last;
  bool lastValid = false;  // false: the next paint sends every cell
  int cursorState = -1;    // what curs_set was last told

  ~Impl();
  void Setup();
  void DrawCells(const TextPage& page, int ox, int oy);
  void ShowTooSmall(int rows, int cols);
  bool TooSmall() const { return LINES < kRows || COLS < kCols; }
  void SetCursor(bool visible);
  void AfterResize();
  // Waits for the next input from curses; throws InputEnded when input ends or the program is
  // asked to end. Returns KEY_CODE_YES or OK with the code in *code.
  int WaitInput(wint_t* code);
  // WaitInput without the terminal's own reports (answers to queries that came too late) and
  // the escape sequences of keys curses does not know: either would otherwise read as Esc.
  int NextInput(wint_t* code);
  // After an Esc: TRUE when what follows at once is a report, which is then read and dropped;
  // otherwise what was looked at is given back to curses.
  bool DropReport();

  // Graphs.
  bool WriteAll(std::string_view bytes);
  // Sends `query` to the terminal and reads the answers raw until a device attributes answer
  // (which every query here ends with, so that nothing comes after it) or about 200 ms.
  std::string Ask(std::string_view query);
  std::pair<int, int> CellPixels();  // (width, height) of a character cell in pixels
  std::string MoveTo(int row, int col);
  // Black, and known to be: the next update clears the terminal outright, whatever images or
  // cells curses has lost track of. `now`: that update is made at once.
  void BlankScreen(bool now);
  void DrawGraph(const Raster& raster);
  void DrawBraille(const Raster& raster);
};

namespace {

// Leaves curses mode with the screen blank, so that on a terminal without an alternate screen
// the program's page does not stay beneath the shell.
void LeaveCurses() {
  if (!cursesActive) return;
  wbkgdset(stdscr, ' ');
  werase(stdscr);
  curs_set(1);
  wnoutrefresh(stdscr);
  doupdate();
  endwin();
  cursesActive = 0;
}

void AtExitRestore() {
  if (activeTerminal != nullptr) LeaveCurses();
}

}  // namespace

std::unique_ptr<CursesTerminal> CursesTerminal::Open(const Options& options, std::string* why) {
  std::string dummy;
  std::string& reason = why ? *why : dummy;
  if (activeTerminal != nullptr) {
    reason = "Woofcalc: the terminal is already in use.";
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  impl->in = options.in ? options.in : stdin;
  impl->out = options.out ? options.out : stdout;
  impl->inFd = fileno(impl->in);
  const int outFd = fileno(impl->out);
  impl->outFd = outFd;
  impl->graphics = options.graphics;
  if (options.in == nullptr && options.out == nullptr && (!isatty(0) || !isatty(1))) {
    reason = "Woofcalc needs a terminal: standard input and output must both be a terminal.";
    return nullptr;
  }
  if (impl->inFd < 0 || outFd < 0) {
    reason = "Woofcalc: the given files have no file descriptors.";
    return nullptr;
  }

  // Without a UTF-8 character type ncursesw cannot show the box characters. Only LC_CTYPE is
  // taken from the environment: the number formatting must keep its decimal point.
  std::setlocale(LC_CTYPE, "");
  if (!LocaleIsUtf8()) std::setlocale(LC_CTYPE, "C.UTF-8");
  impl->utf8 = LocaleIsUtf8();

  // Look at the terminal's description before anything is sent to it.
  const char* term = options.term ? options.term : std::getenv("TERM");
  if (term == nullptr || *term == '\0') {
    reason = "Woofcalc: TERM is not set, so the terminal type is unknown.";
    return nullptr;
  }
  int err = 0;
  if (setupterm(const_cast<char*>(term), outFd, &err) != OK) {
    reason = std::string("Woofcalc: unknown terminal type \"") + term + "\".";
    return nullptr;
  }
  const char* cup = tigetstr("cup");
  const bool addressable = cup != nullptr && cup != reinterpret_cast<const char*>(-1) &&
                           tigetflag("hc") <= 0 && tigetflag("gn") <= 0;
  del_curterm(cur_term);
  cur_term = nullptr;
  if (!addressable) {
    reason = std::string("Woofcalc: the terminal \"") + term +
             "\" cannot move its cursor, so it cannot show the program's screen.";
    return nullptr;
  }

  impl->signals = options.handleSignals;
  if (impl->signals) {
    if (pipe(wakePipe) != 0) {
      reason = "Woofcalc: cannot create a pipe.";
      return nullptr;
    }
    for (int fd : wakePipe) {
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
      fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    ttyFd = isatty(outFd) ? outFd : (isatty(impl->inFd) ? impl->inFd : -1);
    haveSavedTermios = ttyFd >= 0 && tcgetattr(ttyFd, &savedTermios) == 0;
    endRequested = 0;
    resized = 0;
    // Before newterm, so that curses sees handlers present and installs none of its own.
    InstallHandlers();
  }

  impl->term = term;
  impl->screen = newterm(const_cast<char*>(term), impl->out, impl->in);
  if (impl->screen == nullptr) {
    RestoreHandlers();
    reason = std::string("Woofcalc: cannot start the terminal \"") + term + "\".";
    return nullptr;
  }
  set_term(impl->screen);
  activeTerminal = impl.get();
  cursesActive = 1;
  static bool atExitRegistered = false;
  if (!atExitRegistered) {
    std::atexit(AtExitRestore);
    atExitRegistered = true;
  }
  impl->Setup();
  if (impl->signals) PrecomputeReset();
  return std::unique_ptr<CursesTerminal>(new CursesTerminal(std::move(impl)));
}

void CursesTerminal::Impl::Setup() {
  raw();  // Ctrl-C arrives as character 3, no signal
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  set_escdelay(25);
  // Sequences that terminals send for these keys although their description says otherwise; a
  // sequence left unknown would arrive as a bare Esc followed by letters.
  struct Alt {
    const char* seq;
    int key;
  };
  static const Alt kAlternatives[] = {
      {"\033[1~", KEY_HOME},  {"\033[7~", KEY_HOME},  {"\033[H", KEY_HOME},  {"\033OH", KEY_HOME},
      {"\033[4~", KEY_END},   {"\033[8~", KEY_END},   {"\033[F", KEY_END},   {"\033OF", KEY_END},
      {"\033OP", KEY_F(1)},   {"\033[11~", KEY_F(1)}, {"\033[[A", KEY_F(1)}, {"\033[5~", KEY_PPAGE},
      {"\033[6~", KEY_NPAGE}, {"\033OA", KEY_UP},     {"\033OB", KEY_DOWN},  {"\033OC", KEY_RIGHT},
      {"\033OD", KEY_LEFT},   {"\033[A", KEY_UP},     {"\033[B", KEY_DOWN},  {"\033[C", KEY_RIGHT},
      {"\033[D", KEY_LEFT},
  };
  for (const Alt& a : kAlternatives) define_key(a.seq, a.key);

  if (has_colors() && start_color() == OK) {
    colours = COLORS;
    pairs = COLOR_PAIRS;
    for (int attr = 0; attr < 256; ++attr) {
      const CellStyle s = StyleForAttr(static_cast<uint8_t>(attr), colours, pairs);
      if (s.pair > 0 && s.pair < pairs) init_extended_pair(s.pair, s.fore, s.back);
    }
  } else {
    colours = 2;
    pairs = 0;
  }
  SetCursor(false);
  leaveok(stdscr, TRUE);
  lastValid = false;
}

CursesTerminal::Impl::~Impl() {
  if (screen != nullptr) {
    LeaveCurses();
    delscreen(screen);
    screen = nullptr;
  }
  if (signals) {
    RestoreHandlers();
    for (int& fd : wakePipe) {
      if (fd >= 0) close(fd);
      fd = -1;
    }
    ttyFd = -1;
    haveSavedTermios = false;
  }
  if (activeTerminal == this) activeTerminal = nullptr;
}

CursesTerminal::CursesTerminal(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
CursesTerminal::~CursesTerminal() = default;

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
  if (rows > 1) mvwaddstr(stdscr, rows > 2 ? 2 : 1, 0, now.c_str());
  wnoutrefresh(stdscr);
  doupdate();
}

void CursesTerminal::Impl::AfterResize() {
  struct winsize ws;
  if (ioctl(fileno(out), TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0 &&
      (ws.ws_row != LINES || ws.ws_col != COLS))
    resize_term(ws.ws_row, ws.ws_col);
  // The terminal may have kept, moved or lost any of the old cells: clear and send all.
  clearok(curscr, TRUE);
  lastValid = false;
}

int CursesTerminal::Impl::WaitInput(wint_t* code) {
  for (;;) {
    if (endRequested) throw InputEnded{};
    if (resized) {
      resized = 0;
      *code = KEY_RESIZE;
      return KEY_CODE_YES;
    }
    // Take what curses already holds first: its own buffer is invisible to poll().
    wtimeout(stdscr, 0);
    const int r = wget_wch(stdscr, code);
    if (r != ERR) return r;
    struct pollfd fds[2] = {{inFd, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
    const nfds_t n = wakePipe[0] >= 0 ? 2 : 1;
    if (poll(fds, n, -1) < 0) {
      if (errno == EINTR) continue;
      throw InputEnded{};
    }
    if (n == 2 && (fds[1].revents & POLLIN)) {
      char drain[64];
      while (read(wakePipe[0], drain, sizeof drain) > 0) {
      }
    }
    const short ev = fds[0].revents;
    if (ev & (POLLERR | POLLNVAL)) throw InputEnded{};
    if (ev & (POLLIN | POLLHUP)) {
      // Readable with nothing to read is the end of the input (a hang-up, a closed pipe).
      int available = 0;
      if (ioctl(inFd, FIONREAD, &available) != 0 || available == 0) throw InputEnded{};
    }
  }
}

int CursesTerminal::Impl::NextInput(wint_t* code) {
  for (;;) {
    const int r = WaitInput(code);
    if (r == OK && *code == 27 && DropReport()) continue;
    return r;
  }
}

bool CursesTerminal::Impl::DropReport() {
  // Only what is already there counts: an Esc typed alone comes back without delay.
  wtimeout(stdscr, 0);
  wint_t next = 0;
  const int r = wget_wch(stdscr, &next);
  if (r == ERR) return false;
  if (r == KEY_CODE_YES) {
    ungetch(static_cast<int>(next));
    return false;
  }
  // CSI (answers such as ESC [ ? 62 ; 4 c, unknown keys), DCS and APC (ESC P, ESC _ ... ST).
  const bool csi = next == '[';
  if (!csi && next != 'P' && next != '_') {
    unget_wch(static_cast<wchar_t>(next));
    return false;
  }
  // The rest of a report comes in the same write; a short wait covers a split one.
  wtimeout(stdscr, 25);
  const int limit = csi ? 64 : 8192;
  bool escape = false;
  for (int n = 0; n < limit; ++n) {
    wint_t c = 0;
    const int got = wget_wch(stdscr, &c);
    if (got == ERR) break;
    if (got == KEY_CODE_YES) {
      ungetch(static_cast<int>(c));
      break;
    }
    if (csi) {
      if (c >= 0x40 && c <= 0x7E) break;  // the final byte
    } else {
      if (c == 7 || (escape && c == '\\')) break;  // BEL or ST
      escape = c == 27;
    }
  }
  return true;
}

void CursesTerminal::Paint(const TextPage& page) {
  Impl& m = *impl_;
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

Key CursesTerminal::ReadKey(const TextPage& page) {
  Impl& m = *impl_;
  for (;;) {
    Paint(page);
    wint_t code = 0;
    const int r = m.NextInput(&code);
    if (r == KEY_CODE_YES && code == static_cast<wint_t>(KEY_RESIZE)) {
      m.AfterResize();
      continue;
    }
    // Keys typed while the page cannot be seen are not acted on.
    if (m.TooSmall()) continue;
    if (auto k = KeyFromCurses(r == KEY_CODE_YES, static_cast<unsigned>(code))) return *k;
  }
}

bool CursesTerminal::PollKey(const TextPage& page, Key& k) {
  Impl& m = *impl_;
  Paint(page);
  for (;;) {
    if (endRequested) throw InputEnded{};
    if (resized) {
      resized = 0;
      m.AfterResize();
      Paint(page);
    }
    wtimeout(stdscr, 0);
    wint_t code = 0;
    const int r = wget_wch(stdscr, &code);
    if (r == ERR) {
      // Nothing to read; a hung-up or closed input ends the program as ReadKey would.
      struct pollfd p = {m.inFd, POLLIN, 0};
      if (poll(&p, 1, 0) > 0) {
        if (p.revents & (POLLERR | POLLNVAL)) throw InputEnded{};
        int available = 0;
        if ((p.revents & (POLLIN | POLLHUP)) &&
            (ioctl(m.inFd, FIONREAD, &available) != 0 || available == 0))
          throw InputEnded{};
      }
      return false;
    }
    if (r == OK && code == 27 && m.DropReport()) continue;
    if (r == KEY_CODE_YES && code == static_cast<wint_t>(KEY_RESIZE)) {
      m.AfterResize();
      Paint(page);
      continue;
    }
    if (m.TooSmall()) continue;
    if (auto key = KeyFromCurses(r == KEY_CODE_YES, static_cast<unsigned>(code))) {
      k = *key;
      return true;
    }
  }
}

// ---- Graphs ----------------------------------------------------------------------------------

namespace {
// Kitty keeps images apart from the text: text written over them does not take them away. This
// deletes every image on the screen and frees its data (d=A: each graph sends a new one), without
// an answer (q=2) that would arrive as keys.
constexpr std::string_view kKittyDeleteAll = "\x1b_Ga=d,d=A,q=2\x1b\\";
}  // namespace

bool CursesTerminal::Impl::WriteAll(std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(outFd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A terminal that takes nothing for seconds is not going to show the image.
      struct pollfd p = {outFd, POLLOUT, 0};
      const int r = poll(&p, 1, 5000);
      if (r == 0 || (r < 0 && errno != EINTR)) return false;
    } else {
      return false;
    }
  }
  return true;
}

std::string CursesTerminal::Impl::Ask(std::string_view query) {
  std::string got;
  // Files (the benchmark's) have nobody to answer.
  if (!isatty(inFd) || !isatty(outFd)) return got;
  if (!WriteAll(query)) return got;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(200);
  while (!ParseDeviceAttributes(got) && got.size() < 4096) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    struct pollfd p = {inFd, POLLIN, 0};
    const int r = poll(&p, 1, static_cast<int>(left));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0 || !(p.revents & POLLIN)) break;
    char buf[256];
    const ssize_t n = read(inFd, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  return got;
}

std::pair<int, int> CursesTerminal::Impl::CellPixels() {
  struct winsize ws;
  if (ioctl(outFd, TIOCGWINSZ, &ws) == 0 && ws.ws_xpixel > 0 && ws.ws_ypixel > 0 && ws.ws_col > 0 &&
      ws.ws_row > 0) {
    const int w = ws.ws_xpixel / ws.ws_col, h = ws.ws_ypixel / ws.ws_row;
    if (w > 0 && h > 0) return {w, h};
  }
  if (const auto px = ParseTextAreaPixels(Ask("\x1b[14t\x1b[c"))) {
    const int w = px->first / std::max(COLS, 1), h = px->second / std::max(LINES, 1);
    if (w > 0 && h > 0) return {w, h};
  }
  // What a PC's text mode had.
  return {8, 16};
}

std::string CursesTerminal::Impl::MoveTo(int row, int col) {
  const char* cup = tigetstr("cup");
  if (cup != nullptr && cup != reinterpret_cast<const char*>(-1)) {
    const char* s = tiparm(cup, row, col);
    if (s != nullptr) return s;
  }
  return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H";
}

void CursesTerminal::Impl::BlankScreen(bool now) {
  SetCursor(false);
  cchar_t bg;
  const wchar_t blank[2] = {L' ', L'\0'};
  const CellStyle s = StyleForAttr(0x07, colours, pairs);
  setcchar(&bg, blank, A_NORMAL, static_cast<short>(s.pair), nullptr);
  wbkgrndset(stdscr, &bg);
  werase(stdscr);
  clearok(curscr, TRUE);
  if (!now) return;
  wnoutrefresh(stdscr);
  doupdate();
  std::fflush(out);
}

void CursesTerminal::Impl::DrawBraille(const Raster& raster) {
  SetCursor(false);
  const int cols = std::min(COLS, 2048), rows = std::min(LINES, 2048);
  const std::vector<BrailleCell> cells = RenderBraille(raster, cols, rows);
  std::vector<cchar_t> run(static_cast<size_t>(cols));
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < cols; ++x) {
      const BrailleCell& c = cells[static_cast<size_t>(y) * cols + x];
      const CellStyle s = StyleForAttr(static_cast<uint8_t>(c.fore & 15), colours, pairs);
      wchar_t u = s.blank ? L' ' : static_cast<wchar_t>(c.codepoint);
      if (!utf8) u = (u >= 0x2800 && u <= 0x28FF) ? L'.' : AsciiStandIn(u);
      const wchar_t text[2] = {u, L'\0'};
      attr_t a = A_NORMAL;
      if (s.bold) a |= A_BOLD;
      if (s.reverse) a |= A_REVERSE;
      setcchar(&run[static_cast<size_t>(x)], text, a, static_cast<short>(s.pair), nullptr);
    }
    mvwadd_wchnstr(stdscr, y, 0, run.data(), cols);
  }
  wnoutrefresh(stdscr);
  doupdate();
}

void CursesTerminal::Impl::DrawGraph(const Raster& raster) {
  if (graphics == GraphicsMode::Braille) {
    BlankScreen(false);
    DrawBraille(raster);
    return;
  }
  BlankScreen(true);
  const auto [cw, ch] = CellPixels();
  std::string bytes;
  if (graphics == GraphicsMode::Kitty) bytes = kKittyDeleteAll;  // the one of a previous size
  if (graphics == GraphicsMode::Sixel) {
    // A terminal puts the cursor below an image and scrolls when that is off the screen, so the
    // image keeps out of the last row; whole sixel bands (6 pixels) keep it from spilling over.
    const int areaW = COLS * cw, areaH = (LINES - 1) * ch / 6 * 6;
    const auto [w, h] = SixelImageSize(areaW, areaH);
    const int spanCols = (w + cw - 1) / cw, spanRows = (h + ch - 1) / ch;
    bytes += MoveTo(std::max(0, (LINES - 1 - spanRows) / 2), std::max(0, (COLS - spanCols) / 2));
    bytes += EncodeSixel(raster, areaW, areaH);
  } else {
    // Kitty scales the image to the cells given: as many as keep 4:3 in these cells' pixels.
    const auto [w, h] = SixelImageSize(COLS * cw, LINES * ch);
    const int cols = std::clamp((w + cw / 2) / cw, 1, COLS);
    const int rows = std::clamp((h + ch / 2) / ch, 1, LINES);
    bytes += MoveTo((LINES - rows) / 2, (COLS - cols) / 2);
    bytes += EncodeKitty(raster, cols, rows);
  }
  WriteAll(bytes);
}

Key CursesTerminal::ShowRaster(const Raster& raster, const TextPage& page) {
  (void)page;
  Impl& m = *impl_;
  if (m.graphics == GraphicsMode::Auto) {
    m.graphics = ChooseGraphics(GraphicsMode::Auto, m.term.c_str(), std::getenv("KITTY_WINDOW_ID"),
                                [&m] { return m.Ask("\x1b[c"); });
  }
  // Takes the image off the screen; the page comes back whole at the next ReadKey.
  auto erase = [&m] {
    if (m.graphics == GraphicsMode::Kitty) m.WriteAll(kKittyDeleteAll);
    m.BlankScreen(true);
    m.lastValid = false;
  };
  bool shown = false;
  try {
    for (;;) {
      if (!shown) {
        if (m.TooSmall()) {
          m.ShowTooSmall(LINES, COLS);
        } else {
          m.DrawGraph(raster);
        }
        shown = true;
      }
      wint_t code = 0;
      const int r = m.NextInput(&code);
      if (r == KEY_CODE_YES && code == static_cast<wint_t>(KEY_RESIZE)) {
        m.AfterResize();
        shown = false;
        continue;
      }
      if (m.TooSmall()) continue;
      if (auto k = KeyFromCurses(r == KEY_CODE_YES, static_cast<unsigned>(code))) {
        erase();
        return *k;
      }
    }
  } catch (...) {
    erase();
    throw;
  }
}

void CursesTerminal::FlushKeys() {
  flushinp();
}

int CursesTerminal::Colours() const {
  return impl_->colours;
}

}  // namespace woof
