/*
 * A single global pointer, never null, selects the current reporter; scopes save and restore it,
 * so they must end in reverse order.
 */
#include "engine/report.h"

namespace woof {
namespace {

class SilentReporter : public Reporter {
 public:
  void Error(std::string_view) override {}
  void Info(std::string_view) override {}
  void Message(std::string_view, std::string_view) override {}
};

SilentReporter silent;
Reporter* current = &silent;

}  // namespace

Reporter& CurrentReporter() {
  return *current;
}
// Only the pointer is stored, so r must outlive its installation.
void SetReporter(Reporter* r) {
  current = r ? r : &silent;
}

ScopedReporter::ScopedReporter(Reporter* r) : previous_(&CurrentReporter()) {
  SetReporter(r);
}
ScopedReporter::~ScopedReporter() {
  SetReporter(previous_);
}

}  // namespace woof
