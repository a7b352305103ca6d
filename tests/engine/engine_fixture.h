// What the engine tests share: the default record of the program to start from, and the values
// that no figure may turn into garbage.
#pragma once
#include <limits>

#include "engine/record.h"

namespace woof {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
// The largest loss a loss field holds: the box counts as lossless.
constexpr double kLossless = 99999.9;

inline SystemRecord DefaultRecord() {
  SystemRecord r;
  SetDefaults(r);
  return r;
}

}  // namespace woof
