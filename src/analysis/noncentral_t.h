#pragma once
// The power of a two-sided t test: Student's t quantile, and the chance that
// a noncentral t falls beyond it, for closed-form power curves. Pure
// functions: safe from any thread.

namespace simensayo {

// c with P(|T| >= c) = p for Student's t with df > 0 degrees of freedom;
// NaN outside 0 < p <= 1 or for df <= 0.
double studentTwoSidedQuantile(double p, double df);

// P(|T'| >= c) for T' = (Z + ncp) / sqrt(V / df), Z standard normal and V
// chi-squared with df degrees of freedom independent of it: the power of
// the two-sided t test at level `level` (c its quantile) when the estimate's
// true mean is ncp standard errors from 0. NaN for df <= 0 or a level
// outside (0, 1); to about 1e-10 absolute.
double twoSidedTPower(double ncp, double df, double level);

}  // namespace simensayo
