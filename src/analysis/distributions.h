#pragma once
// Tail probabilities of Student's t and Snedecor's F, through the regularized
// incomplete beta function, to about 1e-13 relative in the tail that is asked
// for. Pure functions: safe from any thread.

namespace simensayo {

// I_x(a, b), the regularized incomplete beta function, for 0 <= x <= 1 and
// a, b > 0. y must be 1 - x, given separately so that a tail near x = 1 keeps
// its digits.
double regularizedBeta(double x, double y, double a, double b);
// 1 - I_x(a, b), computed without cancellation.
double regularizedBetaComplement(double x, double y, double a, double b);

// P(|T| >= |t|) for Student's t with df > 0 degrees of freedom (df may be
// fractional); NaN for a NaN argument or df <= 0.
double studentTwoSidedP(double t, double df);

// P(F >= f) for Snedecor's F with d1, d2 > 0 degrees of freedom.
double snedecorUpperP(double f, double d1, double d2);

}  // namespace simensayo
