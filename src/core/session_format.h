// The state kept between runs and its text form: a first line with the magic word and the format
// version, one "key = value" line per field in SI units, and a last line with an FNV-1a 64
// checksum of every byte before it. docs/session.md describes the format for readers of the file.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/constant.h"
#include "engine/record.h"
#include "graphs/prselect.h"

namespace woof {

constexpr std::string_view kSessionMagic = "WOOFCALC-SESSION";
constexpr unsigned kSessionFormatVersion = 1;
constexpr size_t kPrinterNameMax = 12;  // a DOS 8.3 file name

struct SessionState {
  SessionState();  // the program's start values: four default systems, A active, metric, ...

  std::array<SystemRecord, 4> systems;
  uint8_t active = 0;  // 0..3 for A..D
  bool metric = true;
  Ambient ambient;
  std::array<bool, 4> plot{true, false, false, false};       // systems A..D selected for graphs
  std::string printer = std::string(kDefaultPrinterDriver);  // graphics printer driver name

  bool operator==(const SessionState& o) const;
};

// The text of the file, checksum line included. Numbers use the shortest form that reads back
// to the same double, whatever the locale.
std::string SerializeSession(const SessionState& s);

// Reads and checks a whole file. Refuses, with the reason in *why (when why is not null), a file
// that is not exactly what SerializeSession writes for a state that CheckSession accepts: a bad
// first line or version, a wrong checksum, an unknown, missing or repeated key, a malformed or
// out-of-range value.
std::optional<SessionState> ParseSession(std::string_view text, std::string* why);

// The version named on the first line when the text starts with the magic word, whatever follows.
std::optional<unsigned> SessionFileVersion(std::string_view text);

// The first value outside the ranges and floors the program keeps, described with its key
// ("system.B.driver.fS = 0 is below 0.0001"), or nothing when every value is in range.
std::optional<std::string> CheckSession(const SessionState& s);

// FNV-1a, 64 bits (offset basis 14695981039346656037, prime 1099511628211).
uint64_t Fnv1a64(std::string_view bytes);

}  // namespace woof
