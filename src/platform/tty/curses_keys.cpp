#include <errno.h>
#include <poll.h>
#include <sys/ioctl.h>

#include <string>

#include "platform/tty/curses_impl.h"
#include "platform/tty/signals.h"

namespace woof {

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
    case 25:
      return CharKey(kCtrlY);
    case 26:
      return CharKey(kCtrlZ);
    default:
      if (code >= 32 && code < 127) return CharKey(static_cast<uint8_t>(code));
      return std::nullopt;
  }
}

int CursesTerminal::Impl::WaitInput(wint_t* code) {
  for (;;) {
    if (EndRequested()) throw InputEnded{};
    if (TakeResize()) {
      *code = KEY_RESIZE;
      return KEY_CODE_YES;
    }
    // Take what curses already holds first: its own buffer is invisible to poll().
    wtimeout(stdscr, 0);
    const int r = wget_wch(stdscr, code);
    if (r != ERR) return r;
    // A paste arrives in one go: once the input has to be waited for, it is over, even if its
    // end mark was lost.
    pasting = false;
    struct pollfd fds[2] = {{inFd, POLLIN, 0}, {WakeFd(), POLLIN, 0}};
    const nfds_t n = WakeFd() >= 0 ? 2 : 1;
    if (poll(fds, n, -1) < 0) {
      if (errno == EINTR) continue;
      throw InputEnded{};
    }
    if (n == 2 && (fds[1].revents & POLLIN)) DrainWake();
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
    // Pasted text is typed as text: its line ends, tabs and escapes would act as keys.
    if (pasting && r == OK && (*code < 32 || *code == 127)) continue;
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
  std::wstring body;  // of a CSI: its parameters and final byte
  for (int n = 0; n < limit; ++n) {
    wint_t c = 0;
    const int got = wget_wch(stdscr, &c);
    if (got == ERR) break;
    if (got == KEY_CODE_YES) {
      ungetch(static_cast<int>(c));
      break;
    }
    if (csi) {
      body += static_cast<wchar_t>(c);
      if (c >= 0x40 && c <= 0x7E) break;  // the final byte
    } else {
      if (c == 7 || (escape && c == '\\')) break;  // BEL or ST
      escape = c == 27;
    }
  }
  // Bracketed paste: the terminal marks pasted text with CSI 200 ~ and CSI 201 ~.
  if (body == L"200~") pasting = true;
  if (body == L"201~") pasting = false;
  return true;
}

void CursesTerminal::Impl::KeepArrivedKeys() {
  for (;;) {
    wtimeout(stdscr, 0);
    wint_t code = 0;
    const int r = wget_wch(stdscr, &code);
    if (r == ERR) return;
    if (r == OK && code == 27 && DropReport()) continue;
    if (pasting && r == OK && (code < 32 || code == 127)) continue;
    if (auto k = KeyFromCurses(r == KEY_CODE_YES, static_cast<unsigned>(code))) kept.push_back(*k);
  }
}

void CursesTerminal::KeepKeysTypedSoFar() {
  impl_->KeepArrivedKeys();
}

bool CursesTerminal::PollKey(const TextPage& page, Key& k) {
  Impl& m = *impl_;
  Paint(page);
  for (;;) {
    if (EndRequested()) throw InputEnded{};
    if (TakeResize()) {
      m.AfterResize();
      Paint(page);
      continue;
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
    if (m.pasting && r == OK && (code < 32 || code == 127)) continue;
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

void CursesTerminal::Impl::KeyWhileTooSmall(int r, wint_t code) const {
  if (r == OK && (code == 27 || code == 'q' || code == 'Q' || code == 3)) throw InputEnded{};
}

Key CursesTerminal::ReadKey(const TextPage& page) {
  Impl& m = *impl_;
  for (;;) {
    Paint(page);
    if (!m.kept.empty() && !m.TooSmall()) {
      const Key k = m.kept.front();
      m.kept.pop_front();
      return k;
    }
    wint_t code = 0;
    const int r = m.NextInput(&code);
    if (r == KEY_CODE_YES && code == static_cast<wint_t>(KEY_RESIZE)) {
      m.AfterResize();
      continue;
    }
    // Keys typed while the page cannot be seen are not acted on.
    if (m.TooSmall()) {
      m.KeyWhileTooSmall(r, code);
      continue;
    }
    if (auto k = KeyFromCurses(r == KEY_CODE_YES, static_cast<unsigned>(code))) return *k;
  }
}

}  // namespace woof
