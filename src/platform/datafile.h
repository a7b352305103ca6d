// Where the program finds the data files it reads (the driver database, the printer driver
// library): the current directory first, then the data directories in order — the installed
// `share/woofcalc` beside the program's own `bin` (so an installation under any prefix finds its
// data), the directory the build was configured to install into, and the program's own directory
// (a build tree, where the build puts the data files beside the program).
#pragma once
#include <string>
#include <vector>

namespace woof {

// `name` itself when a file of that name exists in the current directory; otherwise the path of
// `name` in the first data directory that holds it; otherwise `name` unchanged, so that opening
// it fails with the name the user knows. A name with a directory part is never looked up.
std::string FindDataFile(const std::string& name);

// The data directories searched after the current one, in order (empty: only the current one).
std::vector<std::string> DataDirectories();
// Replaces them by one directory (tests, a command-line option); "" means none.
void SetDataDirectory(const std::string& dir);
// The directory the build was configured to install into.
std::string DefaultDataDirectory();
// The installed layout relative to the program at `programPath` (normally /proc/self/exe):
// <bin>/../share/woofcalc, then the configured directory, then <bin> itself.
void UseDataBesideProgram(const std::string& programPath);
// The same for the running program; the configured directory alone when its path is unknown.
void UseDataBesideThisProgram();

}  // namespace woof
