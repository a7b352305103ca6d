#include "platform/datafile.h"

#include <sys/stat.h>

namespace woof {
namespace {

#ifdef WOOF_DATA_DIR
constexpr const char* kInstalledDataDir = WOOF_DATA_DIR;
#else
constexpr const char* kInstalledDataDir = "";
#endif

std::string& DataDir() {
  static std::string dir = kInstalledDataDir;
  return dir;
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

std::string FindDataFile(const std::string& name) {
  if (Exists(name)) return name;
  // A name with a directory part says where it is; only a bare name is looked up elsewhere.
  if (name.find('/') != std::string::npos || DataDir().empty()) return name;
  std::string installed = DataDir();
  if (installed.back() != '/') installed += '/';
  installed += name;
  return Exists(installed) ? installed : name;
}

std::string DataDirectory() {
  return DataDir();
}

void SetDataDirectory(const std::string& dir) {
  DataDir() = dir;
}

std::string DefaultDataDirectory() {
  return kInstalledDataDir;
}

}  // namespace woof
