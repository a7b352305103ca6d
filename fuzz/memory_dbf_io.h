// The dBase module's system calls over a file held in memory: the fuzz input is the file, nothing
// touches the disk, and every descriptor the module forgets to close is seen.
#pragma once
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <string>

#include "db/dbf.h"

namespace woof::fuzz {

class MemoryDbfIo : public DbfIo {
 public:
  explicit MemoryDbfIo(std::string bytes) : file(std::move(bytes)) {}

  int Open(const std::string&, bool readWrite, int& fd) override {
    if (readWrite && readOnly) return EACCES;
    fd = nextFd_++;
    positions_[fd] = 0;
    return 0;
  }
  int Seek(int fd, uint64_t offset) override {
    const auto it = positions_.find(fd);
    if (it == positions_.end()) return EBADF;
    it->second = offset;
    return 0;
  }
  int Read(int fd, void* buf, size_t n, size_t& got) override {
    got = 0;
    const auto it = positions_.find(fd);
    if (it == positions_.end()) return EBADF;
    if (it->second < file.size()) {
      got = std::min<uint64_t>(n, file.size() - it->second);
      if (got > 0) std::memcpy(buf, file.data() + it->second, got);
      it->second += got;
    }
    return 0;
  }
  int Write(int fd, const void* buf, size_t n) override {
    const auto it = positions_.find(fd);
    if (it == positions_.end()) return EBADF;
    if (readOnly) return EBADF;  // opened for reading only
    if (file.size() < it->second + n) file.resize(it->second + n, '\0');
    if (n > 0) std::memcpy(file.data() + it->second, buf, n);
    it->second += n;
    ++writes;
    return 0;
  }
  int Size(int fd, uint64_t& size) override {
    if (!positions_.contains(fd)) return EBADF;
    size = file.size();
    return 0;
  }
  int Close(int fd) override { return positions_.erase(fd) == 1 ? 0 : EBADF; }

  size_t OpenFiles() const { return positions_.size(); }

  std::string file;
  bool readOnly = false;  // refuse opening for writing, as a read-only data directory does
  int writes = 0;

 private:
  std::map<int, uint64_t> positions_;
  int nextFd_ = 3;
};

}  // namespace woof::fuzz
