/*
 * Opens files by descriptor first and judges them afterwards: the type test uses fstat on the open
 * descriptor, so it concerns the very file that is then read or written, whatever happens to the
 * name. ReadRegularFile builds on OpenRegularFile, while the checks by name only look at a path
 * with stat and open nothing. Failures travel as errno values, which OpenErrorText turns into
 * words.
 */
#include "platform/regularfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <system_error>

namespace woof {

namespace {

// Whether `path` names something that is not a regular file (a FIFO, a socket, a device).
bool NamesOtherThanRegular(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

}  // namespace

int OpenRegularFile(const std::string& path, int flags, int& fd, mode_t mode) {
  fd = -1;
  const bool truncate = (flags & O_TRUNC) != 0;
  // O_TRUNC is held back because open would apply it before the type is known; ftruncate does that
  // work below.
  const int openFlags = (flags & ~O_TRUNC) | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  int d;
  do {
    d = ::open(path.c_str(), openFlags, mode);
  } while (d < 0 && errno == EINTR);
  if (d < 0) {
    // Saved at once, since the stat in NamesOtherThanRegular can overwrite errno.
    const int err = errno;
    // A FIFO without a reader refuses a non-blocking open for writing, and a socket any open,
    // with ENXIO: the name is there but is no file.
    if (err == ENXIO && NamesOtherThanRegular(path)) return kNotRegularFile;
    return err;
  }
  struct stat st {};
  int err = ::fstat(d, &st) == 0 ? 0 : errno;
  // Directories come first: they fail S_ISREG too and would otherwise give kNotRegularFile.
  if (err == 0 && S_ISDIR(st.st_mode)) err = EISDIR;
  if (err == 0 && !S_ISREG(st.st_mode)) err = kNotRegularFile;
  if (err == 0) {
    // The flags are read back so that clearing O_NONBLOCK keeps the others, such as O_APPEND.
    const int status = ::fcntl(d, F_GETFL);
    if (status == -1 || ::fcntl(d, F_SETFL, status & ~O_NONBLOCK) == -1) err = errno;
  }
  if (err == 0 && truncate && ::ftruncate(d, 0) != 0) err = errno;
  if (err != 0) {
    ::close(d);
    return err;
  }
  fd = d;
  return 0;
}

int ReadRegularFile(const std::string& path, std::string& text, size_t maxBytes) {
  text.clear();
  int fd = -1;
  if (const int err = OpenRegularFile(path, O_RDONLY, fd)) return err;
  int err = 0;
  char buffer[65536];
  while (err == 0) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      // After EINTR err stays 0 and the read is repeated; another error ends the loop through its
      // condition.
      if (errno != EINTR) err = errno;
      continue;
    }
    if (n == 0) break;
    // Tested before appending, so text never exceeds the limit: with maxBytes 10, a 10-byte file
    // passes and an 11-byte one gives EFBIG.
    if (text.size() + static_cast<size_t>(n) > maxBytes) {
      err = EFBIG;
      break;
    }
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  if (err != 0) text.clear();
  return err;
}

int CheckReplaceable(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return 0;
  return S_ISDIR(st.st_mode) ? EISDIR : kNotRegularFile;
}

bool IsNullDevice(const struct stat& st) {
  // Block devices have numbers of their own, so 1:3 counts only on a character device.
  return S_ISCHR(st.st_mode) && major(st.st_rdev) == 1 && minor(st.st_rdev) == 3;
}

bool NamesNullDevice(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && IsNullDevice(st);
}

std::string OpenErrorText(int err) {
  if (err == kNotRegularFile) return "it is not a regular file";
  if (err == ELOOP) return "it is a symbolic link";
  return std::system_category().message(err);
}

}  // namespace woof
