#include "base/fixedtext.h"

#include <cmath>
#include <cstdint>

namespace woof {

std::string FixedText(double x, int decimals) {
  // NaN and the infinities would make the integer conversion below undefined; they read as "?",
  // like every other value that does not fit.
  if (!std::isfinite(x) || std::fabs(x) >= 1e18) return "?";
  if (decimals > 17) decimals = 17;
  if (decimals < 0) decimals = 0;
  double scale = std::pow(10.0, decimals);
  while (decimals > 0 && std::fabs(x) * scale >= 1e18) {
    --decimals;
    scale = std::pow(10.0, decimals);
  }
  // nearbyint rounds in the default mode, to nearest with ties to even.
  const double rounded = std::nearbyint(x * scale);
  auto magnitude = static_cast<uint64_t>(std::fabs(rounded));
  std::string digits = std::to_string(magnitude);
  if (static_cast<int>(digits.size()) < decimals + 1)
    digits.insert(0, decimals + 1 - digits.size(), '0');
  std::string text;
  if (std::signbit(rounded)) text += '-';
  text += digits.substr(0, digits.size() - decimals);
  if (decimals > 0) {
    text += '.';
    text += digits.substr(digits.size() - decimals);
  }
  return text;
}

}  // namespace woof
