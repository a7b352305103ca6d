#pragma once

namespace woof {
constexpr const char* kProgramName = "Woofcalc";
constexpr const char* kVersionLine = "WOOFCALC, Version 4.0";
}  // namespace woof
