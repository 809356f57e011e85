/*
 * Turns a fitted covariance and its fixed effects into whitened residual blocks, the input of a
 * cluster sandwich. Each pattern's part of sigma is factored once as C C', and designs and
 * residuals are multiplied by C^-1. Without covariates a pattern's group gives one block from its
 * sums; with them the designs differ, so each patient gives its own. Since the frame's values are
 * centred, beta must be too, without the centre added back.
 */
#include "analysis/mmrm_sandwich.h"

namespace simensayo {
namespace {

// A block per patient of the pattern and group: the design at its
// covariates z, x + sum_c z_c (the covariate's rows at the visits).
void patientBlocks(const MmrmFrame& frame, const MmrmPattern& pattern, const MmrmPatternGroup& pg,
                   const Eigen::MatrixXd& cellRows,
                   const Eigen::TriangularView<const Eigen::MatrixXd, Eigen::Lower>& lower, const Eigen::VectorXd& beta,
                   std::vector<SandwichBlock>& blocks) {
  const int width = frame.design.covariates, V = frame.visits();
  const Eigen::Index m = cellRows.rows();
  const Eigen::MatrixXd& covariateCells = frame.design.covariateCells[static_cast<size_t>(pg.group)];
  const size_t patients = static_cast<size_t>(pg.count);
  Eigen::MatrixXd x(m, cellRows.cols());
  Eigen::VectorXd y(m);
  for (size_t i = 0; i < patients; ++i) {
    x = cellRows;
    for (int c = 0; c < width; ++c) {
      // Patients lie one after another: with 2 covariates, patient 3's covariate 1 is at 3 * 2 + 1
      // = 7.
      const double z = pg.patientCovariates[i * static_cast<size_t>(width) + static_cast<size_t>(c)];
      // The row follows the frame's visit index, not the position a in the pattern: with V = 4,
      // covariate 1 at visit 2 is row 6.
      for (Eigen::Index a = 0; a < m; ++a) x.row(a) += z * covariateCells.row(c * V + pattern.visits[a]);
    }
    for (Eigen::Index a = 0; a < m; ++a) y[a] = pg.patientValues[i * static_cast<size_t>(m) + static_cast<size_t>(a)];
    const Eigen::VectorXd e = lower.solve(Eigen::VectorXd(y - x * beta));
    blocks.push_back({1.0, lower.solve(x), e * e.transpose()});
  }
}

}  // namespace

std::vector<SandwichBlock> mmrmSandwichBlocks(const MmrmFrame& frame, const Eigen::MatrixXd& sigma,
                                              const Eigen::VectorXd& beta) {
  std::vector<SandwichBlock> blocks;
  const Eigen::Index p = beta.size();
  for (const MmrmPattern& pattern : frame.patterns) {
    const Eigen::Index m = static_cast<Eigen::Index>(pattern.visits.size());
    Eigen::MatrixXd s(m, m);
    for (Eigen::Index a = 0; a < m; ++a)
      for (Eigen::Index b = 0; b < m; ++b) s(a, b) = sigma(pattern.visits[a], pattern.visits[b]);
    const Eigen::LLT<Eigen::MatrixXd> chol(s);
    // A view into chol, which must outlive it.
    const auto lower = chol.matrixL();
    for (const MmrmPatternGroup& pg : pattern.groups) {
      if (pg.count <= 0) continue;
      const Eigen::MatrixXd& cells = frame.design.cells[static_cast<size_t>(pg.group)];
      Eigen::MatrixXd x(m, p);
      for (Eigen::Index a = 0; a < m; ++a) x.row(a) = cells.row(pattern.visits[a]);
      if (frame.design.covariates > 0) {
        patientBlocks(frame, pattern, pg, x, lower, beta, blocks);
        continue;
      }
      // sum (y - mu)(y - mu)' = sum y y' - s mu' - mu s' + n mu mu'.
      const Eigen::VectorXd mu = x * beta;
      // For one visit with values 1 and 3 and mu 1: 10 - 4 - 4 + 2 = 4, the sum of the squared
      // residuals 0 and 2.
      Eigen::MatrixXd squares =
          pg.sumYy - pg.sumY * mu.transpose() - mu * pg.sumY.transpose() + pg.count * mu * mu.transpose();
      SandwichBlock block;
      block.count = pg.count;
      block.x = lower.solve(x);
      // C^-1 S C^-T
      const Eigen::MatrixXd half = lower.solve(squares);
      // As squares is symmetric, half' is S C^-T, and a second solve completes the product.
      block.residuals = lower.solve(half.transpose());
      // Averaging with the transpose removes rounding asymmetry; eval finishes the sum before the
      // matrix it reads is overwritten.
      block.residuals = 0.5 * (block.residuals + block.residuals.transpose()).eval();
      blocks.push_back(std::move(block));
    }
  }
  return blocks;
}

}  // namespace simensayo
