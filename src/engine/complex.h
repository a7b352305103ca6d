// Complex numbers of the analysis engine: a pair of doubles, passed and returned by value.
#pragma once

namespace woof {

struct Complex {
  double re = 0;
  double im = 0;
  bool operator==(const Complex&) const = default;
};

constexpr Complex ComplexOne{1, 0};
constexpr Complex ComplexZero{0, 0};

Complex CMake(double re, double im);
Complex CAdd(Complex a, Complex b);
Complex CSub(Complex a, Complex b);
Complex CMul(Complex a, Complex b);
Complex CScale(double x, Complex z);
// a / b by Smith's method; a zero b reports "Division by zero." and gives zero.
Complex CDiv(Complex a, Complex b);
double CAbs(Complex z);     // modulus without overflow
double CArg(Complex z);     // atan2(im, re) in (-pi, pi]; 0 for 0
Complex CPolar(Complex z);  // (modulus, argument)
Complex CSqrt(Complex z);   // principal square root
Complex CExp(Complex z);

}  // namespace woof
