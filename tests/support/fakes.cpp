/*
 * Backs the test fakes with short-lived generators and sinks that keep a reference to the
 * FixedGenerator or MemoryFileSystem that made them and record calls, bytes and releases there. A
 * test therefore reads the outcome from the factory after the object is gone, and the factory has
 * to outlive what it hands out. Simulated failures leave through fail(). The remaining functions
 * manage a temporary folder and read, write and split files as raw bytes.
 */
#include "support/fakes.h"

#include <fstream>
#include <random>
#include <sstream>

namespace simensayo::testing {

class FixedGeneratorInstance final : public GeneradorNormals {
 public:
  explicit FixedGeneratorInstance(FixedGenerator& owner) : owner_(owner) {}
  ~FixedGeneratorInstance() override { ++owner_.released; }
  void Generar(int, int32_t n, int32_t cases, Matrix& dispersion, Matrix& effects, int16_t& kind) override {
    ++owner_.calls;
    owner_.lastN = n;
    owner_.lastCases = cases;
    owner_.lastKind = kind;
    owner_.lastDispersion = dispersion;
    if (owner_.failWith) fail(ErrorKind::InvalidArgument, u"generador de prueba");
    if (owner_.fill) {
      owner_.fill(n, cases, dispersion, effects, kind);
      return;
    }
    // Matrix cells count from 1 and values_ from 0; with values {5, 7} and n = 3, column 3 keeps
    // what the caller had in it.
    for (int32_t i = 1; i <= cases; ++i)
      for (int32_t v = 1; v <= n && v <= static_cast<int32_t>(owner_.values_.size()); ++v)
        effects(i, v) = owner_.values_[v - 1];
  }

 private:
  FixedGenerator& owner_;
};

std::unique_ptr<GeneradorNormals> FixedGenerator::create() {
  ++created;
  return std::make_unique<FixedGeneratorInstance>(*this);
}

namespace {
class MemorySink final : public OutputSink {
 public:
  MemorySink(MemoryFileSystem& fs, Text path) : fs_(fs), path_(std::move(path)) {}
  ~MemorySink() override {
    if (open_) --fs_.openNow;
  }
  void write(const char* data, size_t size) override {
    std::string& file = fs_.files[path_];
    if (fs_.failAfterBytes >= 0) {
      // With a limit of 10, 8 bytes stored and 5 to write, room is 2: two bytes go in, then the
      // write fails.
      int64_t room = fs_.failAfterBytes - static_cast<int64_t>(file.size());
      if (room < static_cast<int64_t>(size)) {
        if (room > 0) file.append(data, static_cast<size_t>(room));
        ++fs_.failedWrites;
        fail(ErrorKind::DiskFull, u"prueba");
      }
    }
    file.append(data, size);
  }
  uint64_t written() const override { return fs_.files[path_].size(); }
  void truncate(uint64_t size) noexcept override {
    std::string& file = fs_.files[path_];
    if (size < file.size()) file.resize(static_cast<size_t>(size));
    ++fs_.truncations;
  }
  void close() override {
    // Clearing open_ afterwards keeps the destructor from lowering openNow a second time.
    if (open_) --fs_.openNow;
    open_ = false;
  }

 private:
  MemoryFileSystem& fs_;
  Text path_;
  bool open_ = true;
};
}  // namespace

std::unique_ptr<OutputSink> MemoryFileSystem::openForOutput(TextView path) {
  if (refuseOpen || path.empty()) fail(ErrorKind::PathNotFound, Text(path));
  opened.emplace_back(path);
  files[Text(path)].clear();
  ++openNow;
  if (openNow > maxOpenAtOnce) maxOpenAtOnce = openNow;
  return std::make_unique<MemorySink>(*this, Text(path));
}

TempDir::TempDir() {
  std::random_device rd;
  for (;;) {
    path_ = std::filesystem::temp_directory_path() / ("simensayo-test-" + std::to_string(rd()) + std::to_string(rd()));
    // create_directory returns false for a folder that already exists, so a name collision draws
    // new numbers.
    if (std::filesystem::create_directory(path_)) break;
  }
}

TempDir::~TempDir() {
  std::error_code ec;
  // Owner rights come back first, so a folder a test made read-only can be emptied; the error
  // codes keep the destructor from throwing.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

std::string wholeLines(const std::string& bytes) {
  const size_t end = bytes.rfind("\r\n");
  return end == std::string::npos ? std::string() : bytes.substr(0, end + 2);
}

std::vector<std::string> crlfLines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(bytes.substr(start));
      break;
    }
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

}  // namespace simensayo::testing
