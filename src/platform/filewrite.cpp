#include "platform/filewrite.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include "platform/regularfile.h"

namespace woof {

namespace {

int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

// A new temporary file beside `path`, written and synced; its name in *tmp. 0 or an errno value.
int WriteTemporary(const std::string& path, std::string_view bytes, std::string* tmp) {
  std::string name = path + ".XXXXXX";
  // mkstemp's name sits in the target's directory, so the rename never crosses file systems.
  std::vector<char> buf(name.begin(), name.end());
  buf.push_back('\0');
  const int fd = mkstemp(buf.data());
  if (fd < 0) return errno;
  *tmp = buf.data();
  // mkstemp makes the file private; a finished file gets the usual mode of a new file.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  int err = WriteAll(fd, bytes);
  if (err == 0 && fsync(fd) != 0) err = errno;
  if (close(fd) != 0 && err == 0) err = errno;
  if (err != 0) unlink(tmp->c_str());
  return err;
}

void SyncDirectory(const std::string& dir) {
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// Gives `from` the name `to` unless something has that name: EEXIST then.
int RenameNoReplace(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without RENAME_NOREPLACE: a hard link also refuses an existing name.
  if (link(from.c_str(), to.c_str()) != 0) return errno;
  unlink(from.c_str());
  return 0;
}

}  // namespace

std::string ErrorText(int err) {
  return std::system_category().message(err);
}

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::optional<std::string> WriteWholeFile(const std::string& path, std::string_view bytes) {
  // The rename would put the file in place of a FIFO or a device of that name: leave them be.
  if (const int err = CheckReplaceable(path))
    return "cannot write " + path + ": " + OpenErrorText(err);
  std::string tmp;
  if (const int err = WriteTemporary(path, bytes, &tmp))
    return "cannot write " + path + ": " + ErrorText(err);
  if (rename(tmp.c_str(), path.c_str()) != 0) {
    const int err = errno;
    unlink(tmp.c_str());
    return "cannot write " + path + ": " + ErrorText(err);
  }
  SyncDirectory(DirectoryOf(path));
  return std::nullopt;
}

std::optional<std::string> WriteNewFiles(
    const std::string& base, const std::vector<std::pair<std::string, std::string>>& files,
    std::string* stem) {
  std::vector<std::string> tmps;
  auto removeTemporaries = [&] {
    for (const std::string& t : tmps) unlink(t.c_str());
  };
  for (const auto& [ext, bytes] : files) {
    std::string tmp;
    if (const int err = WriteTemporary(base + ext, bytes, &tmp)) {
      removeTemporaries();
      return "cannot write " + base + ext + ": " + ErrorText(err);
    }
    tmps.push_back(tmp);
  }
  constexpr int kMaxNumber = 9999;
  for (int n = 1; n <= kMaxNumber; ++n) {
    const std::string s = n == 1 ? base : base + "-" + std::to_string(n);
    size_t placed = 0;
    int err = 0;
    for (; placed < files.size(); ++placed)
      if ((err = RenameNoReplace(tmps[placed], s + files[placed].first)) != 0) break;
    if (placed == files.size()) {
      if (stem) *stem = s;
      SyncDirectory(DirectoryOf(base));
      return std::nullopt;
    }
    // Take back what this number placed, and try the next one unless the failure was another.
    for (size_t i = 0; i < placed; ++i) rename((s + files[i].first).c_str(), tmps[i].c_str());
    if (err != EEXIST) {
      removeTemporaries();
      return "cannot write " + s + files[placed].first + ": " + ErrorText(err);
    }
  }
  removeTemporaries();
  return "cannot write " + base + ": every numbered name up to " + std::to_string(kMaxNumber) +
         " is taken";
}

}  // namespace woof
