// Golden screens: plain text rows (and attribute rows) kept in tests/core/golden/.
#pragma once
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace woof {

// The golden screen `name`; with WOOF_UPDATE_GOLDEN set, `actual` is written there first (a new
// golden screen is read by eye before it is committed).
inline std::string Golden(const std::string& name, const std::string& actual) {
  std::string dir = __FILE__;
  dir = dir.substr(0, dir.rfind('/'));
  const std::string path = dir + "/golden/" + name;
  if (std::getenv("WOOF_UPDATE_GOLDEN")) std::ofstream(path) << actual;
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace woof
