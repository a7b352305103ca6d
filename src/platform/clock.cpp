/*
 * Gives the fixed date while one is set, otherwise the system clock's day in local time.
 */
#include "platform/clock.h"

#include <ctime>

namespace woof {
namespace {
std::optional<Date> fixedDate;
}

Date Today() {
  if (fixedDate) return *fixedDate;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm counts years from 1900 and months from 0.
  return Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

void SetFixedDate(std::optional<Date> d) {
  fixedDate = d;
}

}  // namespace woof
