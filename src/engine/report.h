// How the analysis engine tells the user about a failure without knowing the screen: it hands the
// text to the installed reporter, which the program connects to its message windows and tests
// replace with a recorder. Lines of a text are separated by the character 13.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace woof {

class Reporter {
 public:
  virtual ~Reporter() = default;
  virtual void Error(std::string_view text) = 0;                            // "ERROR" window
  virtual void Info(std::string_view text) = 0;                             // "INFO" window
  virtual void Message(std::string_view text, std::string_view title) = 0;  // titled window
};

// The reporter in use; until one is installed, reports are dropped.
Reporter& CurrentReporter();
void SetReporter(Reporter* r);  // nullptr reinstalls the silent one

// Keeps every report, for tests and for callers that want to know whether something was said.
class RecordingReporter : public Reporter {
 public:
  struct Report {
    std::string kind;  // "ERROR", "INFO" or the message's title
    std::string text;
  };
  void Error(std::string_view text) override { reports.push_back({"ERROR", std::string(text)}); }
  void Info(std::string_view text) override { reports.push_back({"INFO", std::string(text)}); }
  void Message(std::string_view text, std::string_view title) override {
    reports.push_back({std::string(title), std::string(text)});
  }
  std::vector<Report> reports;
};

// Installs a reporter for the lifetime of a scope and puts the previous one back afterwards.
class ScopedReporter {
 public:
  explicit ScopedReporter(Reporter* r);
  ~ScopedReporter();
  ScopedReporter(const ScopedReporter&) = delete;
  ScopedReporter& operator=(const ScopedReporter&) = delete;

 private:
  Reporter* previous_;
};

}  // namespace woof
