#include "measure/least_squares.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace woof {

namespace {

// The step of the difference quotients: the parameters are logarithms or numbers near 1, so one
// absolute step serves all; sqrt of the double epsilon balances truncation against rounding.
constexpr double kForwardStep = 1.5e-8;
// Central differences for the covariance: the cube root of epsilon.
constexpr double kCentralStep = 6e-6;

bool Finite(const Eigen::VectorXd& v) {
  return v.allFinite();
}

bool Jacobian(const ResidualFunction& f, const Eigen::VectorXd& p, const Eigen::VectorXd& r,
              bool central, Eigen::MatrixXd& J) {
  const Eigen::Index n = p.size();
  J.resize(r.size(), n);
  Eigen::VectorXd q = p, rp(r.size()), rm(r.size());
  for (Eigen::Index j = 0; j < n; ++j) {
    const double h = central ? kCentralStep : kForwardStep;
    q(j) = p(j) + h;
    if (!f(q, rp) || !Finite(rp)) return false;
    if (central) {
      q(j) = p(j) - h;
      if (!f(q, rm) || !Finite(rm)) return false;
      J.col(j) = (rp - rm) / (2 * h);
    } else {
      J.col(j) = (rp - r) / h;
    }
    q(j) = p(j);
  }
  return true;
}

}  // namespace

LeastSquaresResult SolveLeastSquares(const ResidualFunction& f, Eigen::Index residuals,
                                     const Eigen::VectorXd& start, int maxIterations) {
  LeastSquaresResult out;
  const Eigen::Index n = start.size();
  out.p = start;
  Eigen::VectorXd r(residuals);
  if (!f(out.p, r) || !Finite(r)) return out;
  out.evaluated = true;
  double cost = r.squaredNorm();
  double mu = 1e-3;  // damping, relative to the diagonal of J^T J
  Eigen::MatrixXd J, A(residuals + n, n);
  Eigen::VectorXd b(residuals + n), trial(residuals);
  for (int it = 0; it < maxIterations && !out.converged; ++it) {
    out.iterations = it + 1;
    if (!Jacobian(f, out.p, r, false, J)) break;
    if (cost == 0) {
      out.converged = true;
      break;
    }
    Eigen::VectorXd scale = J.colwise().norm().transpose();
    for (Eigen::Index j = 0; j < n; ++j) scale(j) = std::max(scale(j), 1e-12);
    bool accepted = false;
    while (!accepted) {
      A.topRows(residuals) = J;
      A.bottomRows(n).setZero();
      A.bottomRows(n).diagonal() = std::sqrt(mu) * scale;
      b.head(residuals) = -r;
      b.tail(n).setZero();
      const Eigen::VectorXd step = A.colPivHouseholderQr().solve(b);
      const Eigen::VectorXd next = out.p + step;
      const bool ok = Finite(step) && f(next, trial) && Finite(trial);
      const double nextCost = ok ? trial.squaredNorm() : cost;
      if (ok && nextCost < cost) {
        // The sum of squares no longer falls by more than rounding: the solution.
        if (cost - nextCost <= 1e-14 * cost || step.norm() <= 1e-13 * (1 + out.p.norm()))
          out.converged = true;
        out.p = next;
        r = trial;
        cost = nextCost;
        mu = std::max(mu / 3, 1e-15);
        accepted = true;
      } else {
        mu *= 4;
        // No damping finds a better point: the gradient vanishes to rounding here.
        if (mu > 1e16) {
          out.converged = true;
          break;
        }
      }
    }
  }
  out.sumOfSquares = cost;
  out.residual = r;
  Eigen::MatrixXd Jc;
  if (!Jacobian(f, out.p, r, true, Jc)) Jc = J;
  if (Jc.rows() != residuals || Jc.cols() != n) return out;
  const Eigen::JacobiSVD<Eigen::MatrixXd> svd(Jc, Eigen::ComputeThinV);
  const Eigen::VectorXd& s = svd.singularValues();
  const double dof = std::max<double>(1, static_cast<double>(residuals - n));
  const double variance = cost / dof;
  // The pseudo-inverse of J^T J over the directions the data determine; a parameter with a share
  // in a direction they hardly move (a singular value below 1e-10 of the largest) is not
  // determined, and its variance is taken as unbounded.
  Eigen::VectorXd inv = Eigen::VectorXd::Zero(n);
  std::vector<bool> free(static_cast<size_t>(n), false);
  const Eigen::MatrixXd& V = svd.matrixV();
  out.rank = 0;
  for (Eigen::Index i = 0; i < n; ++i) {
    if (s(i) > 1e-10 * s(0) && s(i) > 0) {
      inv(i) = 1 / (s(i) * s(i));
      ++out.rank;
    } else {
      for (Eigen::Index a = 0; a < n; ++a)
        if (std::fabs(V(a, i)) > 1e-6) free[static_cast<size_t>(a)] = true;
    }
  }
  out.covariance = V * inv.asDiagonal() * V.transpose() * variance;
  for (Eigen::Index a = 0; a < n; ++a)
    if (free[static_cast<size_t>(a)]) {
      out.covariance.row(a).setConstant(std::numeric_limits<double>::infinity());
      out.covariance.col(a).setConstant(std::numeric_limits<double>::infinity());
    }
  return out;
}

double StudentT95(double dof) {
  const double z = 1.959963984540054;
  if (!(dof > 0)) return std::numeric_limits<double>::infinity();
  const double z3 = z * z * z, z5 = z3 * z * z, z7 = z5 * z * z, z9 = z7 * z * z;
  const double g1 = (z3 + z) / 4;
  const double g2 = (5 * z5 + 16 * z3 + 3 * z) / 96;
  const double g3 = (3 * z7 + 19 * z5 + 17 * z3 - 15 * z) / 384;
  const double g4 = (79 * z9 + 776 * z7 + 1482 * z5 - 1920 * z3 - 945 * z) / 92160;
  const double v = dof;
  return z + g1 / v + g2 / (v * v) + g3 / (v * v * v) + g4 / (v * v * v * v);
}

}  // namespace woof
