// Fixed-point text of a REAL, the one conversion every number on the screen goes through.
#pragma once
#include <string>

namespace woof {

// x with `decimals` digits after the point (capped at 17): "?" when |x| >= 1e18 or x is not
// finite; decimals are dropped one by one while |x| x 10^decimals >= 1e18; x x 10^decimals is
// rounded to the nearest integer, ties to even; a minus sign whenever the rounded value carries
// one (-0.001 with two decimals is "-0.00"); at least one integer digit; no point for 0 decimals.
std::string FixedText(double x, int decimals);

}  // namespace woof
