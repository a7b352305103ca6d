#include "engine/eqpoly.h"

namespace woof {

std::array<double, 4> EqPolynomial(const EqPart& eq) {
  const double Cr1 = eq.Cr1, Cr2 = eq.Cr2, Dmp = eq.Dmp;
  switch (eq.order) {
    case 1:
      return {0, 0, Cr1, 1};
    case 2:
      return {0, Cr2 * Cr2, Cr2 * Dmp, 1};
    case 3:
      return {Cr2 * Cr1 * Cr2, Cr2 * Cr2 + Cr1 * Dmp * Cr2, Cr2 * Dmp + Cr1, 1};
    default:
      return {0, 0, 0, 1};
  }
}

std::array<double, 4> EqPolynomialNormalised(double k1, double dmp, double k2) {
  return {k1 * k2 * k2, k1 * dmp * k2 + k2 * k2, k1 + dmp * k2, 1};
}

}  // namespace woof
