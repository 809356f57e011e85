/*
 * Turns one separated-values row into a DataLine: the text is split into five fields, which are
 * then converted from left to right.
 */
#include "viral_load/csv_format.h"

#include <string>

#include "stream/line_fields.h"

namespace simensayo {

void parseViralLoadRow(std::string_view text, char separator, const char* separatorName, DataLine& out) {
  std::string_view f[5];
  separatedRow(text, separator, separatorName, f, 5);
  out.replicate = wholeField(f[0], "réplica");
  out.patient = wholeField(f[1], "paciente");
  const int32_t group = wholeField(f[2], "grupo");
  // Checked while still 32 bits wide; after the narrowing below, 65537 would pass for group 1.
  if (group < 1 || group > 1000) throw DataFileError("el grupo debe ser de 1 en adelante");
  out.group = static_cast<int16_t>(group);
  out.time = valueField(f[3]);
  out.visit = static_cast<int16_t>(viralLoadVisitOf(out.time));
  out.patientInReplicate = out.patient;
  out.value = valueField(f[4]);
}

}  // namespace simensayo
