#include "common/output_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "common/interruption.h"
#include "common/run_error.h"

namespace simensayo {
namespace {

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

class PosixSink final : public OutputSink {
 public:
  PosixSink(int fd, Text path) : fd_(fd), path_(std::move(path)) {}
  ~PosixSink() override {
    if (fd_ >= 0) ::close(fd_);
  }

  void write(const char* data, size_t size) override {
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
  }

  uint64_t written() const override { return written_; }

  void truncate(uint64_t size) noexcept override {
    if (fd_ >= 0) (void)::ftruncate(fd_, static_cast<off_t>(size));
  }

  void close() override {
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) failFromErrno(errno, path_);
  }

 private:
  int fd_;
  Text path_;
  uint64_t written_ = 0;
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

class LocalTakenFile final : public TakenFile {
 public:
  LocalTakenFile(int fd, Text path, std::string bytes, const struct stat& st, bool made)
      : fd_(fd), path_(std::move(path)), bytes_(std::move(bytes)), st_(st), made_(made) {}
  ~LocalTakenFile() override {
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

  void hold() override {
    if (!S_ISREG(st_.st_mode)) return;
    int locked;
    do {
      locked = ::flock(fd_, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    // A file system without locks (ENOLCK, EOPNOTSUPP) is written without
    // one.
    if (locked != 0 && errno == EWOULDBLOCK)
      fail(ErrorKind::PermissionDenied, Text(u"'") + path_ + u"': el archivo está en uso por otra simulación");
  }

  std::unique_ptr<OutputSink> empty() override {
    if (S_ISREG(st_.st_mode) && ::ftruncate(fd_, 0) != 0) failFromErrno(errno, path_);
    auto sink = std::make_unique<PosixSink>(fd_, path_);
    fd_ = -1;
    return sink;
  }

 private:
  int fd_;
  Text path_;
  std::string bytes_;
  struct stat st_;
  bool made_;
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

FileSystem& localFileSystem() {
  static LocalFileSystem fs;
  return fs;
}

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
  if (!records_) marks_.assign(1, 0);
  records_ = true;
  marks_.push_back(sent_ + used_);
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
