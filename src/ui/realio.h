#pragma once
#include <string>

namespace woof {

// The fixed-point text of x cut to its first width + 1 characters (never widened) and
// right-aligned in width + 1 characters.
std::string RealText(double x, int decimals, int width);
// Writes RealText at the output position.
void WriteReal(double x, int decimals, int width);

}  // namespace woof
