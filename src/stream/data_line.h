#pragma once
// One line of a run's data, as the run made it: what every data file says of
// it, and what the run's observers (a power study's fits, a plot) take
// instead of reading the file back. A data file is a rendering of these
// lines; reading one gives them back, to the file's precision.

#include <cstdint>

namespace simensayo {

struct DataLine {
  int32_t replicate = 0;           // from 1
  int32_t patient = 0;             // the general model's number within its group; the viral load's case
  int32_t patientInReplicate = 0;  // through all the groups of the replicate, from 1 (0: not known)
  int16_t group = 0;               // from 1
  int16_t visit = 0;               // from 1 (row V0); 0: not known
  double time = 0;                 // the visit's time; NaN when it cannot be read
  double value = 0;  // the model's 32-bit value, which a run makes for a dropped line too (a file's number when read
                     // back; nothing when dropped)
  bool dropped = false;  // the patient missed this visit ("." in the text file)
};

}  // namespace simensayo
