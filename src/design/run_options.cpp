/*
 * Checks the words that follow the run's options and turns each into its typed value, and draws a
 * seed for a run that has none. Each parser returns either the value or a Spanish message that
 * quotes the refused text, so the caller must look at which one the variant holds. They share no
 * state and can be called in any order.
 */
#include "design/run_options.h"

#include <charconv>

#include "numerics/random_source.h"

namespace simensayo {

std::variant<uint64_t, std::string> parseSeed(std::string_view text) {
  uint64_t seed = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, seed);
  // The number must fill the whole text: "12a" stops before the end, and 18446744073709551616 is
  // out of range.
  if (text.empty() || ec != std::errc() || ptr != end)
    return "--semilla necesita un número entero entre 0 y 18446744073709551615, no '" + std::string(text) + "'";
  return seed;
}

std::variant<std::pair<int, int>, std::string> parseReplicaRange(std::string_view text) {
  int first = 0, last = 0;
  const char* const end = text.data() + text.size();
  auto [dash, ec1] = std::from_chars(text.data(), end, first);
  // The end is tested before the dash is read, since "5" alone leaves nothing to look at.
  bool ok = ec1 == std::errc() && dash != end && *dash == '-';
  if (ok) {
    auto [ptr, ec2] = std::from_chars(dash + 1, end, last);
    ok = ec2 == std::errc() && ptr == end && dash + 1 != end;
  }
  // Replicates of their own (the only runs that take a range) count to
  // 32 bits.
  if (!ok || first < 1 || last < first)
    return "--replicas necesita un intervalo A-B de réplicas, con 1 <= A <= B <= 2147483647, no '" + std::string(text) +
           "'";
  return std::pair{first, last};
}

std::variant<DataFormat, std::string> parseFormat(std::string_view text) {
  const std::optional<DataFormat> format = dataFormatOfWord(text);
  if (!format) return "--formato admite " + dataFormatWords() + ", no '" + std::string(text) + "'";
  return *format;
}

std::variant<char16_t, std::string> parseDecimal(std::string_view text) {
  if (text != "," && text != ".") return "--decimal admite ',' o '.', no '" + std::string(text) + "'";
  return text == "," ? u',' : u'.';
}

std::variant<bool, std::string> parseNumberReading(std::string_view text) {
  if (text != "punto") return "--lectura admite punto, no '" + std::string(text) + "'";
  return true;
}

uint64_t drawSeed() {
  SystemClock clock;
  // The remainder is 0..999999998, so adding 1 keeps 0 out.
  return UniformSource::unseededStart(clock) % 999999999ULL + 1;
}

}  // namespace simensayo
