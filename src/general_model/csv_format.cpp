/*
 * Turns one row of separated values into a DataLine: the row is split into seven fields, and an
 * empty value field is what marks a dropout.
 */
#include "general_model/csv_format.h"

#include <limits>

#include "stream/line_fields.h"

namespace simensayo {

void parseGeneralModelRow(std::string_view text, char separator, const char* separatorName, DataLine& out) {
  std::string_view f[7];
  separatedRow(text, separator, separatorName, f, 7);
  out.replicate = wholeField(f[0], "réplica");
  out.patientInReplicate = wholeField(f[1], "paciente");
  out.patient = wholeField(f[2], "individuo");
  const int32_t group = wholeField(f[3], "grupo");
  const int32_t visit = wholeField(f[4], "visita");
  // The upper bound of 1000 keeps group and visit within int16_t, so the casts below cannot change
  // them.
  if (group < 1 || group > 1000) throw DataFileError("el grupo debe ser de 1 en adelante");
  if (visit < 1 || visit > 1000) throw DataFileError("la visita debe ser de 1 en adelante");
  out.group = static_cast<int16_t>(group);
  out.visit = static_cast<int16_t>(visit);
  // An empty time becomes NaN, which stays distinct from a time of 0.
  out.time = f[5].empty() ? std::numeric_limits<double>::quiet_NaN() : valueField(f[5]);
  out.dropped = f[6].empty();
  out.value = out.dropped ? 0.0 : valueField(f[6]);
}

}  // namespace simensayo
