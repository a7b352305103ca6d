// Which driver database the program works with: the file named by --database or by the variable
// WOOFCALC_DATABASE, else DEMO.DBF looked up (with its name matched without regard to letter
// case) in the current directory, in the user's data directory and in the installed data
// directory, in that order.
#pragma once
#include <optional>
#include <string>

namespace woof {

// The name of the demonstration database, and of the user's own copy of it.
constexpr const char* kDriverDatabase = "DEMO.DBF";

// --database FILE; an empty text takes the option back.
void SetDatabaseOption(const std::string& path);

// The database to open: the option, else $WOOFCALC_DATABASE when set and not empty, else the first
// DEMO.DBF found as above; when none is found, "DEMO.DBF" (the name the user knows, for the
// message that it cannot be opened).
std::string DriverDatabasePath();

// Whether the database is the one --database or WOOFCALC_DATABASE names (not one looked up).
bool DatabaseNamedByUser();

// The user's data directory of the program: $XDG_DATA_HOME/woofcalc, or
// $HOME/.local/share/woofcalc when XDG_DATA_HOME is unset, empty or relative; nothing when HOME
// is not an absolute path either.
std::optional<std::string> UserDataDirectory();

// The file of `dir` whose name is `name` without regard to letter case (the exact name first,
// else the first match by name); nothing when there is none or `dir` cannot be read.
std::optional<std::string> FindIgnoringCase(const std::string& dir, const std::string& name);

}  // namespace woof
