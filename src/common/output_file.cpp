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

// Closes a descriptor unless it was handed on.
struct DescriptorGuard {
  int fd;
  ~DescriptorGuard() {
    if (fd >= 0) ::close(fd);
  }
};

class LocalFileSystem final : public FileSystem {
 public:
  std::unique_ptr<OutputSink> openForOutput(TextView path) override {
    // Interrupted before the file is touched: it stays as it was.
    throwIfInterrupted();
    if (path.empty()) fail(ErrorKind::BadFileName, u"no se ha indicado ningún archivo");
    if (path.find(u'\0') != TextView::npos)
      fail(ErrorKind::BadFileName, Text(u"'") + Text(path) + u"'");
    // As for the scripts' folder: a line break cannot be part of a file name
    // on the systems the files are made for.
    if (path.find_first_of(u"\r\n") != TextView::npos)
      fail(ErrorKind::BadFileName, u"el nombre del archivo contiene un salto de línea");
    std::string bytes = systemBytes(path);
    int fd;
    for (;;) {
      fd = ::open(bytes.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
      if (fd >= 0 || errno != EINTR) break;
      // An open that waits (a FIFO nobody reads) ends when the run is asked
      // to stop; any other signal lets it wait on.
      throwIfInterrupted();
    }
    if (fd < 0) failFromErrno(errno, path);
    DescriptorGuard guard{fd};
    // A regular file is emptied only once this run holds it alone, so that
    // a second run cannot mix its lines into (or empty) the first one's.
    struct stat st {};
    if (::fstat(fd, &st) != 0) failFromErrno(errno, path);
    if (S_ISREG(st.st_mode)) {
      int locked;
      do {
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
      } while (locked != 0 && errno == EINTR);
      // A file system without locks (ENOLCK, EOPNOTSUPP) is written without
      // one.
      if (locked != 0 && errno == EWOULDBLOCK)
        fail(ErrorKind::PermissionDenied,
             Text(u"'") + Text(path) + u"': el archivo está en uso por otra simulación");
      if (::ftruncate(fd, 0) != 0) failFromErrno(errno, path);
    }
    auto sink = std::make_unique<PosixSink>(fd, Text(path));
    guard.fd = -1;
    return sink;
  }
};

}  // namespace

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

TextFile::TextFile(std::unique_ptr<OutputSink> sink)
    : sink_(std::move(sink)), buffer_(kBufferSize) {}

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
    // What reached the file of this block: its whole lines stay.
    const uint64_t reached = std::min<uint64_t>(sink_->written() - before, size);
    const std::string_view sent(data, static_cast<size_t>(reached));
    const size_t end = sent.rfind("\r\n");
    const uint64_t keep = end == std::string_view::npos ? 0 : end + 2;
    if (keep != reached) sink_->truncate(before + keep);
    throw;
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
