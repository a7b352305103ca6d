#include "engine/mathliba.h"

namespace woof {

// Written as comparisons rather than x / |x|, so that a NaN gives 0 instead of spreading.
double Sign(double x) {
  if (x > 0) return 1;
  if (x < 0) return -1;
  return 0;
}

uint16_t MaxCard(uint16_t a, uint16_t b) {
  return a < b ? b : a;
}

double MinReal(double a, double b) {
  return b < a ? b : a;
}

}  // namespace woof
