// The fixed-point text of a REAL: any 8 bytes as the double, the next 4 as the decimal count.
// Checked: "?" exactly when the value is not finite or too large; otherwise an optional minus,
// digits and, when decimals remain, a point and that many digits, never "nan" or "inf"; the
// decimals are the asked ones (capped at 17) less only those that would not fit; the text reads
// back within half a unit of its last digit, with the sign of x, and a tie goes to the even digit.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/fixedtext.h"
#include "fuzz_support.h"

namespace {

using namespace woof;

void Check(double x, int decimals) {
  const std::string t = FixedText(x, decimals);
  const std::string shown = t + " for " + std::to_string(x) + ", " + std::to_string(decimals);
  FUZZ_CHECK_MSG(t.find("nan") == std::string::npos && t.find("inf") == std::string::npos, shown);
  if (!std::isfinite(x) || std::fabs(x) >= 1e18) {
    FUZZ_CHECK_MSG(t == "?", shown);
    return;
  }

  // The form: -?[0-9]+(\.[0-9]+)?
  size_t i = 0;
  const bool minus = !t.empty() && t[0] == '-';
  if (minus) ++i;
  const size_t intStart = i;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
  FUZZ_CHECK_MSG(i > intStart, shown);
  size_t shownDecimals = 0;
  if (i < t.size()) {
    FUZZ_CHECK_MSG(t[i] == '.', shown);
    const size_t fracStart = ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    shownDecimals = i - fracStart;
    FUZZ_CHECK_MSG(shownDecimals > 0, shown);
  }
  FUZZ_CHECK_MSG(i == t.size(), shown);

  // Decimals: the asked ones within 0..17, less those that would take the scaled value to 1e18.
  const int asked = decimals < 0 ? 0 : decimals > 17 ? 17 : decimals;
  const int d = static_cast<int>(shownDecimals);
  FUZZ_CHECK_MSG(d <= asked, shown);
  const double scale = std::pow(10.0, d);
  FUZZ_CHECK_MSG(std::fabs(x) * scale < 1e18, shown);
  if (d < asked) FUZZ_CHECK_MSG(std::fabs(x) * std::pow(10.0, d + 1) >= 1e18, shown);

  FUZZ_CHECK_MSG(minus == std::signbit(x), shown);
  const double back = std::strtod(t.c_str(), nullptr);
  // Half a unit of the last digit, and the rounding of x * scale itself.
  const double tolerance = 0.5 / scale + std::fabs(x) * 1e-15 + 1e-300;
  FUZZ_CHECK_MSG(std::fabs(back - x) <= tolerance, shown);

  // Ties to even: when x * scale lies exactly halfway, the last digit is even.
  const double y = x * scale;
  if (std::fabs(y - std::trunc(y)) == 0.5) FUZZ_CHECK_MSG((t.back() - '0') % 2 == 0, shown);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint8_t bytes[12] = {};
  std::memcpy(bytes, data, size < sizeof bytes ? size : sizeof bytes);
  double x;
  int32_t decimals;
  std::memcpy(&x, bytes, sizeof x);
  std::memcpy(&decimals, bytes + 8, sizeof decimals);
  Check(x, decimals);
  // The decimal counts the screen uses, for the same value.
  for (int d = 0; d <= 6; ++d) Check(x, d);
  return 0;
}
