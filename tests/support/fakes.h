#pragma once
// Stand-ins for the machine in tests: a scripted uniform source, a screen that
// records, a generator that returns given effects, files kept in memory with a
// failure that can be set to strike halfway, and a temporary folder.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/output_fields.h"
#include "common/output_file.h"
#include "common/run_environment.h"
#include "common/run_error.h"
#include "common/screen.h"
#include "effects/correlated_normals.h"
#include "numerics/random_source.h"

namespace simensayo::testing {

// Gives the listed draws in order, then repeats `fallback`. Counts reseeds.
class ScriptedRandom final : public RandomSource {
 public:
  explicit ScriptedRandom(std::vector<double> draws = {}, double fallback = 0.5)
      : draws_(std::move(draws)), fallback_(fallback) {}
  double draw() override {
    ++drawCount;
    events.push_back('d');
    return next_ < draws_.size() ? draws_[next_++] : fallback_;
  }
  void reseedFromClock() override {
    ++reseedCount;
    events.push_back('r');
  }
  int drawCount = 0;
  int reseedCount = 0;
  std::string events;  // 'd' a draw, 'r' a reseed, in order

 private:
  std::vector<double> draws_;
  size_t next_ = 0;
  double fallback_;
};

class FixedClock final : public Clock {
 public:
  explicit FixedClock(uint64_t t = 42) : t_(t) {}
  uint64_t ticks() override { return t_; }

 private:
  uint64_t t_;
};

class FakeScreen final : public Screen {
 public:
  int mousePointer() const override { return pointer; }
  void setMousePointer(int p) override {
    pointer = p;
    pointerHistory.push_back(p);
  }
  void showMessage(TextView text) override {
    messages.emplace_back(text);
    pointerAtMessage.push_back(pointer);
    if (onMessage) onMessage(text);
  }
  void showFailure(TextView text, TextView control) override {
    failedControls.emplace_back(control);
    showMessage(text);
  }
  int pointer = 0;
  std::vector<int> pointerHistory;
  std::vector<Text> messages;
  std::vector<int> pointerAtMessage;
  std::vector<Text> failedControls;  // of each failure shown; empty: it named no field
  std::function<void(TextView)> onMessage;
};

class FakeOutputs final : public OutputFields {
 public:
  void setText(TextView control, TextView text) override { fields[Text(control)] = Text(text); }
  std::map<Text, Text> fields;
};

// Fills every case with the same effects (column v gets values[v-1]), or runs
// a custom fill; counts instances and calls; can fail.
class FixedGenerator final : public GeneratorFactory {
 public:
  explicit FixedGenerator(std::vector<double> values = {}) : values_(std::move(values)) {}
  std::unique_ptr<GeneradorNormals> create() override;

  std::function<void(int32_t n, int32_t cases, Matrix& dispersion, Matrix& effects, int16_t kind)> fill;
  bool failWith = false;
  int created = 0;
  int released = 0;
  int calls = 0;
  int32_t lastN = -1, lastCases = -1;
  int16_t lastKind = 99;
  Matrix lastDispersion;

 private:
  std::vector<double> values_;
  friend class FixedGeneratorInstance;
};

// Files in memory: path -> bytes. An open can be refused, and writes can fail
// once `failAfterBytes` bytes have gone to a file (a disk that fills up: the
// bytes up to there reach the file).
class MemoryFileSystem final : public FileSystem {
 public:
  std::unique_ptr<OutputSink> openForOutput(TextView path) override;
  std::map<Text, std::string> files;
  std::vector<Text> opened;
  bool refuseOpen = false;
  int64_t failAfterBytes = -1;
  int failedWrites = 0;  // writes refused by failAfterBytes
  int truncations = 0;
  int openNow = 0;
  int maxOpenAtOnce = 0;
};

// A fresh folder under the system's temporary folder, removed afterwards.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& bytes);
// Splits at CR LF; checks nothing else. A final piece without CR LF is kept.
std::vector<std::string> crlfLines(const std::string& bytes);
// The bytes up to the end of the last whole line (CR LF) among them.
std::string wholeLines(const std::string& bytes);

// A complete environment of fakes, regional settings with a decimal comma.
struct FakeEnvironment {
  ScriptedRandom random;
  FakeScreen screen;
  FakeOutputs outputs;
  FixedGenerator generators;
  MemoryFileSystem files;
  RegionalSettings regional = RegionalSettings::withDecimal(u',');
  RunEnvironment env() { return {screen, outputs, random, generators, files, regional}; }
};

}  // namespace simensayo::testing
