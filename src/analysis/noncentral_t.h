#pragma once
// The power of a two-sided t test and of an F test: the central quantiles,
// and the chance that a noncentral t or F falls beyond them, for
// closed-form power curves. Pure functions: safe from any thread.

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

// P(|T'| >= critical) for the T' above: the power of a test whose critical
// value comes from other df than those of its statistic (a df rule's, where
// the statistic follows a t with the patients' df). NaN for df <= 0 or a
// NaN argument.
double twoSidedTPowerBeyond(double ncp, double df, double critical);

// f with P(F >= f) = p for Snedecor's F with d1, d2 > 0 degrees of freedom;
// NaN outside 0 < p <= 1 or for d1, d2 <= 0.
double snedecorUpperQuantile(double p, double d1, double d2);

// P(F' >= f) for F' = (X / d1) / (V / d2), X noncentral chi-squared with d1
// degrees of freedom and noncentrality lambda (the sum of the squared means
// in standard-error units), V chi-squared with d2 independent of it. NaN for
// d1, d2 <= 0, lambda < 0 or a NaN argument; to about 1e-12 absolute.
double noncentralFUpper(double f, double d1, double d2, double lambda);

}  // namespace simensayo
