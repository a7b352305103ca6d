// Module ddb: the driver database browser. Reads the whole driver database into a list sorted by
// manufacturer and model, shows it in a scrolling window (manufacturer, model, Qts, fs, diameter)
// and copies the chosen driver into a system's driver part.
#pragma once
#include <cstdint>

#include "engine/record.h"

namespace woof {

// The driver database, looked up in the current directory, then in the installed data directory.
constexpr const char* kDriverDatabase = "DEMO.DBF";

// Results of the last call.
extern bool driverLoaded;       // the last LoadDriverFromDatabase copied a driver
extern int32_t selectedRecord;  // record number chosen in the list; -1 after Esc or a failure

// Loads, sorts and shows the list until Enter or Esc; sets selectedRecord (0 when Enter is
// pressed on a blank row of an empty database). A database that cannot be read is reported in an
// ERROR window and gives -1.
void BrowseDriverDatabase();

// Files -> dBase: runs the browser and copies the chosen record's MANUF, ID, FS, RE, VAS, QES,
// QMS, SD, PE and XMAX into the driver part (values in the stored units, nothing converted); the
// arrangement keeps its value and dbRef becomes kNoDbRef. Sets driverLoaded. When nothing is
// chosen, only dbRef changes (to kNoDbRef); when the record cannot be read or one of its numeric
// fields is not a number (reported in an ERROR window), the driver part is left as it was.
void LoadDriverFromDatabase(DriverPart& driver);

}  // namespace woof
