#include "engine/complex.h"

#include <cmath>
#include <numbers>

#include "engine/report.h"

namespace woof {

Complex CMake(double re, double im) {
  return {re, im};
}

Complex CAdd(Complex a, Complex b) {
  return {a.re + b.re, a.im + b.im};
}

Complex CSub(Complex a, Complex b) {
  return {a.re - b.re, a.im - b.im};
}

Complex CMul(Complex a, Complex b) {
  return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}

Complex CScale(double x, Complex z) {
  return {x * z.re, x * z.im};
}

// Smith's method: dividing through by the larger part of b keeps the intermediate products in
// range where the textbook formula (a b*) / |b|^2 would overflow or underflow.
Complex CDiv(Complex a, Complex b) {
  if (CAbs(b) == 0) {
    CurrentReporter().Error("Division by zero.");
    return ComplexZero;
  }
  if (std::fabs(b.re) < std::fabs(b.im)) {
    const double r = b.re / b.im;
    const double den = b.re * r + b.im;
    return {(a.re * r + a.im) / den, (a.im * r - a.re) / den};
  }
  const double r = b.im / b.re;
  const double den = b.im * r + b.re;
  return {(a.im * r + a.re) / den, (a.im - a.re * r) / den};
}

// The larger part is factored out so that squaring cannot overflow: |(1e300, 1e300)| is finite.
double CAbs(Complex z) {
  const double a = std::fabs(z.re);
  const double b = std::fabs(z.im);
  if (std::isinf(a) || std::isinf(b)) return INFINITY;
  if (a == 0) return b;
  if (b == 0) return a;
  if (b < a) {
    const double q = b / a;
    return a * std::sqrt(1 + q * q);
  }
  const double q = a / b;
  return b * std::sqrt(1 + q * q);
}

double CArg(Complex z) {
  if (z.re == 0 && z.im == 0) return 0;
  const double t = std::atan2(z.im, z.re);
  // atan2 gives -pi for a negative real with a negative zero imaginary part; the argument is
  // kept in (-pi, pi], so that the square root of a negative real is always +j times a root.
  return t == -std::numbers::pi ? std::numbers::pi : t;
}

Complex CPolar(Complex z) {
  return {CAbs(z), CArg(z)};
}

Complex CSqrt(Complex z) {
  const double m = std::sqrt(CAbs(z));
  const double theta = CArg(z) / 2;
  return {m * std::cos(theta), m * std::sin(theta)};
}

Complex CExp(Complex z) {
  const double m = std::exp(z.re);
  return {m * std::cos(z.im), m * std::sin(z.im)};
}

}  // namespace woof
