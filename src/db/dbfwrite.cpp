#include "db/dbfwrite.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace woof {
namespace {

constexpr size_t kMaxNameLength = 10;  // the 11 name bytes keep a terminating NUL
constexpr uint8_t kMaxNumericLength = 19;
constexpr size_t kMaxRecordLength = 4000;
constexpr size_t kMaxHeaderLength = 65535;

void PutLe(std::string& b, size_t at, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b[at + i] = static_cast<char>(v >> (8 * i) & 0xFF);
}

// The widths of the driver database's numeric fields follow from two readers. Loading a driver
// uses only the first 6 (RE), 7 (FS) or 8 (the others) characters of a field, so those fields are
// at most that wide and are read whole. The list shows characters 5..9 of QTS, 3..8 of FS and 3..7
// of DIAM; a slice that starts at a blank shows the values right-aligned in their column, so each
// width puts the first digit of the largest value the list can show at the slice's first
// character: QTS "    0.699" (below 10), FS "  122.8" (below 1000; 0.1 Hz is finer than any
// measurement of fS), DIAM "  0.325" (below 10 m). A driver whose text would begin before the
// slice is refused rather than shown with its leading digits cut off.
struct DriverField {
  DbfFieldDef def;
  size_t shownFrom;  // first character the list shows, 1-based; 0: not in the list
};

const std::vector<DriverField>& DriverFields() {
  static const std::vector<DriverField> f = {
      {{"MANUF", 'C', 16, 0}, 0}, {{"ID", 'C', 16, 0}, 0},  {{"QTS", 'N', 9, 3}, 5},
      {{"FS", 'N', 7, 1}, 3},     {{"DIAM", 'N', 7, 3}, 3}, {{"RE", 'N', 6, 2}, 0},
      {{"VAS", 'N', 8, 6}, 0},    {{"QES", 'N', 8, 5}, 0},  {{"QMS", 'N', 8, 5}, 0},
      {{"SD", 'N', 8, 6}, 0},     {{"PE", 'N', 8, 1}, 0},   {{"XMAX", 'N', 8, 6}, 0},
  };
  return f;
}

// Splits one CSV line into its fields; false when a quoted field is not closed properly.
bool SplitCsvLine(std::string_view line, std::vector<std::string>& out) {
  out.clear();
  std::string cur;
  size_t i = 0;
  for (;;) {
    cur.clear();
    if (i < line.size() && line[i] == '"') {
      ++i;
      for (;;) {
        if (i >= line.size()) return false;
        if (line[i] == '"') {
          if (i + 1 < line.size() && line[i + 1] == '"') {
            cur += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        cur += line[i++];
      }
      if (i < line.size() && line[i] != ',') return false;
    } else {
      while (i < line.size() && line[i] != ',') cur += line[i++];
    }
    out.push_back(cur);
    if (i >= line.size()) return true;
    ++i;  // the comma
  }
}

bool ParseNumber(std::string_view s, double& x) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  const char* end = s.data() + s.size();
  const auto [p, ec] = std::from_chars(s.data(), end, x);
  return !s.empty() && ec == std::errc() && p == end && std::isfinite(x);
}

bool Printable(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

}  // namespace

std::optional<std::string> NumericFieldText(double x, int width, int decimals) {
  if (!std::isfinite(x) || width < 1 || decimals < 0) return std::nullopt;
  if (x == 0) x = 0;  // no "-0.0"
  char buf[400];
  const auto [end, ec] =
      std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, decimals);
  if (ec != std::errc()) return std::nullopt;
  const std::string digits(buf, end);
  if (digits.size() > static_cast<size_t>(width)) return std::nullopt;
  return std::string(static_cast<size_t>(width) - digits.size(), ' ') + digits;
}

bool BuildDbf(const std::vector<DbfFieldDef>& fields, const std::vector<DbfRow>& rows, Date date,
              std::string& bytes, std::string& error) {
  bytes.clear();
  size_t recordLength = 1;
  for (const DbfFieldDef& f : fields) {
    if (f.name.empty() || f.name.size() > kMaxNameLength ||
        f.name.find('\0') != std::string::npos) {
      error = "field name \"" + f.name + "\" is not 1 to 10 characters";
      return false;
    }
    if (f.type != 'C' && f.type != 'N') {
      error = "field " + f.name + " has a type other than C or N";
      return false;
    }
    if (f.length == 0 || (f.type == 'N' && (f.length > kMaxNumericLength ||
                                            (f.decimals > 0 && f.decimals + 2 > f.length)))) {
      error = "field " + f.name + " has an impossible length or decimal count";
      return false;
    }
    recordLength += f.length;
  }
  const size_t headerLength = 32 + 32 * fields.size() + 1;
  if (recordLength > kMaxRecordLength || headerLength > kMaxHeaderLength) {
    error = "too many or too long fields";
    return false;
  }

  std::string b(headerLength, '\0');
  b[0] = 0x03;
  const int year = std::clamp(date.year - 1900, 0, 255);
  b[1] = static_cast<char>(year);
  b[2] = static_cast<char>(date.month);
  b[3] = static_cast<char>(date.day);
  PutLe(b, 4, static_cast<uint32_t>(rows.size()), 4);
  PutLe(b, 8, static_cast<uint32_t>(headerLength), 2);
  PutLe(b, 10, static_cast<uint32_t>(recordLength), 2);
  for (size_t i = 0; i < fields.size(); ++i) {
    const size_t d = 32 + 32 * i;
    std::copy(fields[i].name.begin(), fields[i].name.end(), b.begin() + d);
    b[d + 11] = fields[i].type;
    b[d + 16] = static_cast<char>(fields[i].length);
    b[d + 17] = static_cast<char>(fields[i].decimals);
  }
  b[headerLength - 1] = 0x0D;

  b.reserve(headerLength + rows.size() * recordLength + 1);
  for (size_t r = 0; r < rows.size(); ++r) {
    if (rows[r].size() != fields.size()) {
      error = "record " + std::to_string(r + 1) + " does not have one text per field";
      return false;
    }
    b += ' ';  // not deleted
    for (size_t i = 0; i < fields.size(); ++i) {
      const std::string& t = rows[r][i];
      if (t.size() > fields[i].length) {
        error = "record " + std::to_string(r + 1) + ": " + fields[i].name + " \"" + t +
                "\" is longer than " + std::to_string(fields[i].length) + " characters";
        return false;
      }
      const std::string pad(fields[i].length - t.size(), ' ');
      b += fields[i].type == 'N' ? pad + t : t + pad;
    }
  }
  b += '\x1A';
  bytes = std::move(b);
  return true;
}

const std::vector<DbfFieldDef>& DriverDatabaseFields() {
  static const std::vector<DbfFieldDef> defs = [] {
    std::vector<DbfFieldDef> d;
    for (const DriverField& f : DriverFields()) d.push_back(f.def);
    return d;
  }();
  return defs;
}

bool DriverCsvToDbf(std::string_view csv, Date date, std::string& bytes, std::string& error) {
  const std::vector<DriverField>& fields = DriverFields();
  std::vector<DbfRow> rows;
  std::vector<std::string> cells;
  size_t lineNo = 0;
  bool header = true;
  while (!csv.empty()) {
    const size_t nl = csv.find('\n');
    std::string_view line = csv.substr(0, nl);
    csv.remove_prefix(nl == std::string_view::npos ? csv.size() : nl + 1);
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    const std::string where = "line " + std::to_string(lineNo) + ": ";
    if (!SplitCsvLine(line, cells)) {
      error = where + "a quoted field is not closed";
      return false;
    }
    if (cells.size() != fields.size()) {
      error = where + std::to_string(cells.size()) + " fields instead of " +
              std::to_string(fields.size());
      return false;
    }
    if (header) {
      for (size_t i = 0; i < fields.size(); ++i) {
        if (cells[i] != fields[i].def.name) {
          error = where + "column " + std::to_string(i + 1) + " is \"" + cells[i] +
                  "\" instead of " + fields[i].def.name;
          return false;
        }
      }
      header = false;
      continue;
    }
    DbfRow row;
    for (size_t i = 0; i < fields.size(); ++i) {
      const DbfFieldDef& def = fields[i].def;
      if (def.type == 'C') {
        if (!Printable(cells[i]) || cells[i].size() > def.length) {
          error = where + def.name + " \"" + cells[i] + "\" is not up to " +
                  std::to_string(def.length) + " printable ASCII characters";
          return false;
        }
        row.push_back(cells[i]);
        continue;
      }
      double x = 0;
      if (!ParseNumber(cells[i], x)) {
        error = where + def.name + " \"" + cells[i] + "\" is not a number";
        return false;
      }
      const std::optional<std::string> text = NumericFieldText(x, def.length, def.decimals);
      if (!text) {
        error = where + def.name + " " + cells[i] + " does not fit the field of " +
                std::to_string(def.length) + " characters with " + std::to_string(def.decimals) +
                " decimals";
        return false;
      }
      const size_t from = fields[i].shownFrom;
      if (from > 0 && text->find_first_not_of(' ') + 1 < from) {
        error = where + def.name + " " + cells[i] + " is too large for the driver list";
        return false;
      }
      row.push_back(*text);
    }
    rows.push_back(std::move(row));
  }
  if (header) {
    error = "no header line";
    return false;
  }
  return BuildDbf(DriverDatabaseFields(), rows, date, bytes, error);
}

}  // namespace woof
