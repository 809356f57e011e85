#include "analysis/slopes_classical_df.h"

#include <algorithm>

namespace simensayo {

SlopesClassicalDf slopesClassicalDf(const SlopesFrame& frame) {
  const int G = frame.groups;
  const double N = static_cast<double>(frame.observations);
  const double m = static_cast<double>(frame.patients);
  bool timeWithin = false;
  for (int g = 0; g < G; ++g) timeWithin = timeWithin || frame.timeVariesInGroup[g];
  // Columns: the time column's stratum is "within" when time varies inside
  // any patient, an interaction's when it varies inside a patient of its group.
  int withinColumns = 0, betweenColumns = G - 1;
  (timeWithin ? withinColumns : betweenColumns) += 1;
  for (int g = 1; g < G; ++g) (frame.timeVariesInGroup[g] ? withinColumns : betweenColumns) += 1;
  const double dfBetween = m - betweenColumns - 1;
  const double dfWithin = N - m - withinColumns;
  auto columnDf = [&](bool within) { return within ? dfWithin : dfBetween; };

  SlopesClassicalDf df;
  df.coefficients.push_back(std::max(dfBetween, dfWithin));
  for (int g = 2; g <= G; ++g) df.coefficients.push_back(dfBetween);
  df.coefficients.push_back(columnDf(timeWithin));
  for (int g = 2; g <= G; ++g) df.coefficients.push_back(columnDf(frame.timeVariesInGroup[g - 1]));

  // Terms: grupo (between), tiempo, grupo:tiempo (within if any of its columns is).
  bool interactionWithin = false;
  for (int g = 1; g < G; ++g) interactionWithin = interactionWithin || frame.timeVariesInGroup[g];
  double termBetween = m - (G - 1) - 1, termWithin = N - m;
  (timeWithin ? termWithin : termBetween) -= 1;
  (interactionWithin ? termWithin : termBetween) -= G - 1;
  df.slopesTerm = interactionWithin ? termWithin : termBetween;
  return df;
}

}  // namespace simensayo
