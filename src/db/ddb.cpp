#include "db/ddb.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "db/dbf.h"
#include "platform/datafile.h"
#include "platform/window.h"
#include "ui/colors.h"
#include "ui/kb.h"
#include "ui/msg.h"

namespace woof {

bool driverLoaded = false;
int32_t selectedRecord = -1;

namespace {

constexpr int kListRows = 20;
constexpr int kListWidth = 55;
// Window columns where manufacturer, model, Qts, fs and diameter start; drawing a column first
// blanks this many cells from its start.
constexpr int kColumnStart[] = {2, 17, 33, 42, 50};
constexpr int kColumnClear = 16;
// Every character of a field, whatever its length.
constexpr size_t kWholeField = 255;
constexpr uint8_t kFrameLine = 0xC4;

struct Entry {
  std::string manuf, model;
  std::string qts, fs, diam;  // the slices of the field texts shown in the list
  uint32_t recNo = 0;
};

WindowSpec ListSpec() {
  return FramedDef(8, 3, 64, 24, Blue, White);
}

// The top border names the columns: each name stands over its column's first character. The
// facility centres a title, so two more frame characters at the end make the 52 characters of the
// heading start right after the corner, where a left-aligned title would.
std::string Heading() {
  auto line = [](size_t n) { return std::string(n, static_cast<char>(kFrameLine)); };
  return " MANUF" + line(9) + "-MODEL" + line(11) + "QTS" + line(5) + "-FS" + line(5) + "-DIA" +
         line(2);
}

// `n` characters of `s` from character `from` (counted from 1), fewer where `s` ends.
std::string Slice(const std::string& s, size_t from, size_t n) {
  return s.size() < from ? std::string() : s.substr(from - 1, n);
}

// Closes the list window however the browser ends.
struct WindowCloser {
  Window w;
  ~WindowCloser() { CloseWindow(w); }
};

// Reads every record into `list`, counting them on the window's first row. False when an error
// was reported (the file is closed again).
bool ReadList(DbfFile& f, uint32_t n, std::vector<Entry>& list) {
  for (uint32_t i = 1; i <= n; ++i) {
    if (!GetRec(f, i)) return false;
    Entry e;
    e.manuf = GetField(f, "MANUF", kTextFieldMax);
    if (dbfError) return false;
    e.model = GetField(f, "ID", kTextFieldMax);
    if (dbfError) return false;
    e.qts = Slice(GetField(f, "QTS", kWholeField), 5, 5);
    if (dbfError) return false;
    e.fs = Slice(GetField(f, "FS", kWholeField), 3, 6);
    if (dbfError) return false;
    e.diam = Slice(GetField(f, "DIAM", kWholeField), 3, 5);
    if (dbfError) return false;
    e.recNo = RecNo(f);
    list.push_back(std::move(e));
    SetPosition(20, 1);
    WriteNumber(i, 4);
  }
  return true;
}

// Manufacturer then model, compared character by character by their codes (upper case before
// lower case); a key that is a prefix of another comes first.
bool SortsBefore(const Entry& a, const Entry& b) {
  const std::string ka = a.manuf + a.model, kb = b.manuf + b.model;
  return std::lexicographical_compare(
      ka.begin(), ka.end(), kb.begin(), kb.end(),
      [](char x, char y) { return static_cast<uint8_t>(x) < static_cast<uint8_t>(y); });
}

// The list window's rows and the current entry.
class ListView {
 public:
  ListView(Window w, const std::vector<Entry>& list) : w_(w), list_(list) {}

  void Start() { DrawPage(0); }

  // The record of the current entry; 0 on the blank row of an empty list.
  uint32_t Chosen() const { return list_.empty() ? 0 : list_[cur_].recNo; }

  void Down() {
    if (list_.empty() || cur_ + 1 >= list_.size()) return;
    Highlight(false);
    ++cur_;
    if (row_ < kListRows) {
      ++row_;
    } else {
      ScrollUp();
      DrawRow(row_, &list_[cur_]);
    }
    Highlight(true);
  }

  void Up() {
    if (list_.empty()) return;
    if (row_ > 1) {
      Highlight(false);
      --cur_;
      --row_;
      Highlight(true);
    } else if (cur_ > 0) {
      DrawPage(cur_ - 1);
    }
  }

  void PageDown() {
    if (list_.empty() || cur_ + 1 >= list_.size()) return;
    if (cur_ + kListRows < list_.size()) {
      DrawPage(cur_ + kListRows);
      return;
    }
    // The last entry becomes current: highlighted where it is shown, or on a page of its own
    // when the shown page ends before it.
    const size_t last = list_.size() - 1;
    const size_t top = cur_ - (row_ - 1);
    if (last < top + kListRows) {
      Highlight(false);
      row_ = static_cast<int>(last - top) + 1;
      cur_ = last;
      Highlight(true);
    } else {
      DrawPage(last);
    }
  }

  void PageUp() {
    if (list_.empty()) return;
    DrawPage(cur_ >= kListRows ? cur_ - kListRows : 0);
  }

 private:
  // Redraws the page with entry `first` current on row 1 and the following entries below it.
  void DrawPage(size_t first) {
    UseWindow(w_);
    ClearWindow();
    for (int r = 1; r <= kListRows; ++r) {
      const size_t i = first + static_cast<size_t>(r - 1);
      DrawRow(r, i < list_.size() ? &list_[i] : nullptr);
    }
    cur_ = first;
    row_ = 1;
    Highlight(true);
  }

