// Linear systems of up to 10 unknowns: LU decomposition in Crout's order with partial pivoting and
// implicit row scaling, then forward and back substitution (the method of Press et al.,
// "Numerical Recipes", ludcmp/lubksb).
#pragma once
#include "engine/newtmeth.h"

namespace woof {

// FALSE after the last LinearSolve met a singular matrix (a row whose entries are all below 1e-20
// in magnitude, or a pivot below 1e-20), a matrix or right-hand side that is not finite, or an n
// outside 1..10; TRUE otherwise, and at program start.
extern bool solveOk;

// d with A d = b for the leading n x n block of A; the zero vector when solveOk is FALSE.
Vector10 LinearSolve(const Matrix10& A, const Vector10& b, int n);

}  // namespace woof
