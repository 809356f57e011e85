#pragma once
// The R-made fixtures of the analysis tests: small CSV tables read by column
// name, and the data files they describe.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace simensayo::testing {

inline std::filesystem::path analysisFixture(const std::string& name) {
  return std::filesystem::path(SIMENSAYO_FIXTURES) / "analysis" / name;
}

// Rows of a CSV without quoted fields, each a map from the header's names.
inline std::vector<std::map<std::string, std::string>> readFixtureCsv(const std::string& name) {
  std::ifstream in(analysisFixture(name));
  std::vector<std::map<std::string, std::string>> rows;
  std::string line;
  std::vector<std::string> header;
  auto split = [](const std::string& s) {
    std::vector<std::string> f;
    std::stringstream ss(s);
    std::string x;
    while (std::getline(ss, x, ',')) f.push_back(x);
    if (!s.empty() && s.back() == ',') f.push_back("");
    return f;
  };
  if (std::getline(in, line)) header = split(line);
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto f = split(line);
    std::map<std::string, std::string> row;
    for (size_t i = 0; i < header.size(); ++i) row[header[i]] = i < f.size() ? f[i] : "";
    rows.push_back(row);
  }
  return rows;
}

inline double number(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

}  // namespace simensayo::testing