  void DrawRow(int row, const Entry* e) {
    UseWindow(w_);
    const std::string texts[] = {e ? e->manuf : "", e ? e->model : "", e ? e->qts : "",
                                 e ? e->fs : "", e ? e->diam : ""};
    for (size_t c = 0; c < std::size(kColumnStart); ++c) {
      SetPosition(kColumnStart[c], row);
      WriteText(std::string(kColumnClear, ' '));
      SetPosition(kColumnStart[c], row);
      WriteText(texts[c]);
    }
  }

  // White on black over the row of the current entry, or back to the list's blue on white.
  void Highlight(bool on) {
    std::vector<Cell> cells = ReadCells(w_, 1, row_, kListWidth);
    for (Cell& c : cells) c.attr = on ? Attr(White, Black) : Attr(Blue, White);
    WriteCells(w_, 1, row_, cells);
  }

  // Moves rows 2..20 up one row; row 20 is drawn by the caller.
  void ScrollUp() {
    for (int r = 1; r < kListRows; ++r) WriteCells(w_, 1, r, ReadCells(w_, 1, r + 1, kListWidth));
  }

  Window w_;
  const std::vector<Entry>& list_;
  size_t cur_ = 0;  // index of the current entry
  int row_ = 1;     // its row, 1..20
};

// The text of a numeric field as a number: every blank removed, the rest must be one finite
// number in C notation (whatever the locale).
bool ToNumber(std::string text, double& x) {
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
  std::string_view s = text;
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  const char* end = s.data() + s.size();
  const auto [p, ec] = std::from_chars(s.data(), end, x);
  return !s.empty() && ec == std::errc() && p == end && std::isfinite(x);
}

// Reads record `n` into `d`. False when the database reported an error or, with `bad` set to the
// field's name, when a numeric field is not a number.
bool ReadDriver(DbfFile& f, uint32_t n, DriverPart& d, std::string& bad) {
  if (!GetRec(f, n)) return false;
  d.Mfr = GetField(f, "MANUF", kTextFieldMax);
  if (dbfError) return false;
  d.Mdl = GetField(f, "ID", kTextFieldMax);
  if (dbfError) return false;
  // Field, the characters of it that are used, and where the value goes.
  static const struct {
    const char* name;
    size_t capacity;
    double DriverPart::*target;
  } kNumeric[] = {
      {"FS", 7, &DriverPart::fS},   {"RE", 6, &DriverPart::RE},    {"VAS", 8, &DriverPart::VAS},
      {"QES", 8, &DriverPart::QES}, {"QMS", 8, &DriverPart::QMS},  {"SD", 8, &DriverPart::SD},
      {"PE", 8, &DriverPart::PE},   {"XMAX", 8, &DriverPart::xmx},
  };
  for (const auto& field : kNumeric) {
    const std::string text = GetField(f, field.name, field.capacity);
    if (dbfError) return false;
    if (!ToNumber(text, d.*field.target)) {
      bad = field.name;
      return false;
    }
  }
  return true;
}

}  // namespace

void BrowseDriverDatabase() {
  selectedRecord = -1;
  DbfHandle f;
  if (!OpenDBF(f, FindDataFile(kDriverDatabase))) return;
  const uint32_t n = RecCount(*f);
  if (dbfError) {
    CloseDBF(f);
    return;
  }

  Window w = OpenWindow(ListSpec());
  WindowCloser closer{w};
  SetTitle(w, Heading());
  SetPosition(1, 1);
  WriteText("Loading database...");

  std::vector<Entry> list;
  bool read = false;
  KeepKeysTypedSoFar();
  try {
    read = ReadList(*f, n, list);
  } catch (const std::bad_alloc&) {
    ShowDbfError("BrowseDriverDatabase", kDbfNoMemory, f.get(), ENOMEM);
  }
  // The list holds everything that is shown; an error in closing (the header stamp) costs none
  // of it.
  CloseDBF(f);
  if (!read) return;

  UseWindow(w);
  SetPosition(1, 1);
  WriteText(" Sorting database...      ");
  std::stable_sort(list.begin(), list.end(), SortsBefore);
  FlushKeys();  // keys typed while the database loaded

  ListView view(w, list);
  view.Start();
  for (;;) {
    const Key k = GetKey();
    if (k.ch == kEnter) {
      selectedRecord = static_cast<int32_t>(view.Chosen());
      return;
    }
    if (k.ch == kEsc) {
      selectedRecord = -1;
      return;
    }
    // Only the real cursor keys move: typed letters (H, P, I, Q share their codes with the scan
    // codes of Up, Down, Page Up and Page Down) do nothing.
    if (k.ch != 0) continue;
    switch (k.scan) {
      case kScanDown:
        view.Down();
        break;
      case kScanUp:
        view.Up();
        break;
      case kScanPgDn:
        view.PageDown();
        break;
      case kScanPgUp:
        view.PageUp();
        break;
      default:
        break;
    }
  }
}

void LoadDriverFromDatabase(DriverPart& driver) {
  driverLoaded = false;
  BrowseDriverDatabase();
  if (selectedRecord <= 0) {
    driver.dbRef = kNoDbRef;
    return;
  }
  DbfHandle f;
  if (!OpenDBF(f, FindDataFile(kDriverDatabase))) return;
  DriverPart d = driver;
  std::string bad;
  const bool read = ReadDriver(*f, static_cast<uint32_t>(selectedRecord), d, bad);
  CloseDBF(f);
  if (!read) {
    if (!bad.empty())
      ShowError("The database field " + bad + " of record " + std::to_string(selectedRecord) +
                " is not a number.");
    return;
  }
  d.dbRef = kNoDbRef;
  driver = d;
  driverLoaded = true;
}

}  // namespace woof
