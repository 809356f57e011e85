#include "common/run_files.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <optional>
#include <vector>

#include "common/run_error.h"

namespace simensayo {
namespace {

// A failure that another name would mend names control.
template <class F>
decltype(auto) named(TextView control, F&& act) {
  try {
    return std::forward<F>(act)();
  } catch (RunError& e) {
    switch (e.kind()) {
      case ErrorKind::BadFileName:
      case ErrorKind::PathNotFound:
      case ErrorKind::PathFileAccess:
      case ErrorKind::PermissionDenied:
        if (e.control().empty()) e.inControl(Text(control));
        break;
      default:
        break;
    }
    throw;
  }
}

}  // namespace

struct RunFiles::State {
  struct File {
    std::unique_ptr<TakenFile> taken;
    Text path, control, what;  // what: how a clash calls it ("txtBaseDatos", "el diseño")
    std::unique_ptr<OutputSink> sink;
    std::optional<std::string> whole;
  };

  explicit State(FileSystem& fs) : files(fs) {}

  // Every sink's writes go through here first; once committed, without the
  // lock (each sink is its writer's alone). False when abandoned.
  bool commitOnce() {
    if (committed.load(std::memory_order_acquire)) return true;
    std::lock_guard lock(mutex);
    if (abandoned.load(std::memory_order_relaxed)) return false;
    if (failure) std::rethrow_exception(failure);
    if (done) return true;
    done = true;
    try {
      // The whole files are written aside first, so that one that cannot
      // be written (a full disk) leaves every file as it was; they are put
      // in place once the others are emptied, and stay held as long as any
      // sink of the run lives.
      for (File& f : entries)
        if (f.whole) named(f.control, [&] { f.taken->writeAside(std::move(*f.whole)); });
      for (File& f : entries)
        if (!f.whole) f.sink = named(f.control, [&] { return f.taken->empty(); });
      for (File& f : entries)
        if (f.whole) named(f.control, [&] { f.taken->putInPlace(); });
    } catch (...) {
      failure = std::current_exception();
      throw;
    }
    committed.store(true, std::memory_order_release);
    return true;
  }

  FileSystem& files;
  std::vector<File> entries;  // in the order taken; fixed once a sink writes
  std::mutex mutex;
  bool done = false;           // commit begun (guarded by mutex)
  std::exception_ptr failure;  // of the commit (guarded by mutex)
  std::atomic<bool> committed{false};
  std::atomic<bool> abandoned{false};
};

// A taken file's bytes, held back until the files are committed.
class RunFiles::Sink final : public OutputSink {
 public:
  Sink(std::shared_ptr<State> state, size_t index) : state_(std::move(state)), index_(index) {}

  void write(const char* data, size_t size) override {
    if (size == 0 || !state_->commitOnce()) return;
    OutputSink& sink = real();
    sink.wholeAfterNextWrite(wholeAfterWrite_);
    sink.write(data, size);
  }
  // Told the file's own sink with the write: the first one makes it.
  void wholeAfterNextWrite(uint64_t size) noexcept override { wholeAfterWrite_ = size; }
  uint64_t written() const override {
    const OutputSink* s =
        state_->committed.load(std::memory_order_acquire) ? state_->entries[index_].sink.get() : nullptr;
    return s ? s->written() : 0;
  }
  void truncate(uint64_t size) noexcept override {
    if (state_->committed.load(std::memory_order_acquire) && state_->entries[index_].sink)
      state_->entries[index_].sink->truncate(size);
  }
  void close() override {
    // Before the files were committed nothing was written: the file stays
    // as it was (a run that failed before its first byte).
    if (state_->committed.load(std::memory_order_acquire)) real().close();
  }

 private:
  OutputSink& real() {
    OutputSink* s = state_->entries[index_].sink.get();
    if (!s) fail(ErrorKind::DeviceIO, u"el archivo no se ha podido abrir");
    return *s;
  }

  std::shared_ptr<State> state_;
  size_t index_;
  uint64_t wholeAfterWrite_ = 0;
};

RunFiles::RunFiles(FileSystem& files) : state_(std::make_shared<State>(files)) {}

RunFiles::~RunFiles() = default;

namespace {

[[noreturn]] void failClash(TextView path, TextView what, TextView otherPath, TextView otherWhat, TextView control) {
  throw RunError(ErrorKind::PathFileAccess, u"'" + Text(path) + u"' (" + Text(what) + u") es el mismo archivo que '" +
                                                Text(otherPath) + u"' (" + Text(otherWhat) + u")")
      .inControl(Text(control));
}

}  // namespace

std::unique_ptr<OutputSink> RunFiles::take(TextView path, TextView control) {
  State& s = *state_;
  std::unique_ptr<TakenFile> taken = named(control, [&] { return s.files.take(path); });
  for (const State::File& f : s.entries)
    if (taken->sameFile(*f.taken)) failClash(path, control, f.path, f.what, control);
  named(control, [&] { taken->hold(); });
  s.entries.push_back({std::move(taken), Text(path), Text(control), Text(control), nullptr, std::nullopt});
  return std::make_unique<Sink>(state_, s.entries.size() - 1);
}

void RunFiles::takeWhole(TextView path, TextView control, TextView what, std::string bytes) {
  State& s = *state_;
  // Beside a device there is no folder to write in (/dev/null.diseno).
  for (const State::File& f : s.entries)
    if (f.control == control && !f.whole && f.taken->isDevice())
      throw RunError(ErrorKind::PathFileAccess, u"'" + f.path + u"' (" + f.what +
                                                    u") es un dispositivo: no hay carpeta donde escribir su diseño ('" +
                                                    Text(path) + u"')")
          .inControl(Text(control));
  std::unique_ptr<TakenFile> taken = named(control, [&] { return s.files.take(path); });
  for (const State::File& f : s.entries)
    if (taken->sameFile(*f.taken)) failClash(path, what, f.path, f.what, control);
  named(control, [&] { taken->hold(); });
  s.entries.push_back({std::move(taken), Text(path), Text(control), Text(what), nullptr, std::move(bytes)});
}

void RunFiles::commit() { state_->commitOnce(); }

void RunFiles::abandon() {
  std::vector<State::File> files;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->done) return;
    state_->abandoned.store(true, std::memory_order_release);
    files.swap(state_->entries);
  }
  // The files go now, as they were.
}

bool RunFiles::abandoned() const { return state_->abandoned.load(std::memory_order_acquire); }

}  // namespace simensayo
