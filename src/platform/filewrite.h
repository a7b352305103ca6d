// Files written whole or not at all: the bytes go to a temporary file beside the target, are
// synced, and only then take the target's name, so a reader never sees half a file and a failure
// leaves nothing behind.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace woof {

// The system's text for an errno value ("Permission denied").
std::string ErrorText(int err);
// The directory part of `path`: "." for a bare name, "/" for a name in the root.
std::string DirectoryOf(const std::string& path);

// Writes `bytes` as `path`, replacing a file of that name. Nothing on success, else why not
// ("cannot write /x/y.svg: Permission denied").
std::optional<std::string> WriteWholeFile(const std::string& path, std::string_view bytes);

// Writes one file for each (extension, bytes) pair as stem + extension, where stem is `base`, or
// base + "-2", "-3", ... when a file of one of those names exists already: nothing is ever
// overwritten. *stem receives the stem used. Nothing on success, else why not; on failure none
// of the files is left.
std::optional<std::string> WriteNewFiles(
    const std::string& base, const std::vector<std::pair<std::string, std::string>>& files,
    std::string* stem);

}  // namespace woof
