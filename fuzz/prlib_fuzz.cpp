// The printer driver library reader, from text and from a file. Checked: reading the file and
// reading its text agree; the search visits every entry in order; every entry loads or is refused
// with a status of its own, and a driver that loads keeps to the ranges the format sets; names
// match themselves as patterns whatever the letter case.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "print/prlib.h"

namespace {

using namespace woof;

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool ValidText(const std::string& s) {
  if (s.size() > kMaxDescription) return false;
  for (const char c : s)
    if (static_cast<unsigned char>(c) < 32 || c == 127) return false;
  return true;
}

bool SameDriver(const PrinterDriver& a, const PrinterDriver& b) {
  return a.name == b.name && a.text1 == b.text1 && a.text2 == b.text2 && a.hres == b.hres &&
         a.vres == b.vres && a.bwFlag == b.bwFlag && a.output == b.output &&
         a.paperWidth == b.paperWidth && a.paperHeight == b.paperHeight;
}

void CheckDriver(const PrinterDriver& d) {
  FUZZ_CHECK(ValidDriverName(d.name));
  FUZZ_CHECK(ValidText(d.text1) && ValidText(d.text2));
  FUZZ_CHECK(d.hres >= 1 && d.hres <= 999 && d.vres >= 1 && d.vres <= 999);
  FUZZ_CHECK(d.bwFlag == 0 || d.bwFlag == 1);
  switch (d.output) {
    case PrinterOutput::EscP24:
      FUZZ_CHECK(d.hres == 60 || d.hres == 120 || d.hres == 180);
      FUZZ_CHECK(d.vres == 180 && d.bwFlag == 1);
      break;
    case PrinterOutput::PostScript:
    case PrinterOutput::Pdf:
      FUZZ_CHECK((d.paperWidth == 612 && (d.paperHeight == 792 || d.paperHeight == 1008)) ||
                 (d.paperWidth == 595 && d.paperHeight == 842));
      break;
    case PrinterOutput::Png:
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::TempFile file;
  const std::string_view text = fuzz::AsText(data, size);

  PrinterLibrary lib;
  const int status = ParsePrinterLibrary(text, lib);
  FUZZ_CHECK(status == kPrOk || status == kPrNotALibrary || status == kPrTooLarge);
  FUZZ_CHECK(lib.open == (status == kPrOk));

  file.Write(data, size);
  PrinterLibrary fromFile;
  FUZZ_CHECK(OpenPrinterLibrary(file.Path(), fromFile) == status);
  FUZZ_CHECK(fromFile.entries.size() == lib.entries.size());
  for (size_t i = 0; i < lib.entries.size(); ++i) {
    FUZZ_CHECK(fromFile.entries[i].name == lib.entries[i].name);
    FUZZ_CHECK(fromFile.entries[i].lines == lib.entries[i].lines);
  }

  std::string name;
  PrinterDriver driver;
  if (status != kPrOk) {
    FUZZ_CHECK(lib.entries.empty());
    FUZZ_CHECK(FindPrinterEntry(lib, "*", true, name) == kPrNotOpen);
    FUZZ_CHECK(LoadPrinterDriver(lib, "EPSON2H.PRD", driver) == kPrNotOpen);
    return 0;
  }

  std::vector<std::string> found;
  for (int r = FindPrinterEntry(lib, "*", true, name); r == kPrOk;
       r = FindPrinterEntry(lib, "*", false, name))
    found.push_back(name);
  FUZZ_CHECK(found.size() == lib.entries.size());

  for (size_t i = 0; i < lib.entries.size(); ++i) {
    const std::string& n = lib.entries[i].name;
    FUZZ_CHECK(found[i] == n);
    FUZZ_CHECK(MatchesPattern(n, n));
    FUZZ_CHECK(MatchesPattern(Lower(n), n) && MatchesPattern(Upper(n), n));
    FUZZ_CHECK(MatchesPattern(std::string(n.size(), '?'), n));
    // One character more than a name without wildcards of its own cannot match it.
    if (n.find('*') == std::string::npos) FUZZ_CHECK(!MatchesPattern(n + "?", n));
    if (!n.empty()) FUZZ_CHECK(MatchesPattern(n.substr(0, n.size() / 2) + "*", n));

    PrinterDriver d;
    const int r = LoadPrinterDriver(lib, n, d);
    FUZZ_CHECK(r == kPrOk || (r <= kPrBadName && r >= kPrBadOutput));
    if (r == kPrOk) CheckDriver(d);
    // The name is looked up whatever its letter case: the same entry answers.
    PrinterDriver e;
    FUZZ_CHECK(LoadPrinterDriver(lib, Lower(n), e) == r);
    if (r == kPrOk) FUZZ_CHECK(SameDriver(d, e));
  }
  ClosePrinterLibrary(lib);
  FUZZ_CHECK(!lib.open && lib.entries.empty());
  return 0;
}
