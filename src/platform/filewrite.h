// Files written whole or not at all, by one writer for every file the program replaces (the
// session file, the driver database, printouts, exports): the bytes go to a temporary file beside
// the target, are synced, and only then take the target's name, so a reader never sees half a
// file and a failure leaves nothing behind. The same rules hold for all of them:
//  - only a regular file is ever replaced: a directory, a FIFO, a socket or a device of that
//    name is left as it is and the write refused; the null device takes the bytes and drops them;
//  - a symbolic link is written through: the file it leads to is replaced and the link stays;
//  - an existing file keeps its permission bits; a new one gets what the umask leaves of 0666,
//    or the mode the caller asks for.
#pragma once
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/filesystem.h"

namespace woof {

// The system's text for an errno value ("Permission denied").
std::string ErrorText(int err);
// The directory part of `path`: "." for a bare name, "/" for a name in the root.
std::string DirectoryOf(const std::string& path);
// The last part of `path`, after its last '/'.
std::string BaseNameOf(const std::string& path);

// The file a write to `path` reaches: `path` itself, or, when it is a symbolic link, the end of
// its chain of links (relative links taken from the directory of the link). 0, or ELOOP for more
// than 40 links, or the error of reading one.
int ResolveLinks(const std::string& path, FileSystem& fs, std::string& target);

struct ReplaceOptions {
  // The permission bits of a file that does not exist yet; an existing file keeps its own.
  std::optional<mode_t> newMode;
  // Not empty: the temporary is the target's name with this added, a stale one removed first
  // (for a caller whose lock keeps every other writer away); empty: a new unique name beside it.
  std::string temporarySuffix;
  // Not empty: the previous file stays under the target's name with this added (a hard link)
  // and is put back when the new one cannot be made durable.
  std::string backupSuffix;
};

// Writes `bytes` as the file `path` reaches, replacing the file there. Nothing on success, else
// what failed and why ("cannot write /x/y.svg: Permission denied"), the old file intact and no
// temporary left behind.
std::optional<std::string> ReplaceFile(const std::string& path, std::string_view bytes,
                                       FileSystem& fs, const ReplaceOptions& options = {});

// A file's bytes made piece by piece, for a file too large to hold in memory at once: the
// producer hands each piece to `write` in turn (false from `write`: the file cannot take it, stop)
// and returns nothing when it has given every piece, else why it could not.
using FileProducer =
    std::function<std::optional<std::string>(const std::function<bool(std::string_view)>& write)>;

// ReplaceFile with the bytes of `produce`. A failure of the producer leaves the old file intact
// and no temporary, and is returned as it is.
std::optional<std::string> ReplaceFileWith(const std::string& path, const FileProducer& produce,
                                           FileSystem& fs, const ReplaceOptions& options = {});

// ReplaceFile on the real file system with the default options.
std::optional<std::string> WriteWholeFile(const std::string& path, std::string_view bytes);

// Writes one file for each (extension, bytes) pair as stem + extension, where stem is `base`, or
// base + "-2", "-3", ... when a file of one of those names exists already: nothing is ever
// overwritten. *stem receives the stem used. Nothing on success, else why not; on failure none
// of the files is left. When base + extension of a single file is the null device, the bytes are
// dropped there and *stem is `base`.
std::optional<std::string> WriteNewFiles(
    const std::string& base, const std::vector<std::pair<std::string, std::string>>& files,
    std::string* stem);

}  // namespace woof
