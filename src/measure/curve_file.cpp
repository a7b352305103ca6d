#include "measure/curve_file.h"

#include <charconv>
#include <cmath>

namespace woof {

namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// A row begins with a number: a digit, or a sign or a point (or a decimal comma) before one.
bool BeginsWithNumber(std::string_view s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  if (i < s.size() && (s[i] == '.' || s[i] == ',')) ++i;
  return i < s.size() && IsDigit(s[i]);
}

// The numbers of a row, or a rule it breaks. With a semicolon in the row the separators are
// semicolons and blanks and a comma is the decimal point; otherwise commas separate too.
std::optional<std::vector<double>> RowNumbers(std::string_view row, std::string& rule) {
  const bool decimalComma = row.find(';') != std::string_view::npos;
  std::vector<double> out;
  size_t i = 0;
  while (i < row.size()) {
    const char c = row[i];
    if (IsSpace(c) || c == ';' || (!decimalComma && c == ',')) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < row.size() && !IsSpace(row[end]) && row[end] != ';' &&
           (decimalComma || row[end] != ','))
      ++end;
    std::string token(row.substr(i, end - i));
    if (decimalComma)
      for (char& t : token)
        if (t == ',') t = '.';
    const char* first = token.data();
    if (*first == '+') ++first;  // from_chars takes no plus sign
    double v = 0;
    const auto [ptr, ec] = std::from_chars(first, token.data() + token.size(), v);
    if (ec != std::errc() || ptr != token.data() + token.size() || first == ptr) {
      // The token as the user can read it: no control characters reach a terminal.
      std::string shown(row.substr(i, end - i));
      if (shown.size() > 24) shown = shown.substr(0, 24) + "...";
      for (char& s : shown)
        if (static_cast<unsigned char>(s) < 0x20 || static_cast<unsigned char>(s) >= 0x7F) s = '?';
      const bool range = ec == std::errc::result_out_of_range && ptr == token.data() + token.size();
      rule = "'" + shown + (range ? "' is out of range" : "' is not a number");
      return std::nullopt;
    }
    if (!std::isfinite(v)) {
      rule = "numbers must be finite";
      return std::nullopt;
    }
    out.push_back(v);
    i = end;
  }
  return out;
}

}  // namespace

std::optional<MeasuredCurve> ReadCurveText(std::string_view text, CurveKind kind,
                                           CurveReadError* error) {
  auto fail = [&](size_t line, std::string rule) -> std::optional<MeasuredCurve> {
    if (error) *error = {line, std::move(rule)};
    return std::nullopt;
  };
  if (text.size() > kMaxCurveBytes)
    return fail(0, "the file is far too large for a measured curve");
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a UTF-8 byte-order mark
  MeasuredCurve c;
  c.kind = kind;
  size_t columns = 0, lineNo = 0, pos = 0;
  while (pos < text.size()) {
    size_t eol = text.find('\n', pos);
    if (eol == std::string_view::npos) eol = text.size();
    std::string_view line = text.substr(pos, eol - pos);
    pos = eol + 1;
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    while (!line.empty() && IsSpace(line.front())) line.remove_prefix(1);
    if (line.empty() || line.front() == '*') continue;
    if (!BeginsWithNumber(line)) {
      if (columns == 0) continue;  // a header line
      return fail(lineNo, "a line of text among the rows of numbers");
    }
    std::string rule;
    const auto numbers = RowNumbers(line, rule);
    if (!numbers) return fail(lineNo, rule);
    if (columns == 0) {
      if (numbers->size() < 2 || numbers->size() > 3)
        return fail(lineNo,
                    "a row holds the frequency and the magnitude, and may add the phase: 2 or 3 "
                    "numbers, not " +
                        std::to_string(numbers->size()));
      columns = numbers->size();
    } else if (numbers->size() != columns) {
      return fail(lineNo, "every row holds as many numbers as the first (" +
                              std::to_string(columns) + "), this one " +
                              std::to_string(numbers->size()));
    }
    const double f = (*numbers)[0], m = (*numbers)[1];
    if (!(f > 0)) return fail(lineNo, "frequencies must be above 0 Hz");
    if (!c.f.empty() && !(f > c.f.back())) return fail(lineNo, "frequencies must rise");
    if (kind == CurveKind::kImpedance && !(m > 0))
      return fail(lineNo, "impedance magnitudes must be above 0 ohm");
    if (columns == 3 && kind == CurveKind::kImpedance && std::fabs((*numbers)[2]) > 360)
      return fail(lineNo, "impedance phases must lie within -360 and 360 degrees");
    if (c.f.size() >= kMaxCurveRows)
      return fail(lineNo, "more than " + std::to_string(kMaxCurveRows) + " rows");
    c.f.push_back(f);
    c.magnitude.push_back(m);
    if (columns == 3) c.phase.push_back((*numbers)[2]);
  }
  if (c.f.empty()) return fail(0, "the file holds no rows of numbers");
  if (c.f.size() < 2) return fail(0, "the file holds only one row; a curve needs two or more");
  return c;
}

std::string CurveErrorText(const CurveReadError& e) {
  if (e.line == 0) return e.rule;
  return "line " + std::to_string(e.line) + ": " + e.rule;
}

std::string WriteCurveText(const MeasuredCurve& c, std::string_view title) {
  std::string out = "* ";
  for (const char ch : title) out += (ch == '\n' || ch == '\r') ? ' ' : ch;
  out += "\n* Freq(Hz) ";
  out += c.kind == CurveKind::kImpedance ? "Magnitude(ohm)" : "SPL(dB)";
  if (c.HasPhase()) out += " Phase(deg)";
  out += "\n";
  // Locale-free digits: a reader elsewhere takes the point as the decimal sign.
  auto number = [&out](double v) {
    char b[32];
    const auto r = std::to_chars(b, b + sizeof b, v, std::chars_format::general, 9);
    out.append(b, r.ptr);
  };
  for (size_t i = 0; i < c.size(); ++i) {
    number(c.f[i]);
    out += ' ';
    number(c.magnitude[i]);
    if (c.HasPhase()) {
      out += ' ';
      number(c.phase[i]);
    }
    out += '\n';
  }
  return out;
}

}  // namespace woof
