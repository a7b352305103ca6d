#include "ui/edit.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "base/fixedtext.h"
#include "ui/colors.h"
#include "ui/kb.h"
#include "ui/realio.h"

namespace woof {

bool editAccepted = false;

namespace {

constexpr size_t kMaxText = 50;  // a text field holds 50 characters and its terminator

// Puts w on top for the edit and the window that was on top back afterwards, however the edit
// ends.
class TopGuard {
 public:
  explicit TopGuard(Window w) : remembered_(TopWindow()), w_(w) { RaiseWindow(w); }
  ~TopGuard() {
    if (remembered_ != w_) RaiseWindow(remembered_);
  }

 private:
  Window remembered_;
  Window w_;
};

// Keeps the cursor hidden again when a key read ends the edit by an exception.
Key ReadWithCursor() {
  ShowCursor();
  struct Hide {
    ~Hide() { HideCursor(); }
  } hide;
  return GetKey();
}

bool IsScan(const Key& k, uint8_t scan) {
  return k.ch == 0 && k.scan == scan;
}

// Home, End, Left and Right over positions 0..width-1, wrapping at both ends.
bool MoveInWidth(const Key& k, int width, int& pos) {
  if (IsScan(k, kScanHome)) {
    pos = 0;
  } else if (IsScan(k, kScanEnd)) {
    pos = width - 1;
  } else if (IsScan(k, kScanLeft)) {
    pos = pos == 0 ? width - 1 : pos - 1;
  } else if (IsScan(k, kScanRight)) {
    pos = pos == width - 1 ? 0 : pos + 1;
  } else {
    return false;
  }
  return true;
}

std::string PrintableCharacters() {
  std::string s;
  for (int c = 32; c <= 126; ++c) s += static_cast<char>(c);
  return s;
}

// Reads the digits of a whole-number field: leading blanks dropped, then digits only, at most
// 65535.
bool ParseWhole(const std::string& s, uint16_t& out) {
  const size_t start = s.find_first_not_of(' ');
  if (start == std::string::npos) return false;
  unsigned long n = 0;
  for (size_t i = start; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    n = n * 10 + static_cast<unsigned long>(s[i] - '0');
    if (n > 65535) return false;
  }
  out = static_cast<uint16_t>(n);
  return true;
}

// Reads the template of a REAL field: leading zeros and blanks dropped, the rest must be one
// number (a leading point is fine).
bool ParseReal(const std::string& s, double& out) {
  const size_t start = s.find_first_not_of("0 ");
  if (start == std::string::npos) {
    // Only zeros and blanks: zero when there was at least one zero.
    if (s.find('0') == std::string::npos) return false;
    out = 0;
    return true;
  }
  const char* first = s.data() + start;
  const char* end = s.data() + s.size();
  double v = 0;
  const auto [ptr, ec] = std::from_chars(first, end, v, std::chars_format::fixed);
  if (ec != std::errc() || ptr != end || !std::isfinite(v)) return false;
  out = v;
  return true;
}

void DrawField(const FieldDesc& f, bool clearText) {
  SetPosition(f.x + 1, f.y);
  switch (f.kind) {
    case FieldKind::Text:
      if (clearText) ClearToEnd();
      WriteText(f.text);
      break;
    case FieldKind::Real:
      WriteReal(f.value, f.decimals, f.width);
      break;
    case FieldKind::Whole:
      WriteNumber(f.whole, f.width);
      break;
  }
}

bool SameContents(const FieldDesc& a, const FieldDesc& b) {
  switch (a.kind) {
    case FieldKind::Text:
      return a.text == b.text;
    case FieldKind::Real:
      return a.value == b.value || (std::isnan(a.value) && std::isnan(b.value));
    case FieldKind::Whole:
      return a.whole == b.whole;
  }
  return true;
}

void EditField(Window w, FieldDesc& f, int index, const FieldHelp& help) {
  switch (f.kind) {
    case FieldKind::Text:
      EditText(w, f.text, f.width, PrintableCharacters(), f.x + 1, f.y);
      break;
    case FieldKind::Real:
      EditReal(w, f.value, f.decimals, f.width + 1, f.x + 1, f.y, index, help);
      break;
    case FieldKind::Whole:
      EditWhole(w, f.whole, f.width, f.x + 1, f.y);
      break;
  }
}

}  // namespace

uint8_t editExitScan = 0;

void EditText(Window w, std::string& text, int width, std::string_view allowed, int x, int y,
              std::string_view exitScans) {
  editExitScan = 0;
  TopGuard top(w);
  width = std::max(width, 1);
  const std::string copy = text.substr(0, 80);
  SetPosition(x, y);
  WriteText(text);
  SetPosition(x, y);
  int pos = 0;
  // Typing stops at the field's last cell: a text longer than the field (typed on, or pasted)
  // keeps its first characters instead of wrapping round over them. Moving the cursor types on.
  bool full = false;
  for (;;) {
    const Key k = ReadWithCursor();
    if (k.ch == kEnter || k.ch == kEsc) {
      if (k.ch == kEsc) {
        text = copy;
        editAccepted = false;
      } else {
        editAccepted = true;
      }
      return;
    }
    if (k.ch == 0 && exitScans.find(static_cast<char>(k.scan)) != std::string_view::npos) {
      editAccepted = true;
      editExitScan = k.scan;
      return;
    }
    if (k.ch != 0 && allowed.find(static_cast<char>(k.ch)) != std::string_view::npos) {
      if (full) continue;
      // Typing past the end of a shorter text extends it, with blanks in any gap.
      if (static_cast<size_t>(pos) < kMaxText) {
        if (text.size() <= static_cast<size_t>(pos)) text.resize(pos + 1, ' ');
        text[pos] = static_cast<char>(k.ch);
      }
      WriteChar(k.ch);
      if (pos == width - 1)
        full = true;
      else
        ++pos;
    } else if (MoveInWidth(k, width, pos)) {
      full = false;
    }
    SetPosition(x + pos, y);
  }
}

void EditWhole(Window w, uint16_t& value, int width, int x, int y) {
  TopGuard top(w);
  width = std::max(width, 1);
  std::string s = std::to_string(value);
  if (s.size() < static_cast<size_t>(width)) s.insert(0, width - s.size(), ' ');
  SetPosition(x, y);
  WriteTextAligned(s, width);
  SetPosition(x, y);
  int pos = 0;
  const int last = width - 1;
  // As in a real field, digits typed before any other key are a new number as on a
  // calculator: the field clears and fills from the right, with the cursor on its last cell; a
  // digit beyond the field's room is not taken and a blank among them is ignored. A blank or a
  // cursor key first edits the number in place; keys that edit nothing are ignored.
  bool fresh = true;
  bool entering = false;
  std::string digits;
  for (;;) {
    const Key k = ReadWithCursor();
    if (k.ch == kEnter) {
      uint16_t v;
      if (ParseWhole(s, v)) value = v;
      return;
    }
    if (k.ch == kEsc) return;
    const bool digit = k.ch >= '0' && k.ch <= '9';
    const bool edits = digit || k.ch == ' ' || IsScan(k, kScanHome) || IsScan(k, kScanEnd) ||
                       IsScan(k, kScanLeft) || IsScan(k, kScanRight);
    if (!edits || (entering && k.ch == ' ')) continue;
    if ((fresh || entering) && digit) {
      fresh = false;
      entering = true;
      std::string next = digits + static_cast<char>(k.ch);
      next.erase(0, std::min(next.find_first_not_of('0'), next.size() - 1));
      if (static_cast<int>(next.size()) <= width) digits = next;
      s = std::string(static_cast<size_t>(width) - digits.size(), ' ') + digits;
      SetPosition(x, y);
      WriteText(s);
      pos = last;
      SetPosition(x + pos, y);
      continue;
    }
    fresh = entering = false;
    // A blank is accepted only among the leading blanks.
    const bool blank = k.ch == ' ' && (pos == 0 || s[pos - 1] == ' ');
    if (digit || blank) {
      s[pos] = static_cast<char>(k.ch);
      WriteChar(k.ch);
      pos = pos == last ? 0 : pos + 1;
    } else {
      MoveInWidth(k, width, pos);
    }
    SetPosition(x + pos, y);
  }
}

void EditReal(Window w, double& value, int decimals, int fieldWidth, int x, int y, int index,
              const FieldHelp& help) {
  TopGuard top(w);
  fieldWidth = std::max(fieldWidth, 1);
  // The value as the field shows it, never wider (a value too long for the field comes with
  // fewer decimals); Enter without typing reads back the value rounded to its own decimals.
  std::string s = RealText(value, decimals, fieldWidth - 1);
  bool typed = false;
  const size_t pointAt = s.find('.');
  bool hasPoint = pointAt != std::string::npos;
  int point = hasPoint ? static_cast<int>(pointAt) : -1;
  const int last = fieldWidth - 1;
  int pos = static_cast<int>(s.find_first_not_of(' '));
  if (pos < 0 || pos > last) pos = 0;
  SetPosition(x, y);
  WriteText(s);
  SetPosition(x + pos, y);

  auto leftOfPoint = [&](int p) { return !hasPoint || p < point; };
  auto forward = [&](int p) { return p == last ? 0 : p + 1; };
  auto back = [&](int p) { return p == 0 ? last : p - 1; };

  // Digits or the point typed before any other key enter a new number as on a calculator: the
  // first clears the field, each digit joins the whole part from the right until the point is
  // typed, which moves the cursor to the first decimal place (so ".42" is 0.42, not the old
  // whole part with new decimals). A cursor key or a blank first leaves the template as it
  // stands to be edited in place; keys that edit nothing (a sign, letters) are ignored and end
  // neither way of typing.
  bool fresh = true;
  bool entering = false;
  bool newNumber = false;  // the field was cleared for a new number: a digit makes it typed
  std::string whole;       // the digits of the whole part typed so far
  const bool newHasPoint = decimals > 0 && decimals < fieldWidth;
  const int wholeWidth = newHasPoint ? fieldWidth - decimals - 1 : fieldWidth;

  for (;;) {
    const Key k = ReadWithCursor();
    if (k.ch == kEnter) {
      double v;
      if (ParseReal(typed ? s : FixedText(value, decimals), v)) value = v;
      return;
    }
    if (k.ch == kEsc) return;
    const bool digit = k.ch >= '0' && k.ch <= '9';
    // The point means something only where the number has one.
    const bool pointKey = k.ch == '.' && (fresh ? newHasPoint : hasPoint);
    const bool edits = digit || pointKey || k.ch == ' ' || IsScan(k, kScanHome) ||
                       IsScan(k, kScanEnd) || IsScan(k, kScanLeft) || IsScan(k, kScanRight);
    if (!edits && !IsScan(k, kScanF1)) continue;
    if (fresh && (digit || pointKey)) {
      // The template of a new number: a blank whole part, zero decimals.
      s = std::string(static_cast<size_t>(std::max(wholeWidth, 0)), ' ');
      hasPoint = newHasPoint;
      if (hasPoint) s += '.' + std::string(static_cast<size_t>(decimals), '0');
      point = hasPoint ? wholeWidth : -1;
      fresh = false;
      entering = true;
      newNumber = true;
      if (!digit) {
        SetPosition(x, y);
        WriteText(s);
      }
    }
    if (entering && digit) {
      typed = true;
      std::string next = whole + static_cast<char>(k.ch);
      next.erase(0, std::min(next.find_first_not_of('0'), next.size() - 1));
      if (static_cast<int>(next.size()) <= wholeWidth) {
        whole = next;
        s.replace(0, static_cast<size_t>(wholeWidth),
                  std::string(static_cast<size_t>(wholeWidth) - whole.size(), ' ') + whole);
      }
      SetPosition(x, y);
      WriteText(s);
      pos = hasPoint ? point : last;
      SetPosition(x + pos, y);
      continue;
    }
    if (!IsScan(k, kScanF1)) fresh = entering = false;
    if (IsScan(k, kScanF1)) {
      if (help) help(index);
    } else if (k.ch == '.') {
      if (hasPoint && point < last) pos = point + 1;
    } else if ((k.ch == ' ' || digit) && pos != point) {
      char c = static_cast<char>(k.ch);
      const bool leading =
          leftOfPoint(pos) && s.find_first_not_of("0 ") >= static_cast<size_t>(pos);
      if (leading) {
        if (c == '0') c = ' ';
      } else if (c == ' ') {
        c = s[pos];  // the blank only steps over the character
      }
      typed = typed || s[pos] != c || (newNumber && digit);
      s[pos] = c;
      WriteChar(static_cast<uint8_t>(c));
      pos = forward(pos);
      if (pos == point) pos = forward(pos);
    } else if (IsScan(k, kScanHome)) {
      pos = 0;
      if (pos == point) pos = forward(pos);
    } else if (IsScan(k, kScanEnd)) {
      pos = last;
      if (pos == point) pos = back(pos);
    } else if (IsScan(k, kScanLeft)) {
      pos = back(pos);
      if (pos == point) pos = back(pos);
    } else if (IsScan(k, kScanRight)) {
      pos = forward(pos);
      if (pos == point) pos = forward(pos);
    }
    SetPosition(x + pos, y);
  }
}

bool DataWindow(Window w, std::vector<FieldDesc>& fields, const FieldHelp& help, bool hideAtEnd) {
  const std::vector<FieldDesc> copy = fields;
  const Window remembered = TopWindow();
  RaiseWindow(w);
  const int n = static_cast<int>(fields.size());
  for (const FieldDesc& f : fields) DrawField(f, false);

  int cur = 0;
  for (bool done = n == 0; !done;) {
    UseWindow(w);  // item help may have shown a window of its own
    SwapColours(w);
    DrawField(fields[cur], false);
    const int prev = cur;
    if (n == 1) {
      EditField(w, fields[0], 0, help);
      done = true;
    } else {
      SetPosition(fields[cur].x, fields[cur].y);
      const Key k = ReadWithCursor();
      if (k.ch == kTab || IsScan(k, kScanRight)) {
        EditField(w, fields[cur], cur, help);
        cur = cur == n - 1 ? 0 : cur + 1;
      } else if (k.ch == kEsc) {
        fields = copy;
        done = true;
      } else if (k.ch == kEnter) {
        done = true;
      } else if (IsScan(k, kScanF1)) {
        if (help) help(cur);
      } else if (IsScan(k, kScanHome)) {
        cur = 0;
      } else if (IsScan(k, kScanEnd)) {
        cur = n - 1;
      } else if (IsScan(k, kScanUp)) {
        cur = cur == 0 ? n - 1 : cur - 1;
      } else if (IsScan(k, kScanDown)) {
        cur = cur == n - 1 ? 0 : cur + 1;
      }
    }
    SwapColours(w);
    if (n > 1) {
      UseWindow(w);
      DrawField(fields[prev], true);
    }
  }

  bool changed = false;
  for (int i = 0; i < n; ++i) changed = changed || !SameContents(fields[i], copy[i]);
  UseWindow(w);
  for (const FieldDesc& f : fields) DrawField(f, true);
  if (hideAtEnd) HideWindow(w);
  // The window that was on top before comes back on top; a data window that was itself on top
  // stays hidden.
  if (remembered != w) RaiseWindow(remembered);
  editAccepted = changed;
  return changed;
}

}  // namespace woof
