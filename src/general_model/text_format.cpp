/*
 * Reads one data line back by taking blank-separated fields off the front of rest, and accepts
 * exactly five.
 */
#include "general_model/text_format.h"

#include "stream/line_fields.h"

namespace simensayo {

void GeneralModelTextFormat::parse(std::string_view rest, DataLine& out) {
  out.replicate = wholeField(nextBlankField(rest), "réplica");
  out.patient = wholeField(nextBlankField(rest), "individuo");
  const int32_t group = wholeField(nextBlankField(rest), "tratamiento");
  const int32_t visit = wholeField(nextBlankField(rest), "visita");
  const std::string_view value = nextBlankField(rest);
  if (value.empty()) throw DataFileError("falta el valor");
  if (!nextBlankField(rest).empty()) throw DataFileError("sobran campos después del valor");
  // The range checks must precede the 16-bit casts: a group of 70000 would otherwise wrap to 4464
  // and look valid.
  if (group < 1 || group > 1000) throw DataFileError("el tratamiento debe ser un grupo de 1 en adelante");
  if (visit < 1 || visit > 1000) throw DataFileError("la visita debe ser de 1 en adelante");
  out.group = static_cast<int16_t>(group);
  out.visit = static_cast<int16_t>(visit);
  out.dropped = value == ".";
  // A dropout's "." is not a number, so it skips valueField and stores 0.0.
  out.value = out.dropped ? 0.0 : valueField(value);
}

}  // namespace simensayo
