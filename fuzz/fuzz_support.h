#pragma once
// What the window fuzzers share: turning fuzz bytes into the texts and states
// of a window, keeping the counts small enough for a short run, and the checks
// that every run must pass whatever its fields say.

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "common/run_environment.h"
#include "common/window_state.h"
#include "support/fakes.h"

namespace simensayo::fuzzing {

// The machine of one fuzzed run: files in memory, a recording screen, the real
// generator and uniform source with seeds taken from the input, so that an
// input always replays the same way. The selector byte of the input picks
// the decimal separator (bit 1) and, in bits 2 to 7, a disk that fills up
// after some bytes (0: never).
struct FuzzMachine {
  FuzzMachine(uint64_t seed, uint8_t selector)
      : clock(seed),
        random(clock),
        generators(seed * 7919 + 1),
        regional(RegionalSettings::withDecimal(selector & 2 ? u'.' : u',')) {
    if (const int k = selector >> 2) files.failAfterBytes = int64_t{k} * k * 13;
  }
  RunEnvironment env() { return {screen, outputs, random, generators, files, regional}; }

  testing::FakeScreen screen;
  testing::FakeOutputs outputs;
  testing::MemoryFileSystem files;
  SequenceClock clock;
  UniformSource random;
  JacobiGeneratorFactory generators;
  RegionalSettings regional;
};

// The input is a list of records separated by '\n'. A record's first byte
// picks a control of the window (modulo their number); the rest is its text
// as UTF-8, or, for a check box or option, its state (the first byte
// modulo 3 or 2).
void applyRecords(WindowState& window, const uint8_t* data, size_t size);

// False when the leading-number reading of one of the controls asks for more
// than `most` (and the count would still be taken: below 2^31). Readings that
// fail are kept, since they make the run fail at once.
bool countsAtMost(const WindowState& window, std::initializer_list<const char16_t*> controls, double most);

// Aborts (a fuzz finding) with a short note.
[[noreturn]] void finding(const char* what);

// The checks for any run's end: the pointer is back, no file is left open,
// every file holds whole CR LF lines (unless the disk filled up), a failed
// write is never a success, and the messages are one failure
// message (failed run) or only the expected success message.
void checkRunEnd(bool ok, testing::FakeScreen& screen, const testing::MemoryFileSystem& files, TextView failurePrefix,
                 TextView successMessage);

}  // namespace simensayo::fuzzing
