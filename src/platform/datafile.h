// Where the program finds the data files it reads (the driver database, the printer driver
// library): the current directory first, then the installed data directory, so that the program
// works from any directory after installation.
#pragma once
#include <string>

namespace woof {

// `name` itself when a file of that name exists in the current directory; otherwise the path of
// `name` in the data directory when it exists there; otherwise `name` unchanged, so that opening
// it fails with the name the user knows.
std::string FindDataFile(const std::string& name);

// The installed data directory searched after the current one: the directory the build was
// configured to install into. An empty directory means none (only the current one is searched).
std::string DataDirectory();
// Replaces it (tests, a command-line option); DefaultDataDirectory() is the configured one.
void SetDataDirectory(const std::string& dir);
std::string DefaultDataDirectory();

}  // namespace woof
