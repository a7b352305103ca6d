#include "core/cli_report.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "core/cli.h"
#include "engine/constant.h"
#include "platform/filewrite.h"

namespace woof {

namespace {

void ReportUsage(std::FILE* f) {
  std::fputs(
      "usage: woofcalc report [--systems LETTERS] [--session FILE | --no-session]\n"
      "                       [--format text|csv|json] [-o FILE]\n"
      "Shows the figures of the systems side by side, one column per system: the driver and\n"
      "its parameters, the arrangement, the box and its losses, the equaliser, the input power,\n"
      "Sysf3, Boxf3, QTC and fC (closed box) or fB, flatness and the vent length.\n"
      "  --systems LETTERS  the systems, e.g. ABCD (default: the session's plot selection)\n"
      "  --session FILE     read the systems from FILE instead of the default session file\n"
      "  --no-session       report the default systems\n"
      "  --format FORMAT    text (the default: the program's display units), csv or json\n"
      "                     (values in SI units: Hz, m, m^2, m^3, W, ohm, kg, kg/s, m/N, T m, dB)\n"
      "  -o FILE            write to FILE instead of stdout\n"
      "  --help             show this text\n"
      "CSV has one row per figure: key, SI unit, then one value per system. JSON is an object\n"
      "with \"units\" (the SI unit of each key) and \"systems\" (one object per system with the\n"
      "keys that apply to it); numbers are SI values, figures without a value are strings.\n",
      f);
}

int UsageError(const std::string& what) {
  std::fprintf(stderr, "woofcalc report: %s\n", what.c_str());
  ReportUsage(stderr);
  return kExitUsage;
}

std::string NumberText(double v) {
  char b[32];
  const auto [end, ec] = std::to_chars(b, b + sizeof b, v);
  return ec == std::errc() ? std::string(b, end) : std::string();
}

std::string CsvField(const std::string& s) {
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string out = "\"";
  for (const char c : s) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string JsonString(const std::string& s) {
  std::string out = "\"";
  for (const unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char b[8];
      std::snprintf(b, sizeof b, "\\u%04x", c);
      out += b;
    } else if (c >= 0x80) {
      // Names come from the PC character set: anything beyond ASCII is left out rather than
      // written as bytes that are not UTF-8.
      out += '?';
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

}  // namespace

std::string ReportText(const FigureTable& t) {
  size_t labelWidth = 0;
  for (const FigureRow& r : t.rows) labelWidth = std::max(labelWidth, r.label.size() + 2);
  std::vector<size_t> width(t.letters.size(), 1);
  for (const FigureRow& r : t.rows)
    for (size_t c = 0; c < r.cells.size(); ++c)
      width[c] = std::max(width[c], r.cells[c].text.size());
  auto pad = [](std::string s, size_t w) {
    if (s.size() < w) s.append(w - s.size(), ' ');
    return s;
  };
  auto finish = [](std::string line) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line + "\n";
  };
  std::string out = pad("", labelWidth);
  for (size_t c = 0; c < t.letters.size(); ++c)
    out += "  " + pad(std::string("System ") + t.letters[c], width[c]);
  out = finish(out);
  std::string group;
  for (const FigureRow& r : t.rows) {
    if (r.group != group) {
      group = r.group;
      out += group + "\n";
    }
    std::string line = pad("  " + r.label, labelWidth);
    for (size_t c = 0; c < r.cells.size(); ++c)
      line += "  " + pad(r.cells[c].applies ? r.cells[c].text : "-", width[c]);
    out += finish(line);
  }
  return out;
}

std::string ReportCsv(const FigureTable& t) {
  std::string out = "figure,unit";
  for (const char l : t.letters) out += std::string(",") + l;
  out += "\n";
  for (const FigureRow& r : t.rows) {
    out += CsvField(r.key) + "," + CsvField(r.unit);
    for (const FigureCell& c : r.cells) {
      out += ",";
      if (!c.applies) continue;
      out += c.si ? NumberText(*c.si) : CsvField(c.text);
    }
    out += "\n";
  }
  return out;
}

std::string ReportJson(const FigureTable& t) {
  std::string out = "{\n  \"units\": {";
  bool first = true;
  for (const FigureRow& r : t.rows) {
    if (r.unit.empty()) continue;
    out += first ? "\n" : ",\n";
    first = false;
    out += "    " + JsonString(r.key) + ": " + JsonString(r.unit);
  }
  out += "\n  },\n  \"systems\": [";
  for (size_t c = 0; c < t.letters.size(); ++c) {
    out += c == 0 ? "\n" : ",\n";
    out += "    {\n      \"system\": " + JsonString(std::string(1, t.letters[c]));
    for (const FigureRow& r : t.rows) {
      const FigureCell& cell = r.cells[c];
      if (!cell.applies) continue;
      out += ",\n      " + JsonString(r.key) + ": ";
      out += cell.si ? NumberText(*cell.si) : JsonString(cell.text);
    }
    out += "\n    }";
  }
  out += "\n  ]\n}\n";
  return out;
}

int ReportCommand(int argc, char** argv) {
  OptionReader r(argc, argv);
  std::string letters, format = "text", output;
  bool help = false, haveLetters = false;
  SessionChoice session;
  while (!r.Done() && !r.failed()) {
    if (r.Take("--help") || r.Take("-h"))
      help = true;
    else if (r.Take("--systems", &letters))
      haveLetters = true;
    else if (r.Take("--format", &format)) {
    } else if (r.Take("-o", &output) || r.Take("--output", &output)) {
    } else if (TakeSessionOption(r, session)) {
    } else
      r.Unknown();
  }
  if (r.failed()) return UsageError(r.error());
  if (help) {
    ReportUsage(stdout);
    return kExitDone;
  }
  if (format != "text" && format != "csv" && format != "json")
    return UsageError("unknown format '" + format + "': text, csv or json");

  SessionState state;
  std::string why;
  if (!ReadSessionState(session, state, why)) {
    std::fprintf(stderr, "woofcalc report: %s\n", why.c_str());
    return kExitFailed;
  }
  std::array<bool, 4> selected = state.plot;
  if (haveLetters && !ParseSystemLetters(letters, selected))
    return UsageError("bad systems '" + letters + "': letters A to D, e.g. AC");
  std::vector<std::pair<char, SystemRecord>> chosen;
  for (int i = 0; i < 4; ++i)
    if (selected[i]) chosen.emplace_back(static_cast<char>('A' + i), state.systems[i]);
  if (chosen.empty()) {
    std::fputs("woofcalc report: no system is selected; name them with --systems\n", stderr);
    return kExitUsage;
  }

  ambient = state.ambient;  // the figures read the session's ambient air
  StderrReporter reporter;
  ScopedReporter scope(&reporter);
  const FigureTable table = SystemFigureTable(chosen, state.metric);
  const std::string text = format == "json"  ? ReportJson(table)
                           : format == "csv" ? ReportCsv(table)
                                             : ReportText(table);
  if (output.empty() || output == "-") {
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
        std::fflush(stdout) != 0) {
      std::fputs("woofcalc report: cannot write to stdout\n", stderr);
      return kExitFailed;
    }
    return kExitDone;
  }
  if (auto failure = WriteWholeFile(output, text)) {
    std::fprintf(stderr, "woofcalc report: %s\n", failure->c_str());
    return kExitFailed;
  }
  return kExitDone;
}

}  // namespace woof
