// The system date, behind a seam so that a screen showing it can be tested on a fixed day.
#pragma once
#include <optional>

namespace woof {

struct Date {
  int year = 1995;
  int month = 1;
  int day = 1;
};

Date Today();
// A fixed date for Today() (tests); std::nullopt returns to the system clock.
void SetFixedDate(std::optional<Date> d);

}  // namespace woof
