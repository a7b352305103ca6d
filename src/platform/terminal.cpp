#include "platform/terminal.h"

namespace woof {
namespace {

// Stands in while no terminal is installed: it has no input at all.
class EndedTerminal : public Terminal {
 public:
  Key ReadKey(const TextPage&) override { throw InputEnded{}; }
  void FlushKeys() override {}
  int Colours() const override { return 16; }
};

EndedTerminal endedTerminal;
Terminal* current = &endedTerminal;

}  // namespace

Terminal& CurrentTerminal() {
  return *current;
}
void SetTerminal(Terminal* t) {
  current = t ? t : &endedTerminal;
}

}  // namespace woof
