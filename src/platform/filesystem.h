// The system calls the file writer and the session file need, behind one small interface, so that
// tests can make any single step fail (a full disk, a refused rename, an unreadable file) and
// check what is left on disk. PosixFileSystem is the real thing.
#pragma once
#include <sys/stat.h>

#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>

namespace woof {

// Every operation returns 0 on success or the errno value of its failure.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Reads the whole of a regular file. EFBIG when it holds more than maxBytes, EINVAL when the
  // path names something other than a regular file or a directory (a FIFO would block), EISDIR
  // for a directory, ENOENT when there is nothing there.
  virtual int ReadWholeFile(const std::string& path, std::string& text, size_t maxBytes) = 0;
  // Creates a file that must not exist yet (mode 0600) and opens it for writing; EEXIST when
  // anything, a symbolic link too, is there.
  virtual int CreateNew(const std::string& path, int& fd) = 0;
  // Creates a new file named `prefix` followed by six random characters (mode 0600), opens it
  // for writing and puts its name in `name`.
  virtual int CreateUnique(const std::string& prefix, int& fd, std::string& name) = 0;
  // Writes all of the bytes (partial writes and interruptions are retried).
  virtual int Write(int fd, std::string_view bytes) = 0;
  // Gives the open file the permission bits `mode`.
  virtual int SetMode(int fd, mode_t mode) = 0;
  virtual int Sync(int fd) = 0;
  virtual int Close(int fd) = 0;
  // What is at `path`: the link itself when `follow` is false, what it leads to when true.
  virtual int Status(const std::string& path, bool follow, struct stat& st) = 0;
  // The text of the symbolic link at `path` (EINVAL when it is not a link).
  virtual int ReadLink(const std::string& path, std::string& target) = 0;
  // Replaces `to` when it exists.
  virtual int Rename(const std::string& from, const std::string& to) = 0;
  // EEXIST when `to` exists; `to` is never replaced.
  virtual int RenameNoReplace(const std::string& from, const std::string& to) = 0;
  virtual int Link(const std::string& from, const std::string& to) = 0;
  virtual int Unlink(const std::string& path) = 0;
  // One directory, mode 0700; EEXIST when something of that name exists.
  virtual int MakeDir(const std::string& path) = 0;
  // Makes the directory's entries (a rename into it) durable.
  virtual int SyncDir(const std::string& dir) = 0;
  // Opens (creating, mode 0600) and takes an exclusive advisory lock without waiting: EWOULDBLOCK
  // when another open file description holds it; ELOOP for a symbolic link, which is never
  // followed, and EINVAL for what is not a regular file. The lock lasts until Unlock.
  virtual int LockExclusive(const std::string& path, int& fd) = 0;
  virtual void Unlock(int fd) = 0;
  // Wall-clock time, for the names under which damaged files are kept.
  virtual std::time_t Now() = 0;
};

class PosixFileSystem : public FileSystem {
 public:
  int ReadWholeFile(const std::string& path, std::string& text, size_t maxBytes) override;
  int CreateNew(const std::string& path, int& fd) override;
  int CreateUnique(const std::string& prefix, int& fd, std::string& name) override;
  int Write(int fd, std::string_view bytes) override;
  int SetMode(int fd, mode_t mode) override;
  int Sync(int fd) override;
  int Close(int fd) override;
  int Status(const std::string& path, bool follow, struct stat& st) override;
  int ReadLink(const std::string& path, std::string& target) override;
  int Rename(const std::string& from, const std::string& to) override;
  int RenameNoReplace(const std::string& from, const std::string& to) override;
  int Link(const std::string& from, const std::string& to) override;
  int Unlink(const std::string& path) override;
  int MakeDir(const std::string& path) override;
  int SyncDir(const std::string& dir) override;
  int LockExclusive(const std::string& path, int& fd) override;
  void Unlock(int fd) override;
  std::time_t Now() override;
};

}  // namespace woof
