#include "platform/tty/curses_terminal.h"

#include <langinfo.h>
#include <term.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

#include "platform/tty/curses_impl.h"
#include "platform/tty/signals.h"

namespace woof {

namespace {

CursesTerminal::Impl* activeTerminal = nullptr;

bool LocaleIsUtf8() {
  const char* cs = nl_langinfo(CODESET);
  return cs != nullptr && (std::strcmp(cs, "UTF-8") == 0 || std::strcmp(cs, "utf8") == 0);
}

// Leaves curses mode with the screen blank, so that on a terminal without an alternate screen
// the program's page does not stay beneath the shell.
void LeaveCurses() {
  if (!CursesActive()) return;
  if (activeTerminal != nullptr) {
    activeTerminal->EraseGraph();
    activeTerminal->HandBackToCurses();
  }
  wbkgdset(stdscr, ' ');
  werase(stdscr);
  curs_set(1);
  wnoutrefresh(stdscr);
  doupdate();
  if (activeTerminal != nullptr) {
    std::fflush(activeTerminal->out);
    activeTerminal->WriteAll(kBracketedPasteOff);
  }
  endwin();
  SetCursesActive(false);
}

void AtExitRestore() {
  if (activeTerminal != nullptr) LeaveCurses();
}

}  // namespace

std::unique_ptr<CursesTerminal> CursesTerminal::Open(const Options& options, std::string* why) {
  std::string dummy;
  std::string& reason = why ? *why : dummy;
  if (activeTerminal != nullptr) {
    reason = "the terminal is already in use.";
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
    reason = "a terminal is needed: standard input and output must both be a terminal.";
    return nullptr;
  }
  if (impl->inFd < 0 || outFd < 0) {
    reason = "the given files have no file descriptors.";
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
    reason = "TERM is not set, so the terminal type is unknown.";
    return nullptr;
  }
  int err = 0;
  if (setupterm(const_cast<char*>(term), outFd, &err) != OK) {
    reason = std::string("unknown terminal type \"") + term + "\".";
    return nullptr;
  }
  const char* cup = tigetstr("cup");
  const bool addressable = cup != nullptr && cup != reinterpret_cast<const char*>(-1) &&
                           tigetflag("hc") <= 0 && tigetflag("gn") <= 0;
  del_curterm(cur_term);
  cur_term = nullptr;
  if (!addressable) {
    reason = std::string("the terminal \"") + term +
             "\" cannot move its cursor, so it cannot show the program's screen.";
    return nullptr;
  }

  impl->signals = options.handleSignals;
  if (impl->signals) {
    const int ttyFd = isatty(outFd) ? outFd : (isatty(impl->inFd) ? impl->inFd : -1);
    // Before newterm, so that curses sees handlers present and installs none of its own.
    if (!StartSignalHandling(ttyFd)) {
      reason = "cannot create a pipe.";
      return nullptr;
    }
  }

  impl->term = term;
  impl->screen = newterm(const_cast<char*>(term), impl->out, impl->in);
  if (impl->screen == nullptr) {
    if (impl->signals) StopSignalHandling();
    impl->signals = false;
    reason = std::string("cannot start the terminal \"") + term + "\".";
    return nullptr;
  }
  set_term(impl->screen);
  activeTerminal = impl.get();
  SetCursesActive(true);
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
  SetUpPainter();
  SetCursor(false);
  leaveok(stdscr, TRUE);
  lastValid = false;
  // Curses sends its start (the alternate screen, the keypad mode) with its first update: made
  // here, before the program writes the page itself.
  wnoutrefresh(stdscr);
  doupdate();
  // Pasted text comes marked, so that it is typed as text; terminals that do not know the mode
  // ignore the request.
  std::fflush(out);
  WriteAll(kBracketedPasteOn);
}

CursesTerminal::Impl::~Impl() {
  if (screen != nullptr) {
    LeaveCurses();
    delscreen(screen);
    screen = nullptr;
  }
  if (signals) StopSignalHandling();
  if (activeTerminal == this) activeTerminal = nullptr;
}

CursesTerminal::CursesTerminal(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
CursesTerminal::~CursesTerminal() = default;

void CursesTerminal::FlushKeys() {
  flushinp();
  impl_->pasting = false;
}

int CursesTerminal::Colours() const {
  return impl_->colours;
}

}  // namespace woof
