#include "core/session_format.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <system_error>
#include <vector>

namespace woof {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// The ranges the data windows keep (they apply them whenever they close), and the limits below
// which a figure would divide by zero or take the root of a negative number.
constexpr double kLossMin = 1.0;          // QAS, QLS, QPS
constexpr double kLossMax = 99999.9;      // the largest loss the field holds: lossless
constexpr double kAbsoluteZero = -273.0;  // degrees Celsius: the air density divides by T + 273

struct Range {
  double lo;
  double hi;
  bool loOpen;  // lo itself is outside
};
constexpr Range kAnyFinite{-kInf, kInf, false};
constexpr Range AtLeast(double x) {
  return {x, kInf, false};
}
constexpr Range Above(double x) {
  return {x, kInf, true};
}
constexpr Range Between(double lo, double hi) {
  return {lo, hi, false};
}

constexpr std::array<char, 4> kLetters{'A', 'B', 'C', 'D'};

// Every field of a system, with its key under "system.X." and what it may hold: every value the
// program itself can store, so that a save never fails on a legitimate state. A database load
// stores the driver's numbers without floors, Align stores box volumes and equaliser corners
// without the windows' floors, and the engine guards every division these could reach.
// R is SystemRecord
// or const SystemRecord; V is one of the visitors below.
template <class R, class V>
void VisitRecord(R& r, V& v) {
  v.Text("driver.Mfr", r.driver.Mfr, kTextFieldMax);
  v.Text("driver.Mdl", r.driver.Mdl, kTextFieldMax);
  v.Real("driver.RE", r.driver.RE, kAnyFinite);
  v.Real("driver.fS", r.driver.fS, kAnyFinite);
  v.Real("driver.VAS", r.driver.VAS, kAnyFinite);
  v.Real("driver.QES", r.driver.QES, kAnyFinite);
  v.Real("driver.QMS", r.driver.QMS, kAnyFinite);
  v.Real("driver.SD", r.driver.SD, kAnyFinite);
  v.Real("driver.PE", r.driver.PE, kAnyFinite);
  v.Real("driver.xmx", r.driver.xmx, kAnyFinite);
  v.Int("driver.arrangement", r.driver.arrangement, kSingle, kParallelCompound);
  v.Int("driver.dbRef", r.driver.dbRef, std::numeric_limits<int32_t>::min(),
        std::numeric_limits<int32_t>::max());
  v.Real("box.VB", r.box.VB, Above(0));
  v.Real("box.fB", r.box.fB, AtLeast(0));
  v.Real("box.VD", r.box.VD, kAnyFinite);
  v.Real("box.VP", r.box.VP, Above(0));
  v.Real("box.SP", r.box.SP, Above(0));
  v.Real("box.QAS", r.box.QAS, Between(kLossMin, kLossMax));
  v.Real("box.QLS", r.box.QLS, Between(kLossMin, kLossMax));
  v.Real("box.QPS", r.box.QPS, Between(kLossMin, kLossMax));
  v.Real("box.RC", r.box.RC, Above(0));
  v.Real("box.VC", r.box.VC, Above(0));
  v.Int("box.kind", r.box.kind, kAperiodic, kPassiveRad);
  v.Int("box.nVents", r.box.nVents, 0, 9);  // the window's field holds one digit
  v.Real("powerIn", r.powerIn, AtLeast(0));
  v.Real("eq.Cr1", r.eq.Cr1, Above(0));
  v.Real("eq.Dmp", r.eq.Dmp, AtLeast(0));
  v.Real("eq.Cr2", r.eq.Cr2, Above(0));
  v.Int("eq.order", r.eq.order, 0, 3);
  v.Text("name", r.name, kNameMax);
  v.Bool("maxFlat", r.maxFlat);
  v.Bool("loadIsRe", r.loadIsRe);
}

// Every key of the file in the order it is written. S is SessionState or const SessionState.
template <class S, class V>
void VisitSession(S& s, V& v) {
  v.prefix.clear();
  v.Int("active", s.active, 0, 3);
  v.Bool("metric", s.metric);
  v.Real("ambient.T", s.ambient.T, Above(kAbsoluteZero));
  v.Real("ambient.P", s.ambient.P, Above(0));
  for (size_t i = 0; i < 4; ++i) v.Bool(std::string("plot.") + kLetters[i], s.plot[i]);
  v.Text("printer", s.printer, kPrinterNameMax);
  for (size_t i = 0; i < 4; ++i) {
    v.prefix = std::string("system.") + kLetters[i] + ".";
    VisitRecord(s.systems[i], v);
  }
  v.prefix.clear();
}

std::string FormatReal(double x) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, x);
  return std::string(buffer, result.ptr);
}

