#include "engine/record.h"

namespace woof {

double RatedPower(const DriverPart& d) {
  return d.arrangement == kSingle ? d.PE : 2 * d.PE;
}

void SetDefaults(SystemRecord& r) {
  r = SystemRecord{};
  r.powerIn = RatedPower(r.driver);
}

void LimitPowerIn(SystemRecord& r) {
  // A rating of 0 or less is not known (a driver database without PE): nothing to limit by.
  const double rated = RatedPower(r.driver);
  if (rated > 0 && rated < r.powerIn) r.powerIn = rated;
}

}  // namespace woof
