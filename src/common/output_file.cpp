#include "common/output_file.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/interruption.h"
#include "common/run_error.h"

namespace simensayo {
namespace {

// The machine's files on Linux; output_file_windows.cpp has Windows's.
#ifndef _WIN32
[[noreturn]] void failFromErrno(int err, TextView path) {
  Text detail = Text(u"'") + Text(path) + u"'";
  switch (err) {
    case ENOENT:
    case ENOTDIR:
      fail(ErrorKind::PathNotFound, detail);
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
      fail(ErrorKind::PermissionDenied, detail);
    case EISDIR:
      fail(ErrorKind::PathFileAccess, detail + u" es una carpeta");
    case ENAMETOOLONG:
    case EINVAL:
      fail(ErrorKind::BadFileName, detail);
    case ENOSPC:
    case EDQUOT:
      fail(ErrorKind::DiskFull, detail);
    case ENOMEM:
      fail(ErrorKind::OutOfMemory, detail);
    default:
      fail(ErrorKind::DeviceIO, detail + u" (" + fromUtf8(std::strerror(err)) + u")");
  }
}

// Whether the name still names the open file: a file whose folder was
// removed (or that was moved) while the run wrote it has lost its lines.
bool stillNamed(int fd, const std::string& bytes) {
  struct stat open {
  }, named{};
  if (::fstat(fd, &open) != 0 || !S_ISREG(open.st_mode)) return true;
  return ::stat(bytes.c_str(), &named) == 0 && named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

[[noreturn]] void failGone(TextView path) {
  fail(ErrorKind::PathNotFound,
       Text(u"'") + Text(path) +
           u"' ya no está donde se escribía: se ha borrado o movido (o su carpeta) durante la ejecución");
}

// The files being written, for a program that ends at once
// (endOutputsAtOnce): each one's descriptor, the size of its whole part and
// the thread that writes it now. Lock-free, for a signal handler.
struct WrittenFile {
  std::atomic<int> fd{-1};
  std::atomic<uint64_t> whole{0};
  std::atomic<pid_t> writer{0};  // 0: no write in flight
};
constexpr int kWrittenFiles = 32;
WrittenFile gWritten[kWrittenFiles];
std::atomic<bool> gEndingAtOnce{false};
static_assert(std::atomic<uint64_t>::is_always_lock_free && std::atomic<pid_t>::is_always_lock_free);

// Marks a write (or the claim or release) of slot in flight on this thread,
// one at a time; false, unmarked, when the program is ending at once. Whoever
// ends it either sees the write in flight and waits for it, or the write
// sees the end and does not start.
bool startInFlight(int slot) noexcept {
  WrittenFile& w = gWritten[slot];
  const pid_t self = ::gettid();
  for (pid_t idle = 0; !w.writer.compare_exchange_weak(idle, self); idle = 0) {
  }
  if (!gEndingAtOnce.load()) return true;
  w.writer.store(0);
  return false;
}

void endInFlight(int slot) noexcept { gWritten[slot].writer.store(0); }

// A slot for a regular file's descriptor; -1 when every one is taken (the
// file is then written without one).
int claimWrittenFile(int fd) {
  for (int i = 0; i < kWrittenFiles; ++i) {
    if (gWritten[i].fd.load() != -1) continue;
    if (!startInFlight(i)) return -1;
    int free = -1;
    const bool won = gWritten[i].fd.compare_exchange_strong(free, fd);
    if (won) gWritten[i].whole.store(0);
    endInFlight(i);
    if (won) return i;
  }
  return -1;
}

class PosixSink final : public OutputSink {
 public:
  PosixSink(int fd, Text path, std::string bytes)
      : fd_(fd), path_(std::move(path)), bytes_(std::move(bytes)), slot_(regular(fd) ? claimWrittenFile(fd) : -1) {}
  ~PosixSink() override {
    if (fd_ >= 0 && release()) ::close(fd_);
  }

  void write(const char* data, size_t size) override {
    if (slot_ >= 0 && !startInFlight(slot_)) fail(ErrorKind::Interrupted, u"el programa termina");
    struct End {
      int slot;
      ~End() {
        if (slot >= 0) endInFlight(slot);
      }
    } end{slot_};
    while (size > 0) {
      ssize_t n = ::write(fd_, data, size);
      if (n < 0) {
        // A signal that asks the run to stop ends a write that waits (a
        // pipe nobody reads); any other one lets it go on.
        if (errno == EINTR) {
          throwIfInterrupted();
          continue;
        }
        failFromErrno(errno, path_);
      }
      if (n == 0) failFromErrno(EIO, path_);
      data += n;
      size -= static_cast<size_t>(n);
      written_ += static_cast<uint64_t>(n);
    }
    if (slot_ >= 0) gWritten[slot_].whole.store(wholeAfterWrite_);
  }

  uint64_t written() const override { return written_; }

  void truncate(uint64_t size) noexcept override {
    // At its best: the run has failed already and says why.
    if (fd_ >= 0 && ::ftruncate(fd_, static_cast<off_t>(size)) != 0) return;
  }

  void wholeAfterNextWrite(uint64_t size) noexcept override { wholeAfterWrite_ = size; }

  void close() override {
    int fd = fd_;
    fd_ = -1;
    // A program ending at once cuts the file and ends: it stays open.
    if (!release()) return;
    const bool named = stillNamed(fd, bytes_);
    if (::close(fd) != 0 && errno != EINTR) failFromErrno(errno, path_);
    if (!named) failGone(path_);
  }

 private:
  static bool regular(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  }

  // Gives the slot back before the descriptor is closed; false when the
  // program is ending at once (the slot stays, the descriptor open).
  bool release() noexcept {
    if (slot_ < 0) return true;
    if (!startInFlight(slot_)) return false;
    gWritten[slot_].fd.store(-1);
    endInFlight(slot_);
    slot_ = -1;
    return true;
  }

  int fd_;
  Text path_;
  std::string bytes_;  // the name as the system takes it
  int slot_;           // in gWritten; -1: none
  uint64_t written_ = 0;
  uint64_t wholeAfterWrite_ = 0;
};

// The name checks every output path goes through before the system sees it.
void checkOutputName(TextView path) {
  if (path.empty()) fail(ErrorKind::BadFileName, u"no se ha indicado ningún archivo");
  if (path.find(u'\0') != TextView::npos) fail(ErrorKind::BadFileName, Text(u"'") + Text(path) + u"'");
  // As for the scripts' folder: a line break cannot be part of a file name
  // on the systems the files are made for.
  if (path.find_first_of(u"\r\n") != TextView::npos)
    fail(ErrorKind::BadFileName, u"el nombre del archivo contiene un salto de línea");
}

// open(2), waiting on through signals that do not ask the run to stop (an
// open that waits for a FIFO's reader ends when the run is asked to stop).
int openNoSignal(const std::string& bytes, int flags) {
  for (;;) {
    const int fd = ::open(bytes.c_str(), flags | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EINTR) return fd;
    throwIfInterrupted();
  }
}

// Holds fd for this process alone (an advisory lock that other runs take
// too). False when another holds it; a file system without locks (ENOLCK,
// EOPNOTSUPP) is written without one.
bool lockAlone(int fd) {
  int locked;
  do {
    locked = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  return !(locked != 0 && errno == EWOULDBLOCK);
}

// Writes all bytes to fd; the errno of a failure, 0 when all went.
int writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return 0;
}

// A new name beside bytes (the same folder, so that rename(2) puts it in
// place), made and opened for writing: its descriptor, -1 with errno.
int makeBeside(const std::string& bytes, std::string& aside) {
  static std::atomic<unsigned> counter{0};
  for (int tries = 0; tries < 100; ++tries) {
    aside = bytes + "." + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp";
    const int fd = ::open(aside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// The file a name ends at through its links, for a rename that replaces
// the file and not the link.
std::string linkTarget(const std::string& bytes) {
  char* real = ::realpath(bytes.c_str(), nullptr);
  if (!real) return bytes;
  std::string target(real);
  std::free(real);
  return target;
}

class LocalTakenFile final : public TakenFile {
 public:
  LocalTakenFile(int fd, Text path, std::string bytes, const struct stat& st, bool made)
      : fd_(fd), path_(std::move(path)), bytes_(std::move(bytes)), st_(st), made_(made) {}
  ~LocalTakenFile() override {
    if (asideFd_ >= 0) {
      ::unlink(aside_.c_str());
      ::close(asideFd_);
    }
    if (fd_ < 0) return;
    // A file this run made and never wrote goes again, if the name still
    // names it.
    struct stat now {};
    if (made_ && ::stat(bytes_.c_str(), &now) == 0 && now.st_dev == st_.st_dev && now.st_ino == st_.st_ino)
      ::unlink(bytes_.c_str());
    ::close(fd_);
  }

  bool sameFile(const TakenFile& other) const override {
    const auto* o = dynamic_cast<const LocalTakenFile*>(&other);
    return o && !S_ISCHR(st_.st_mode) && o->st_.st_dev == st_.st_dev && o->st_.st_ino == st_.st_ino;
  }

  bool isDevice() const override { return S_ISCHR(st_.st_mode) || S_ISBLK(st_.st_mode); }

  void hold() override {
    if (!S_ISREG(st_.st_mode)) return;
    // A file put in place by another run meanwhile is a new file under the
    // name: the one to hold is the one the name names once held.
    for (int tries = 0;; ++tries) {
      if (!lockAlone(fd_))
        fail(ErrorKind::PermissionDenied, Text(u"'") + path_ + u"': el archivo está en uso por otra simulación");
      struct stat now {};
      if (tries >= 100 || ::stat(bytes_.c_str(), &now) != 0 || (now.st_dev == st_.st_dev && now.st_ino == st_.st_ino))
        return;
      const int fd = ::open(bytes_.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd < 0) return;
      ::close(fd_);
      fd_ = fd;
      made_ = false;
      if (::fstat(fd_, &st_) != 0 || !S_ISREG(st_.st_mode)) return;
    }
  }

  std::unique_ptr<OutputSink> empty() override {
    if (S_ISREG(st_.st_mode) && ::ftruncate(fd_, 0) != 0) failFromErrno(errno, path_);
    auto sink = std::make_unique<PosixSink>(fd_, path_, bytes_);
    fd_ = -1;
    return sink;
  }

  void writeAside(std::string bytes) override {
    if (!S_ISREG(st_.st_mode)) {
      direct_ = std::move(bytes);
      return;
    }
    target_ = linkTarget(bytes_);
    asideFd_ = makeBeside(target_, aside_);
    // A file that may be written in a folder that may not (a shared file):
    // in place, as before.
    if (asideFd_ < 0 && (errno == EACCES || errno == EPERM)) {
      direct_ = std::move(bytes);
      return;
    }
    if (asideFd_ < 0) failFromErrno(errno, path_);
    // The file keeps its permissions; a new one takes the usual ones.
    if (!made_) (void)::fchmod(asideFd_, st_.st_mode & 07777);
    (void)lockAlone(asideFd_);
    if (const int err = writeAll(asideFd_, bytes.data(), bytes.size()); err != 0) failFromErrno(err, path_);
  }

  void putInPlace() override {
    if (asideFd_ < 0) {
      std::unique_ptr<OutputSink> sink = empty();
      sink->write(direct_.data(), direct_.size());
      sink->close();
      return;
    }
    if (::rename(aside_.c_str(), target_.c_str()) != 0) failFromErrno(errno, path_);
    // The new file is the one held now, and no longer one to remove.
    ::close(fd_);
    fd_ = asideFd_;
    asideFd_ = -1;
    made_ = false;
    (void)::fstat(fd_, &st_);
  }

 private:
  int fd_;
  Text path_;
  std::string bytes_;
  struct stat st_;
  bool made_;
  std::string direct_;  // the bytes for a device or a pipe
  std::string target_;  // the file the name ends at
  std::string aside_;   // where the bytes wait
  int asideFd_ = -1;
};

class LocalFileSystem final : public FileSystem {
 public:
  std::unique_ptr<OutputSink> openForOutput(TextView path) override {
    std::unique_ptr<TakenFile> file = take(path);
    // A regular file is emptied only once this run holds it alone, so that
    // a second run cannot mix its lines into (or empty) the first one's.
    file->hold();
    return file->empty();
  }

  std::unique_ptr<TakenFile> take(TextView path) override {
    // Interrupted before the file is touched: it stays as it was.
    throwIfInterrupted();
    checkOutputName(path);
    std::string bytes = systemBytes(path);
    // An existing file is opened as it is; a missing one is made, and known
    // to be this run's, so that it goes again if the run never writes it.
    bool made = false;
    int fd = openNoSignal(bytes, O_WRONLY);
    if (fd < 0 && errno == ENOENT) {
      fd = openNoSignal(bytes, O_WRONLY | O_CREAT | O_EXCL);
      made = fd >= 0;
      // Made meanwhile by another, or a link to a missing file: as it comes.
      if (fd < 0 && errno == EEXIST) fd = openNoSignal(bytes, O_WRONLY | O_CREAT);
    }
    if (fd < 0) failFromErrno(errno, path);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
      const int err = errno;
      ::close(fd);
      failFromErrno(err, path);
    }
    return std::make_unique<LocalTakenFile>(fd, Text(path), std::move(bytes), st, made);
  }
};
#endif

// The default: nothing is touched until empty() opens the path.
class PathTakenFile final : public TakenFile {
 public:
  PathTakenFile(FileSystem& files, Text path) : files_(files), path_(std::move(path)) {}
  bool sameFile(const TakenFile& other) const override {
    const auto* o = dynamic_cast<const PathTakenFile*>(&other);
    return o && &o->files_ == &files_ && o->path_ == path_;
  }
  void hold() override {}
  std::unique_ptr<OutputSink> empty() override { return files_.openForOutput(path_); }

 private:
  FileSystem& files_;
  Text path_;
};

}  // namespace

std::unique_ptr<TakenFile> FileSystem::take(TextView path) {
  return std::make_unique<PathTakenFile>(*this, Text(path));
}

void TakenFile::writeAside(std::string bytes) { aside_ = std::move(bytes); }

void TakenFile::putInPlace() {
  TextFile file(empty());
  file.writeBytes(aside_.data(), aside_.size());
  file.close();
}

void writeWholeFile(FileSystem& files, TextView path, TextView control, std::string bytes) {
  try {
    std::unique_ptr<TakenFile> file = files.take(path);
    file->hold();
    file->writeAside(std::move(bytes));
    file->putInPlace();
  } catch (RunError& e) {
    switch (e.kind()) {
      case ErrorKind::BadFileName:
      case ErrorKind::PathNotFound:
      case ErrorKind::PathFileAccess:
      case ErrorKind::PermissionDenied:
        if (e.control().empty() && !control.empty()) e.inControl(Text(control));
        break;
      default:
        break;
    }
    throw;
  }
}

#ifndef _WIN32
namespace {

// What a path names for telling two names of one file: the file, or for a
// missing one its folder and last part.
struct NamedFile {
  bool exists = false, device = false;
  dev_t dev = 0;
  ino_t ino = 0;
  std::string name;  // a missing file's last part, or its whole path when its folder is missing too
};

NamedFile namedFile(TextView path) {
  NamedFile f;
  const std::string bytes = systemBytes(path);
  struct stat st {};
  if (::stat(bytes.c_str(), &st) == 0) {
    f.exists = true;
    f.device = S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode);
    f.dev = st.st_dev;
    f.ino = st.st_ino;
    return f;
  }
  const size_t slash = bytes.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : bytes.substr(0, slash);
  f.name = slash == std::string::npos ? bytes : bytes.substr(slash + 1);
  if (::stat(folder.c_str(), &st) == 0) {
    f.dev = st.st_dev;
    f.ino = st.st_ino;
  } else {
    char cwd[4096];
    f.name = bytes.front() == '/' || !::getcwd(cwd, sizeof cwd) ? bytes : std::string(cwd) + "/" + bytes;
  }
  return f;
}

}  // namespace

bool namesOneFile(TextView a, TextView b) {
  const NamedFile fa = namedFile(a), fb = namedFile(b);
  if (fa.exists != fb.exists || fa.device || fb.device) return false;
  return fa.dev == fb.dev && fa.ino == fb.ino && fa.name == fb.name;
}

FileSystem& localFileSystem() {
  static LocalFileSystem fs;
  return fs;
}
#endif

#ifndef _WIN32
void endOutputsAtOnce() noexcept {
  gEndingAtOnce.store(true);
  const pid_t self = ::gettid();
  for (WrittenFile& w : gWritten) {
    // A write in flight on another thread ends first (up to two seconds: a
    // device that does not answer).
    for (int waited = 0; waited < 2000; ++waited) {
      const pid_t writer = w.writer.load();
      if (writer == 0 || writer == self) break;
      struct timespec millisecond {
        0, 1000000
      };
      ::nanosleep(&millisecond, nullptr);
    }
    // At its best: the program ends right after.
    const int fd = w.fd.load();
    if (fd >= 0 && ::ftruncate(fd, static_cast<off_t>(w.whole.load())) != 0) continue;
  }
}

void resumeOutputsAfterEnd() noexcept { gEndingAtOnce.store(false); }
#endif

std::unique_ptr<OutputSink> openTypedPath(FileSystem& files, TextView path, TextView control) {
  try {
    return files.openForOutput(path);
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

TextFile::TextFile(std::unique_ptr<OutputSink> sink) : sink_(std::move(sink)), buffer_(kBufferSize) {}

TextFile::~TextFile() {
  if (!sink_) return;
  try {
    if (!failed_) flush();
  } catch (...) {
  }
  try {
    sink_->close();
  } catch (...) {
  }
}

void TextFile::send(const char* data, size_t size) {
  // After a failed write nothing more goes to the file, which ends in a whole
  // line; the failure has already gone to the run.
  if (failed_) return;
  const uint64_t before = sink_->written();
  // What stays of the file should the program end at once once this block
  // has reached it: up to its last record end, or line end.
  if (records_) {
    for (const uint64_t m : marks_)
      if (m <= sent_ + size) whole_ = std::max(whole_, m);
  } else if (const size_t end = std::string_view(data, size).rfind('\n'); end != std::string_view::npos) {
    whole_ = sent_ + end + 1;
  }
  sink_->wholeAfterNextWrite(before - sent_ + whole_);
  try {
    sink_->write(data, size);
  } catch (...) {
    failed_ = true;
    // What reached the file of this block: its whole lines (or records) stay.
    const uint64_t reached = std::min<uint64_t>(sink_->written() - before, size);
    uint64_t keep = before;  // the file's size to cut back to
    if (records_) {
      // marks_ starts at or before this block (a record end sent before).
      for (const uint64_t m : marks_)
        if (m <= sent_ + reached) keep = before - sent_ + m;
    } else {
      const std::string_view part(data, static_cast<size_t>(reached));
      const size_t end = part.rfind("\r\n");
      if (end != std::string_view::npos) keep = before + end + 2;
    }
    if (keep != before + reached) sink_->truncate(keep);
    throw;
  }
  sent_ += size;
  // The last record end sent stays: a later failure cuts back to it.
  if (records_) {
    size_t last = 0;
    while (last + 1 < marks_.size() && marks_[last + 1] <= sent_) ++last;
    marks_.erase(marks_.begin(), marks_.begin() + static_cast<std::ptrdiff_t>(last));
  }
}

void TextFile::flush() {
  if (used_ == 0) return;
  size_t n = used_;
  used_ = 0;
  send(buffer_.data(), n);
}

void TextFile::makeRoom(size_t n) {
  flush();
  if (buffer_.size() < n) buffer_.resize(n);
}

void TextFile::writeLine(std::string_view bytes) {
  char* at = reserve(bytes.size() + 2);
  if (!bytes.empty()) std::memcpy(at, bytes.data(), bytes.size());
  appendCrLf(at + bytes.size());
  commit(bytes.size() + 2);
}

void TextFile::writeBytes(const char* data, size_t size) {
  if (size < buffer_.size() / 8 && buffer_.size() - used_ >= size) {
    if (size > 0) std::memcpy(buffer_.data() + used_, data, size);
    used_ += size;
    return;
  }
  flush();
  if (size < buffer_.size() / 8) {
    std::memcpy(buffer_.data(), data, size);
    used_ = size;
    return;
  }
  send(data, size);
}

void TextFile::markRecordEnd() {
  // A whole record goes to the file at once, so that a run that ends
  // suddenly (a second Ctrl-C) keeps every record made; the first (a
  // header) waits for the next, so that a run that fails before its first
  // lines (RunFiles) leaves the file as it was.
  const bool first = !records_;
  if (first) marks_.assign(1, 0);
  records_ = true;
  marks_.push_back(sent_ + used_);
  if (!first) flush();
}

void TextFile::writeLine(TextView text) {
  char* at = reserve(text.size() + 2);
  for (size_t i = 0; i < text.size(); ++i) at[i] = toAnsiChar(text[i]);
  appendCrLf(at + text.size());
  commit(text.size() + 2);
}

void TextFile::close() {
  if (!sink_) return;
  try {
    if (!failed_) flush();
  } catch (...) {
    std::unique_ptr<OutputSink> sink = std::move(sink_);
    try {
      sink->close();
    } catch (...) {
    }
    throw;
  }
  std::unique_ptr<OutputSink> sink = std::move(sink_);
  sink->close();
}

}  // namespace simensayo