std::string FormatInt(int64_t x) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, x);
  return std::string(buffer, result.ptr);
}

constexpr char kHex[] = "0123456789abcdef";

std::string Quote(std::string_view text) {
  std::string out = "\"";
  for (const unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  out += '"';
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> Unquote(std::string_view v) {
  if (v.size() < 2 || v.front() != '"' || v.back() != '"') return std::nullopt;
  v = v.substr(1, v.size() - 2);
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) {
    const char c = v[i];
    if (c == '"') return std::nullopt;  // a quote inside must be escaped
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++i == v.size()) return std::nullopt;
    if (v[i] == '"' || v[i] == '\\') {
      out += v[i];
    } else if (v[i] == 'x' && i + 2 < v.size() && HexDigit(v[i + 1]) >= 0 &&
               HexDigit(v[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(v[i + 1]) * 16 + HexDigit(v[i + 2]));
      i += 2;
    } else {
      return std::nullopt;
    }
  }
  return out;
}

std::string RangeProblem(double x, const Range& r) {
  if (!std::isfinite(x)) return " is not a finite number";
  if (r.loOpen && !(x > r.lo)) return " must be above " + FormatReal(r.lo);
  if (x < r.lo) return " is below " + FormatReal(r.lo);
  if (x > r.hi) return " is above " + FormatReal(r.hi);
  return {};
}

// Writes each field as one line.
struct Writer {
  std::string prefix;
  std::string out;

  void Line(std::string_view key, std::string_view value) {
    out += prefix;
    out += key;
    out += " = ";
    out += value;
    out += '\n';
  }
  void Real(std::string_view key, double x, const Range&) { Line(key, FormatReal(x)); }
  template <class T>
  void Int(std::string_view key, T x, int64_t, int64_t) {
    Line(key, FormatInt(x));
  }
  void Bool(std::string_view key, bool b) { Line(key, b ? "1" : "0"); }
  void Text(std::string_view key, const std::string& s, size_t) { Line(key, Quote(s)); }
};

// Finds the first value out of range.
struct Checker {
  std::string prefix;
  std::optional<std::string> problem;

  void Report(std::string_view key, std::string what) {
    if (!problem) problem = prefix + std::string(key) + what;
  }
  void Real(std::string_view key, double x, const Range& r) {
    const std::string p = RangeProblem(x, r);
    if (!p.empty()) Report(key, " = " + FormatReal(x) + p);
  }
  template <class T>
  void Int(std::string_view key, T x, int64_t lo, int64_t hi) {
    const int64_t v = x;
    if (v < lo || v > hi)
      Report(key, " = " + FormatInt(v) + " is outside " + FormatInt(lo) + ".." + FormatInt(hi));
  }
  void Bool(std::string_view, bool) {}
  void Text(std::string_view key, const std::string& s, size_t max) {
    if (s.size() > max) {
      Report(key, " is longer than " + FormatInt(static_cast<int64_t>(max)) + " bytes");
      return;
    }
    // Any byte may stand in a text (a driver database may hold control bytes); the file
    // writes the unprintable ones as escapes.
  }
};

struct Entry {
  std::string_view value;
  size_t line;
  bool used = false;
};

// Takes each field from the lines of the file.
struct Reader {
  std::string prefix;
  std::map<std::string, Entry, std::less<>>* entries;
  std::optional<std::string> problem;

  const Entry* Find(std::string_view key) {
    const std::string full = prefix + std::string(key);
    const auto it = entries->find(full);
    if (it == entries->end()) {
      if (!problem) problem = "the key " + full + " is missing";
      return nullptr;
    }
    it->second.used = true;
    return &it->second;
  }
  void Fail(const Entry& e, std::string_view key, std::string_view what) {
    if (!problem)
      problem = "line " + FormatInt(static_cast<int64_t>(e.line)) + ": " + prefix +
                std::string(key) + " = " + std::string(e.value) + " " + std::string(what);
  }
  void Real(std::string_view key, double& x, const Range&) {
    const Entry* e = Find(key);
    if (!e) return;
    const char* first = e->value.data();
    const char* last = first + e->value.size();
    const auto result = std::from_chars(first, last, x, std::chars_format::general);
    if (result.ec != std::errc() || result.ptr != last) Fail(*e, key, "is not a number");
  }
  template <class T>
  void Int(std::string_view key, T& x, int64_t lo, int64_t hi) {
    const Entry* e = Find(key);
    if (!e) return;
    const char* first = e->value.data();
    const char* last = first + e->value.size();
    int64_t v = 0;
    const auto result = std::from_chars(first, last, v);
    if (result.ec != std::errc() || result.ptr != last) {
      Fail(*e, key, "is not a whole number");
    } else if (v < lo || v > hi) {
      Fail(*e, key, "is outside " + FormatInt(lo) + ".." + FormatInt(hi));
    } else {
      x = static_cast<T>(v);
    }
  }
  void Bool(std::string_view key, bool& b) {
    const Entry* e = Find(key);
    if (!e) return;
    if (e->value == "0" || e->value == "1") {
      b = e->value == "1";
    } else {
      Fail(*e, key, "is neither 0 nor 1");
    }
  }
  void Text(std::string_view key, std::string& s, size_t) {
    const Entry* e = Find(key);
    if (!e) return;
    if (auto text = Unquote(e->value)) {
      s = std::move(*text);
    } else {
      Fail(*e, key, "is not a well-formed quoted text");
    }
  }
};

bool SetWhy(std::string* why, std::string text) {
  if (why) *why = std::move(text);
  return false;
}

}  // namespace

