#include "viral_load/text_format.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "stream/line_fields.h"

namespace simensayo {

int viralLoadVisitOf(double time) {
  for (int v = 0; v < kViralLoadVisits; ++v)
    if (time == kViralLoadTimes[v]) return v + 1;
  return 0;
}

void ViralLoadTextFormat::parse(std::string_view rest, DataLine& out) {
  out.replicate = wholeField(nextBlankField(rest), "réplica");
  out.patient = wholeField(nextBlankField(rest), "individuo");
  const int32_t group = wholeField(nextBlankField(rest), "tratamiento");
  const std::string_view time = nextBlankField(rest);
  if (time.empty()) throw DataFileError("falta la visita");
  out.time = valueField(time);
  const std::string_view value = nextBlankField(rest);
  if (value.empty()) throw DataFileError("falta el valor");
  if (!nextBlankField(rest).empty()) throw DataFileError("sobran campos después del valor");
  if (group < 1 || group > 1000) throw DataFileError("el tratamiento debe ser un grupo de 1 en adelante");
  out.group = static_cast<int16_t>(group);
  out.visit = static_cast<int16_t>(viralLoadVisitOf(out.time));
  out.patientInReplicate = out.patient;
  out.value = valueField(value);
}

size_t formatValue(char* out, float value, char decimal) {
  // A 32-bit float times 1000 is exact in a 64-bit one, so rounding that
  // product (halves to even) gives what the pattern's exact rounding gives.
  // Below 2^51, adding and taking away 1.5 x 2^52 is that rounding.
  const double scaled = static_cast<double>(value) * 1000.0;
  if (!(std::fabs(scaled) < 0x1p51)) return formatPattern(out, value, 0, 3, decimal);
  constexpr double kRound = 0x1.8p52;
  const int64_t n = static_cast<int64_t>((scaled + kRound) - kRound);
  char* p = out;
  *p = '-';
  p += n < 0;
  const uint64_t magnitude = static_cast<uint64_t>(n < 0 ? -n : n);
  if (magnitude < 100000000) [[likely]] {
    // Five whole digits and three decimals, one byte each (see
    // eightDigitBytes); the whole ones without their leading zeros, stored
    // as words within the first 10 bytes.
    const uint64_t digits = eightDigitBytes(static_cast<uint32_t>(magnitude));
    const uint64_t ascii = digits + 0x3030303030303030ULL;
    const uint64_t wholeDigits = digits & 0xFFFFFFFFFFULL;
    const int zeros = wholeDigits == 0 ? 5 : __builtin_ctzll(wholeDigits) / 8;
    const uint64_t whole = ascii >> (8 * zeros);
    std::memcpy(p, &whole, 8);
    p += 5 - zeros;
    const uint32_t decimals = static_cast<unsigned char>(decimal) | static_cast<uint32_t>((ascii >> 40) & 0xFFFFFF)
                                                                        << 8;
    std::memcpy(p, &decimals, 4);
    return static_cast<size_t>(p + 4 - out);
  }
  const uint64_t whole = magnitude / 1000;
  const uint32_t frac = static_cast<uint32_t>(magnitude % 1000);
  p += formatWhole(p, static_cast<int64_t>(whole));
  p[0] = decimal;
  p[1] = static_cast<char>('0' + frac / 100);
  p[2] = static_cast<char>('0' + frac / 10 % 10);
  p[3] = static_cast<char>('0' + frac % 10);
  return static_cast<size_t>(p + 4 - out);
}

}  // namespace simensayo
