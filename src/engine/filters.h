// The chain of filters ahead of the amplifier, after the high-pass equaliser: up to eight
// filters in order, each a ratio of polynomials in s. Every form is the textbook one:
//   lt f0 Q0 fp Qp       Linkwitz transform (Linkwitz 1976): (s^2 + w0/Q0 s + w0^2) /
//                        (s^2 + wp/Qp s + wp^2), a closed box of (f0, Q0) made one of (fp, Qp);
//   peak f gain Q        parametric peak or dip (RBJ cookbook, analogue prototype):
//                        (s^2 + (A/Q) s + 1) / (s^2 + s/(A Q) + 1), A = 10^(gain/40), s in units
//                        of 2 pi f;
//   lowshelf f gain Q    A (s^2 + (sqrt A / Q) s + A) / (A s^2 + (sqrt A / Q) s + 1) (RBJ);
//   highshelf f gain Q   A (A s^2 + (sqrt A / Q) s + 1) / (s^2 + (sqrt A / Q) s + A) (RBJ);
//   hp bw|lr|bessel n f  high-pass of order n (1..8): Butterworth, Linkwitz-Riley (the square of
//   lp bw|lr|bessel n f  the Butterworth of order n/2, n even; Linkwitz 1976) or Bessel (its -3 dB
//                        point at f); low-pass alike;
//   ap1 f                first-order all-pass (w - s) / (w + s);
//   ap2 f Q              second-order all-pass (s^2 - w/Q s + w^2) / (s^2 + w/Q s + w^2);
//   gain dB              a flat gain.
// Frequencies are in hertz, gains in decibels. The text of a chain is these forms separated by
// ";", e.g. "lt 62.18 0.595 30 0.707; peak 40 -6 2; hp lr 4 25; lowshelf 30 6 0.8; gain -3".
#pragma once
#include <array>

#include "engine/complex.h"
#include "engine/filter_chain.h"

namespace woof {

// The polynomials of one filter, N(s) / D(s) with s = j f (f in hertz): element i is the
// coefficient of s^i.
struct FilterPolynomials {
  std::array<double, kMaxFilterOrder + 1> num{}, den{};
  int degree = 0;
};
FilterPolynomials PolynomialsOf(const Filter& f);

Complex FilterResponseAt(const Filter& f, double hertz);
// The product of the chain's filters at f; 1 for the empty chain.
Complex ChainResponseAt(const std::vector<Filter>& chain, double hertz);

}  // namespace woof
