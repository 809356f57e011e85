#include "viral_load/csv_format.h"

#include <string>

#include "stream/line_fields.h"

namespace simensayo {

void parseViralLoadRow(std::string_view text, char separator, const char* separatorName, DataLine& out) {
  std::string_view f[5];
  const size_t count = separatedFields(text, separator, f, 5);
  if (count > 5) throw DataFileError("sobran campos después del valor");
  if (count < 5)
    throw DataFileError(std::string("se esperaban 5 campos separados por ") + separatorName + " y hay " +
                        std::to_string(count));
  out.replicate = wholeField(f[0], "réplica");
  out.patient = wholeField(f[1], "paciente");
  const int32_t group = wholeField(f[2], "grupo");
  if (group < 1 || group > 1000) throw DataFileError("el grupo debe ser de 1 en adelante");
  out.group = static_cast<int16_t>(group);
  out.time = valueField(f[3]);
  out.visit = static_cast<int16_t>(viralLoadVisitOf(out.time));
  out.patientInReplicate = out.patient;
  out.value = valueField(f[4]);
}

}  // namespace simensayo
