/*
 * Solves a small dense system by factoring a copy of the matrix into two triangles stored in
 * place, then substituting forwards and backwards. The factoring goes column by column and records
 * its row swaps, which the forward pass replays in the same order on the right-hand side.
 */
#include "engine/nnlinsys.h"

#include <array>
#include <cmath>

namespace woof {

namespace {

LinearSolution Singular() {
  return {};
}

}  // namespace

LinearSolution LinearSolve(const Matrix10& A, const Vector10& b, int n) {
  if (n < 1 || n > kMaxUnknowns) return Singular();
  Matrix10 a = A;
  Vector10 scale{};
  std::array<int, kMaxUnknowns> interchange{};

  for (int i = 0; i < n; ++i) {
    double big = 0;
    for (int j = 0; j < n; ++j) {
      if (!std::isfinite(a[i][j])) return Singular();
      big = std::fmax(big, std::fabs(a[i][j]));
    }
    if (big < kSingularBound) return Singular();
    // Scaling affects only the pivot choice: a row {1000, 2000} gets 0.0005, so its 1000 competes
    // as 0.5 and loses to the 1 of a row {1, 1}.
    scale[i] = 1 / big;
  }

  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < j; ++i) {
      double sum = a[i][j];
      for (int k = 0; k < i; ++k) sum -= a[i][k] * a[k][j];
      a[i][j] = sum;
    }
    double big = 0;
    int pivot = j;
    for (int i = j; i < n; ++i) {
      double sum = a[i][j];
      for (int k = 0; k < j; ++k) sum -= a[i][k] * a[k][j];
      a[i][j] = sum;
      // ">=" takes the last row of a tie.
      const double merit = scale[i] * std::fabs(sum);
      if (merit >= big) {
        big = merit;
        pivot = i;
      }
    }
    if (pivot != j) {
      std::swap(a[pivot], a[j]);
      // One-way copy: row j is finished, so scale[j] is not read again.
      scale[pivot] = scale[j];
    }
    interchange[j] = pivot;
    // Negated so that a NaN pivot fails too.
    if (!(std::fabs(a[j][j]) >= kSingularBound)) return Singular();
    if (j < n - 1) {
      const double inverse = 1 / a[j][j];
      for (int i = j + 1; i < n; ++i) a[i][j] *= inverse;
    }
  }

  Vector10 d = b;
  for (int i = 0; i < n; ++i) {
    if (!std::isfinite(d[i])) return Singular();
  }
  // Forward substitution with the unit lower triangle; the sums start at the first non-zero
  // element of the permuted right-hand side.
  int first = -1;
  for (int i = 0; i < n; ++i) {
    // Undoes one recorded swap per row: element p is taken, and the displaced d[i] waits in its
    // place.
    const int p = interchange[i];
    double sum = d[p];
    d[p] = d[i];
    if (first >= 0) {
      for (int k = first; k < i; ++k) sum -= a[i][k] * d[k];
    } else if (sum != 0) {
      first = i;
    }
    d[i] = sum;
  }
  for (int i = n - 1; i >= 0; --i) {
    double sum = d[i];
    for (int k = i + 1; k < n; ++k) sum -= a[i][k] * d[k];
    d[i] = sum / a[i][i];
    // An ill-conditioned matrix can overflow here although no pivot was tiny.
    if (!std::isfinite(d[i])) return Singular();
  }
  // Clears what was copied from b beyond the first n elements.
  for (int i = n; i < kMaxUnknowns; ++i) d[i] = 0;
  return {d, true};
}

}  // namespace woof
