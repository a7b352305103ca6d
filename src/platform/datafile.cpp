/*
 * Resolves data file names against one process-wide list of directories, which starts out holding
 * just the configured one. The setters replace the whole list, so the last call wins. Each lookup
 * walks the list as it then stands and asks the file system again, so nothing found is remembered.
 */
#include "platform/datafile.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace woof {
namespace {

#ifdef WOOF_DATA_DIR
constexpr const char* kInstalledDataDir = WOOF_DATA_DIR;
#else
constexpr const char* kInstalledDataDir = "";
#endif

std::vector<std::string>& DataDirs() {
  static std::vector<std::string> dirs = {kInstalledDataDir};
  return dirs;
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

std::string FindDataFile(const std::string& name) {
  if (Exists(name)) return name;
  // A name with a directory part says where it is; only a bare name is looked up elsewhere.
  if (name.find('/') != std::string::npos) return name;
  for (std::string dir : DataDirs()) {
    // An empty entry means no directory; back() on it would be undefined.
    if (dir.empty()) continue;
    if (dir.back() != '/') dir += '/';
    if (Exists(dir + name)) return dir + name;
  }
  return name;
}

std::vector<std::string> DataDirectories() {
  std::vector<std::string> dirs;
  for (const std::string& d : DataDirs())
    if (!d.empty()) dirs.push_back(d);
  return dirs;
}

void SetDataDirectory(const std::string& dir) {
  DataDirs() = {dir};
}

std::string DefaultDataDirectory() {
  return kInstalledDataDir;
}

void UseDataBesideProgram(const std::string& programPath) {
  // For /opt/w/bin/prog the list becomes /opt/w/share/woofcalc, the configured directory if any,
  // then /opt/w/bin. A bare program name has no parent path and leaves only the configured one.
  const std::filesystem::path bin = std::filesystem::path(programPath).parent_path();
  std::vector<std::string> dirs;
  if (!bin.empty()) dirs.push_back((bin.parent_path() / "share" / "woofcalc").string());
  if (*kInstalledDataDir != '\0') dirs.push_back(kInstalledDataDir);
  if (!bin.empty()) dirs.push_back(bin.string());
  DataDirs() = dirs;
}

void UseDataBesideThisProgram() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) {
    DataDirs() = {kInstalledDataDir};
    return;
  }
  UseDataBesideProgram(self.string());
}

}  // namespace woof
