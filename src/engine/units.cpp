#include "engine/units.h"

#include "engine/constant.h"

namespace woof {

bool metric = true;

double ShownVolume(double m3) {
  return metric ? m3 * 1000 : ToCubicFeet(m3);
}
double StoredVolume(double v) {
  return metric ? v / 1000 : FromCubicFeet(v);
}
double ShownArea(double m2) {
  return metric ? m2 * 10000 : ToSquareInches(m2);
}
double StoredArea(double a) {
  return metric ? a / 10000 : FromSquareInches(a);
}
double ShownExcursion(double m) {
  return metric ? m * 1000 : ToInches(m);
}
double StoredExcursion(double x) {
  return metric ? x / 1000 : FromInches(x);
}
double ShownDiameter(double m) {
  return metric ? m * 100 : ToInches(m);
}
double StoredDiameter(double d) {
  return metric ? d / 100 : FromInches(d);
}

}  // namespace woof
