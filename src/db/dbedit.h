// Changing a driver database: new drivers appended, drivers marked deleted, each change written
// as a whole new file that replaces the old one at once (a crash leaves the old file or the new,
// never a mixture). A database the user may not write (the installed one, a read-only file) is
// first copied into the user's data directory, where it is found from then on.
#pragma once
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "db/codepage.h"
#include "db/drivertable.h"
#include "engine/record.h"
#include "platform/clock.h"

namespace woof {

// One driver to be written: names in code page 437 (the program's own), figures in the stored
// units by role (kQts..kXmax); a figure left empty is written blank (unknown).
struct DriverValues {
  std::string manuf, model;
  std::array<std::optional<double>, kDriverFields> figures{};
  // The voice coil's inductance in H, written where the file has a numeric field LE (this
  // program's files do; other tools' may not, and then it is left out).
  std::optional<double> LE;
};

// The values of a driver part: QTS from QES and QMS, DIAM from SD (the diameter of a piston of
// that area).
DriverValues ValuesOf(const DriverPart& d);

// The whole bytes of a data file.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error);
// How far a long write has come: bytes written so far and in all.
using WriteProgress = std::function<void(uint64_t done, uint64_t total)>;

// Writes `bytes` to `path` whole or not at all, as ReplaceFile does (an existing file keeps its
// permission bits, a link is written through); a file made new gets `mode`. `progress`, when
// given, is told after each few megabytes.
bool WriteFileAtomically(const std::string& path, const std::string& bytes, unsigned mode,
                         std::string& error, const WriteProgress& progress = nullptr);

// The bytes of an empty driver database in the program's layout, names in code page 437.
std::string EmptyDriverDatabase(Date date);

// Edits on the bytes of a driver database (a dBase III file whose layout CheckDriverLayout would
// accept). Each stamps `date` into the header and keeps every other byte but those it changes.
// Appends the drivers as new records, formatted for the file's own field widths and decimals; a
// value that does not fit its field refuses the whole change, with the reason.
bool AppendDrivers(std::string& bytes, const std::vector<DriverValues>& drivers, Date date,
                   std::string& error);
// Marks record `rec` (1-based) deleted.
bool MarkDeleted(std::string& bytes, uint32_t rec, Date date, std::string& error);

struct ChangeOutcome {
  bool ok = false;
  std::string path;  // the file that now holds the change
  // For the user, lines separated by the character 13: where a copy was made, when one was; why
  // nothing changed.
  std::string note;
  std::string error;
};
// Reads the database at `path`, applies `edit` to its bytes and writes the result. When the user
// may not write `path` (or its directory), the change goes to a copy in the user's data directory
// under the same name, unless a file is already there (it is never replaced by another).
// `progress`, when given, is told (0, 0) before the file is read and then how far the writing has
// come, so that a large database shows that it is being saved.
ChangeOutcome ChangeDatabase(
    const std::string& path,
    const std::function<bool(std::string& bytes, std::string& error)>& edit,
    const WriteProgress& progress = nullptr);

}  // namespace woof