SessionState::SessionState() {
  for (SystemRecord& r : systems) SetDefaults(r);
}

bool SessionState::operator==(const SessionState& o) const {
  return systems == o.systems && active == o.active && metric == o.metric &&
         ambient.T == o.ambient.T && ambient.P == o.ambient.P && plot == o.plot &&
         printer == o.printer;
}

uint64_t Fnv1a64(std::string_view bytes) {
  uint64_t h = 14695981039346656037ull;
  for (const unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

std::string SerializeSession(const SessionState& s) {
  Writer w;
  w.out = std::string(kSessionMagic) + " " + FormatInt(kSessionFormatVersion) + "\n";
  VisitSession(s, w);
  const uint64_t sum = Fnv1a64(w.out);
  std::string hex(16, '0');
  for (int i = 0; i < 16; ++i) hex[15 - i] = kHex[(sum >> (4 * i)) & 15];
  w.out += "checksum = " + hex + "\n";
  return w.out;
}

std::optional<unsigned> SessionFileVersion(std::string_view text) {
  const std::string_view line = text.substr(0, text.find('\n'));
  if (!line.starts_with(kSessionMagic) || line.size() <= kSessionMagic.size() + 1 ||
      line[kSessionMagic.size()] != ' ')
    return std::nullopt;
  const char* first = line.data() + kSessionMagic.size() + 1;
  const char* last = line.data() + line.size();
  unsigned version = 0;
  const auto result = std::from_chars(first, last, version);
  if (result.ec != std::errc() || result.ptr != last) return std::nullopt;
  return version;
}

std::optional<std::string> CheckSession(const SessionState& s) {
  Checker c;
  VisitSession(s, c);
  if (c.problem) return c.problem;
  return std::nullopt;
}

std::optional<SessionState> ParseSession(std::string_view text, std::string* why) {
  const size_t firstEnd = text.find('\n');
  const auto version = SessionFileVersion(text);
  if (firstEnd == std::string_view::npos || !version) {
    SetWhy(why, "it does not start with the line " + std::string(kSessionMagic) + " " +
                    FormatInt(kSessionFormatVersion));
    return std::nullopt;
  }
  if (*version != kSessionFormatVersion) {
    SetWhy(why, "it has the format version " + FormatInt(*version) + ", not " +
                    FormatInt(kSessionFormatVersion));
    return std::nullopt;
  }

  // The checksum line: the last line, ended by a line feed like every other.
  if (text.back() != '\n') {
    SetWhy(why, "it does not end with a complete checksum line");
    return std::nullopt;
  }
  const size_t lastStart = text.rfind('\n', text.size() - 2) + 1;
  const std::string_view body = text.substr(0, lastStart);
  const std::string_view sumLine = text.substr(lastStart, text.size() - 1 - lastStart);
  constexpr std::string_view kSumKey = "checksum = ";
  if (lastStart <= firstEnd || !sumLine.starts_with(kSumKey) ||
      sumLine.size() != kSumKey.size() + 16) {
    SetWhy(why, "its last line is not a checksum line");
    return std::nullopt;
  }
  uint64_t stored = 0;
  for (const char c : sumLine.substr(kSumKey.size())) {
    const int d = HexDigit(c);
    if (d < 0 || (c >= 'A' && c <= 'F')) {
      SetWhy(why, "its checksum is not 16 lower-case hexadecimal digits");
      return std::nullopt;
    }
    stored = stored << 4 | static_cast<uint64_t>(d);
  }
  if (stored != Fnv1a64(body)) {
    SetWhy(why, "its checksum does not match its contents");
    return std::nullopt;
  }

  // The key lines.
  std::map<std::string, Entry, std::less<>> entries;
  std::vector<std::string_view> order;
  size_t lineNo = 1;
  for (size_t pos = firstEnd + 1; pos < lastStart;) {
    const size_t end = text.find('\n', pos);
    const std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNo;
    const std::string at = "line " + FormatInt(static_cast<int64_t>(lineNo)) + ": ";
    for (const unsigned char c : line) {
      if (c < 0x20 || c > 0x7E) {
        SetWhy(why, at + "it holds a byte that is not printable ASCII");
        return std::nullopt;
      }
    }
    const size_t eq = line.find(" = ");
    const std::string_view key = line.substr(0, eq);
    if (eq == std::string_view::npos || key.empty() || key.find(' ') != std::string_view::npos) {
      SetWhy(why, at + "it is not of the form key = value");
      return std::nullopt;
    }
    const auto [it, fresh] = entries.emplace(std::string(key), Entry{line.substr(eq + 3), lineNo});
    if (!fresh) {
      SetWhy(why, at + "the key " + std::string(key) + " repeats line " +
                      FormatInt(static_cast<int64_t>(it->second.line)));
      return std::nullopt;
    }
    order.push_back(it->first);
  }

  SessionState s;
  Reader r;
  r.entries = &entries;
  VisitSession(s, r);
  if (r.problem) {
    SetWhy(why, *r.problem);
    return std::nullopt;
  }
  for (const std::string_view key : order) {
    const Entry& e = entries.find(key)->second;
    if (!e.used) {
      SetWhy(why, "line " + FormatInt(static_cast<int64_t>(e.line)) + ": the key " +
                      std::string(key) + " is unknown");
      return std::nullopt;
    }
  }
  if (auto problem = CheckSession(s)) {
    SetWhy(why, *problem);
    return std::nullopt;
  }
  return s;
}

}  // namespace woof
