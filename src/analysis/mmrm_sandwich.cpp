#include "analysis/mmrm_sandwich.h"

namespace simensayo {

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
    const auto lower = chol.matrixL();
    for (const MmrmPatternGroup& pg : pattern.groups) {
      if (pg.count <= 0) continue;
      const Eigen::MatrixXd& cells = frame.design.cells[static_cast<size_t>(pg.group)];
      Eigen::MatrixXd x(m, p);
      for (Eigen::Index a = 0; a < m; ++a) x.row(a) = cells.row(pattern.visits[a]);
      // sum (y - mu)(y - mu)' = sum y y' - s mu' - mu s' + n mu mu'.
      const Eigen::VectorXd mu = x * beta;
      Eigen::MatrixXd squares =
          pg.sumYy - pg.sumY * mu.transpose() - mu * pg.sumY.transpose() + pg.count * mu * mu.transpose();
      SandwichBlock block;
      block.count = pg.count;
      block.x = lower.solve(x);
      // C^-1 S C^-T
      const Eigen::MatrixXd half = lower.solve(squares);
      block.residuals = lower.solve(half.transpose());
      block.residuals = 0.5 * (block.residuals + block.residuals.transpose()).eval();
      blocks.push_back(std::move(block));
    }
  }
  return blocks;
}

}  // namespace simensayo
