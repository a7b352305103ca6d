#pragma once
#include <cstdint>

namespace woof {

double Sign(double x);  // 0 for 0, else +1 or -1
uint16_t MaxCard(uint16_t a, uint16_t b);
double MinReal(double a, double b);  // b when b < a, else a

}  // namespace woof
