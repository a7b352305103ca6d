#include "platform/filesystem.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/regularfile.h"

namespace woof {

namespace {

// Runs a call that reports failure as -1 with errno, retrying an interrupted one.
template <class Call>
int Retry(Call call) {
  for (;;) {
    if (call() != -1) return 0;
    if (errno != EINTR) return errno;
  }
}

}  // namespace

int PosixFileSystem::ReadWholeFile(const std::string& path, std::string& text, size_t maxBytes) {
  return ReadRegularFile(path, text, maxBytes);
}

int PosixFileSystem::CreateNew(const std::string& path, int& fd) {
  // O_NOFOLLOW: a link planted at the name must not make us create its target.
  return OpenRegularFile(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, fd, 0600);
}

int PosixFileSystem::CreateUnique(const std::string& prefix, int& fd, std::string& name) {
  std::string pattern = prefix + "XXXXXX";
  // mkstemp opens with O_EXCL, so neither a file nor a link planted at the name is used.
  fd = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  name = pattern;
  return 0;
}

int PosixFileSystem::Write(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;  // a regular file that accepts nothing: treat as an I/O failure
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

int PosixFileSystem::SetMode(int fd, mode_t mode) {
  return Retry([&] { return fchmod(fd, mode); });
}

int PosixFileSystem::Status(const std::string& path, bool follow, struct stat& st) {
  return Retry([&] { return follow ? stat(path.c_str(), &st) : lstat(path.c_str(), &st); });
}

int PosixFileSystem::ReadLink(const std::string& path, std::string& target) {
  std::string buf(4096, '\0');
  const ssize_t n = readlink(path.c_str(), buf.data(), buf.size());
  if (n < 0) return errno;
  if (static_cast<size_t>(n) == buf.size()) return ENAMETOOLONG;
  buf.resize(static_cast<size_t>(n));
  target = std::move(buf);
  return 0;
}

int PosixFileSystem::Sync(int fd) {
  return Retry([&] { return fsync(fd); });
}

int PosixFileSystem::Close(int fd) {
  // On Linux the descriptor is gone even when close reports EINTR, so it is never retried.
  return close(fd) == 0 || errno == EINTR ? 0 : errno;
}

int PosixFileSystem::Rename(const std::string& from, const std::string& to) {
  return Retry([&] { return rename(from.c_str(), to.c_str()); });
}

int PosixFileSystem::RenameNoReplace(const std::string& from, const std::string& to) {
  const int err = Retry(
      [&] { return renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE); });
  if (err != EINVAL && err != ENOSYS) return err;
  // A file system without RENAME_NOREPLACE: a hard link also refuses an existing name.
  if (const int linkErr = Link(from, to)) return linkErr;
  return Unlink(from);
}

int PosixFileSystem::Link(const std::string& from, const std::string& to) {
  return Retry([&] { return link(from.c_str(), to.c_str()); });
}

int PosixFileSystem::Unlink(const std::string& path) {
  return Retry([&] { return unlink(path.c_str()); });
}

int PosixFileSystem::MakeDir(const std::string& path) {
  return Retry([&] { return mkdir(path.c_str(), 0700); });
}

int PosixFileSystem::SyncDir(const std::string& dir) {
  int fd = -1;
  if (int err = Retry([&] { return fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }))
    return err;
  const int err = Retry([&] { return fsync(fd); });
  close(fd);
  return err;
}

int PosixFileSystem::LockExclusive(const std::string& path, int& fd) {
  // A symbolic link at the lock's name is refused rather than followed (a dangling one would
  // make us create its target), and so is a FIFO or a device.
  if (int err = OpenRegularFile(path, O_RDWR | O_CREAT | O_NOFOLLOW, fd, 0600)) return err;
  // flock locks belong to the open file description, so even a second open in this process
  // conflicts with the first.
  const int err = Retry([&] { return flock(fd, LOCK_EX | LOCK_NB); });
  if (err != 0) {
    close(fd);
    fd = -1;
  }
  return err;
}

void PosixFileSystem::Unlock(int fd) {
  if (fd >= 0) close(fd);  // closing the only descriptor of the description releases the lock
}

std::time_t PosixFileSystem::Now() {
  return std::time(nullptr);
}

}  // namespace woof
