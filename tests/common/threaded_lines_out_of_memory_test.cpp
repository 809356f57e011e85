// Out of memory at any allocation of the ordered pool, and of a run in
// blocks: the run reports it, and the file holds whole lines of the complete
// run, each once, in order.
// This file replaces operator new, for the whole test program, with one that
// counts only inside a FailingAllocation and there fails at the k-th
// allocation; the tests try every k of a complete run.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "common/ordered_pool.h"
#include "common/output_file.h"
#include "common/run_error.h"
#include "common/window_state.h"
#include "general_model/general_model_binding.h"
#include "general_model/run.h"
#include "support/fakes.h"

namespace {

std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};
std::atomic<long> gFailAt{0};  // 0: none fails

void* allocate(std::size_t size) {
  if (gCounting.load(std::memory_order_relaxed)) {
    const long n = gAllocations.fetch_add(1, std::memory_order_relaxed) + 1;
    if (n == gFailAt.load(std::memory_order_relaxed)) throw std::bad_alloc();
  }
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

// Counts the allocations of its scope; the k-th fails (none with k = 0).
class FailingAllocation {
 public:
  explicit FailingAllocation(long k) {
    gAllocations = 0;
    gFailAt = k;
    gCounting = true;
  }
  ~FailingAllocation() { gCounting = false; }
  static long counted() { return gAllocations; }
};

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace simensayo {
namespace {

using testing::FakeOutputs;
using testing::MemoryFileSystem;

class StringSink final : public OutputSink {
 public:
  explicit StringSink(std::string& out) : out_(out) {}
  void write(const char* data, size_t size) override { out_.append(data, size); }
  uint64_t written() const override { return out_.size(); }
  void truncate(uint64_t size) noexcept override { out_.resize(size); }
  void close() override {}

 private:
  std::string& out_;
};

// Whole lines of full from its start, each once.
::testing::AssertionResult wholeLinesOf(const std::string& part, const std::string& full) {
  if (full.compare(0, part.size(), part) != 0)
    return ::testing::AssertionFailure() << "not the start of the complete file (" << part.size() << " of "
                                         << full.size() << " bytes)";
  if (!part.empty() && part.back() != '\n')
    return ::testing::AssertionFailure() << "ends inside a line, at byte " << part.size();
  return ::testing::AssertionSuccess();
}

// Records are line numbers; a block's preparation numbers its states from
// a counter that only moves on (as the random source does), so a block
// prepared twice, or out of order, changes the text.
struct Block {
  std::vector<uint32_t> records;
  size_t count = 0;
  std::unique_ptr<uint64_t[]> states;
  std::unique_ptr<char[]> text;
  size_t size = 0;
};
constexpr size_t kRecords = 16;

struct Lines {
  TextFile& file;
  uint64_t counter = 0;
  void allocate(Block& b) {
    b.records.resize(kRecords);
    b.states.reset(new uint64_t[kRecords]);
    b.text.reset(new char[kRecords * 24]);
  }
  void prepare(Block& b) {
    for (size_t i = 0; i < b.count; ++i) b.states[i] = counter++ * 1000 + b.records[i];
  }
  static void work(Block& b) {
    char* out = b.text.get();
    for (size_t i = 0; i < b.count; ++i) {
      const std::string line = std::to_string(b.states[i]) + "\r\n";
      std::memcpy(out, line.data(), line.size());
      out += line.size();
    }
    b.size = static_cast<size_t>(out - b.text.get());
  }
  void deliver(Block& b) { file.writeBytes(b.text.get(), b.size); }
  static void clear(Block& b) { b.count = b.size = 0; }
};

struct Outcome {
  std::string text;
  bool failed = false;
};

Outcome writeLines(unsigned helpers, uint32_t records, long failAt) {
  Outcome o;
  TextFile file(std::make_unique<StringSink>(o.text));
  Lines lines{file};
  try {
    FailingAllocation failing(failAt);
    OrderedPool<Block, Lines> pool(lines, helpers == 0 ? 1 : 2 * (helpers + 1) + 2, helpers);
    try {
      for (uint32_t r = 0; r < records; ++r) {
        Block* b = &pool.fill();
        if (b->count == kRecords) {
          pool.submit();
          b = &pool.fill();
        }
        b->records[b->count++] = r;
      }
    } catch (...) {
      pool.finishAfter(std::current_exception());
    }
    pool.finish();
  } catch (const std::bad_alloc&) {
    o.failed = true;
  }
  file.close();
  return o;
}

TEST(OrderedPoolOutOfMemory, EveryAllocationMayFailWithoutABlockGoingOutTwice) {
  for (unsigned helpers : {0u, 1u, 2u, 5u}) {
    SCOPED_TRACE(::testing::Message() << helpers << " helpers");
    const Outcome full = writeLines(helpers, 200, 0);
    ASSERT_FALSE(full.failed);
    ASSERT_EQ(std::count(full.text.begin(), full.text.end(), '\n'), 200);
    writeLines(helpers, 200, 0);
    const long allocations = FailingAllocation::counted();
    ASSERT_GT(allocations, 2);
    for (long k = 1; k <= allocations + 1; ++k) {
      SCOPED_TRACE(::testing::Message() << "allocation " << k << " of " << allocations);
      const Outcome o = writeLines(helpers, 200, k);
      EXPECT_TRUE(wholeLinesOf(o.text, full.text));
      if (!o.failed) {
        EXPECT_EQ(o.text, full.text);
      }
    }
  }
}

// A screen whose pointer costs no allocation (the windows' does not
// either); only the message of a failure is recorded.
class MessageScreen final : public Screen {
 public:
  int mousePointer() const override { return pointer_; }
  void setMousePointer(int p) override { pointer_ = p; }
  void showMessage(TextView text) override { messages.emplace_back(text); }
  std::vector<Text> messages;

 private:
  int pointer_ = 0;
};

struct RunOutcome {
  bool ok;
  std::string file;
  std::vector<Text> messages;
};

RunOutcome generalModel(long failAt) {
  SequenceClock clock(99);
  UniformSource uniform(clock, 12345);
  MessageScreen screen;
  FakeOutputs outputs;
  JacobiGeneratorFactory generators(7);
  MemoryFileSystem files;
  WindowState w(form2Table());
  w.setText(u"txtBaseDatos", u"datos.txt");
  w.setText(u"txtNumReplicas", u"2");
  w.setText(u"txtNumCasos", u"300");
  const ParametrosModelGeneral p = bindGeneralModel(w);
  RunEnvironment env{screen, outputs, uniform, generators, files, RegionalSettings::withDecimal(u',')};
  bool ok;
  {
    FailingAllocation failing(failAt);
    ok = mSimularModelGeneral(p, env);
  }
  return {ok, files.files[u"datos.txt"], screen.messages};
}

TEST(OrderedPoolOutOfMemory, AGeneralModelRunReportsItAndKeepsWholeLines) {
  const RunOutcome full = generalModel(0);
  ASSERT_TRUE(full.ok);
  const long allocations = FailingAllocation::counted();
  // 2 x 5 x 300 patients: blocks enough for every slot and thread.
  ASSERT_GT(std::count(full.file.begin(), full.file.end(), '\n'), 9000);
  for (long k = 1; k <= allocations + 1; ++k) {
    SCOPED_TRACE(::testing::Message() << "allocation " << k << " of " << allocations);
    const RunOutcome o = generalModel(k);
    EXPECT_TRUE(wholeLinesOf(o.file, full.file));
    if (o.ok) {
      EXPECT_EQ(o.file, full.file);
    } else {
      ASSERT_EQ(o.messages.size(), 1u);
      EXPECT_NE(o.messages[0].find(u"Se ha producido el error"), Text::npos);
    }
  }
}

}  // namespace
}  // namespace simensayo
