#include "ui/kb.h"

#include "platform/terminal.h"
#include "platform/window.h"

namespace woof {

Key GetKey() {
  const Key k = CurrentTerminal().ReadKey(CurrentPage());
  // The program never acts on keys typed while it was busy.
  CurrentTerminal().FlushKeys();
  return k;
}

KeyCode ReadKeyCode() {
  const Key k = GetKey();
  if (k.ch != 0) return KeyCode{k.ch, true};
  return KeyCode{k.scan, false};
}

void WaitKey() {
  GetKey();
}

uint8_t ReadKeyIn(std::string_view set) {
  for (;;) {
    const Key k = GetKey();
    if (k.ch != 0 && set.find(static_cast<char>(k.ch)) != std::string_view::npos) return k.ch;
  }
}

void FlushKeys() {
  CurrentTerminal().FlushKeys();
}

bool PollKey(Key& k) {
  return CurrentTerminal().PollKey(CurrentPage(), k);
}

}  // namespace woof
