// What the subcommands share: their option reader, the session they read the systems from, the
// systems named by letters, engine reports sent to stderr, and the exit statuses (0 done, 1
// failed, 2 bad usage or a request the program refuses).
#pragma once
#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/session_format.h"
#include "engine/report.h"

namespace woof {

constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// Reads the options of a subcommand one at a time: "--name VALUE", "--name=VALUE", "-o VALUE",
// flags, and the words that are not options. Stops at the first fault, which error() describes.
class OptionReader {
 public:
  OptionReader(int argc, char** argv) : args_(argv + 1, argv + argc) {}
  bool Done() const { return next_ >= args_.size(); }
  // The next argument is the option `name` (with its value in *value when value is not null).
  bool Take(std::string_view name, std::string* value = nullptr);
  // The next argument is not an option (or is "-"): it goes to *word.
  bool TakeWord(std::string* word);
  // The next argument, which none of the tries above took: an unknown option.
  void Unknown();
  const std::string& error() const { return error_; }
  bool failed() const { return !error_.empty(); }

 private:
  std::vector<std::string> args_;
  size_t next_ = 0;
  std::string error_;
};

// Where the systems come from: --session FILE, --no-session, or the default session file.
struct SessionChoice {
  bool use = true;
  std::optional<std::string> path;
};
bool TakeSessionOption(OptionReader& r, SessionChoice& s);
// The state the session file holds, without changing it (and without its lock: a program that
// is running on it may keep it). A missing file gives the start values. FALSE with the reason
// when the file cannot be read or is not a good session file.
bool ReadSessionState(const SessionChoice& s, SessionState& state, std::string& why);

// --set KEY=VALUE, repeatable: session keys changed on top of the session read, in the order
// given, for this run only (nothing is saved).
struct KeySetting {
  std::string key;
  std::string value;
  bool hasValue = true;  // FALSE: the argument had no "="
};
bool TakeSetOption(OptionReader& r, std::vector<KeySetting>& sets);
// Applies the settings to the state; FALSE with the fault, which names the key, at the first
// setting refused (an unknown key, a value that is malformed or out of range).
bool ApplySettings(const std::vector<KeySetting>& sets, SessionState& state, std::string& why);

// "AC", "ca", "B": the flags of the systems named; FALSE for an empty text or any other letter.
bool ParseSystemLetters(std::string_view text, std::array<bool, 4>& selected);

// Sends every report of the engine to stderr as "woofcalc: TEXT" (titled windows as
// "woofcalc: TITLE: TEXT"), one line per line of the text, and counts them.
class StderrReporter : public Reporter {
 public:
  explicit StderrReporter(std::FILE* out = stderr) : out_(out) {}
  void Error(std::string_view text) override { Write("", text); }
  void Info(std::string_view text) override { Write("", text); }
  void Message(std::string_view text, std::string_view title) override { Write(title, text); }
  int count() const { return count_; }

 private:
  void Write(std::string_view title, std::string_view text);
  std::FILE* out_;
  int count_ = 0;
};

}  // namespace woof
