// The machine's files on Windows (output_file.cpp has Linux's): UTF-16 names
// through CreateFileW, a run's hold on a file as an exclusive LockFileEx of
// all of it, and a file written aside then put in place by MoveFileExW.

#ifdef _WIN32

#include <windows.h>

#include <atomic>
#include <string>

#include "common/interruption.h"
#include "common/output_file.h"
#include "common/run_error.h"

namespace simensayo {
namespace {

std::wstring wide(TextView text) { return std::wstring(text.begin(), text.end()); }

Text quoted(TextView path) { return Text(u"'") + Text(path) + u"'"; }

[[noreturn]] void failInUse(TextView path) {
  fail(ErrorKind::PermissionDenied, quoted(path) + u": el archivo está en uso por otra simulación");
}

bool isFolder(const std::wstring& name) {
  const DWORD attributes = GetFileAttributesW(name.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

[[noreturn]] void failFromError(DWORD err, TextView path) {
  const Text detail = quoted(path);
  switch (err) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
    case ERROR_INVALID_DRIVE:
      fail(ErrorKind::PathNotFound, detail);
    case ERROR_ACCESS_DENIED:
      if (isFolder(wide(path))) fail(ErrorKind::PathFileAccess, detail + u" es una carpeta");
      fail(ErrorKind::PermissionDenied, detail);
    case ERROR_WRITE_PROTECT:
      fail(ErrorKind::PermissionDenied, detail);
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      failInUse(path);
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
      fail(ErrorKind::BadFileName, detail);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      fail(ErrorKind::DiskFull, detail);
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      fail(ErrorKind::OutOfMemory, detail);
    default: {
      const std::string code = std::to_string(err);
      fail(ErrorKind::DeviceIO, detail + u" (error " + Text(code.begin(), code.end()) + u" del sistema)");
    }
  }
}

// The name checks every output path goes through before the system sees it
// (as on Linux).
void checkOutputName(TextView path) {
  if (path.empty()) fail(ErrorKind::BadFileName, u"no se ha indicado ningún archivo");
  if (path.find(u'\0') != TextView::npos) fail(ErrorKind::BadFileName, quoted(path));
  if (path.find_first_of(u"\r\n") != TextView::npos)
    fail(ErrorKind::BadFileName, u"el nombre del archivo contiene un salto de línea");
}

// Which file a handle is: its volume and index (a file under two names is
// one), and whether it is a device (NUL, CON) that any number share.
struct FileIdentity {
  bool known = false, device = false;
  DWORD volume = 0, high = 0, low = 0;
  bool operator==(const FileIdentity& o) const {
    return known && o.known && volume == o.volume && high == o.high && low == o.low;
  }
};

FileIdentity identityOf(HANDLE h) {
  FileIdentity id;
  if (GetFileType(h) == FILE_TYPE_CHAR) {
    id.device = true;
    return id;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h, &info)) return id;
  id.known = true;
  id.volume = info.dwVolumeSerialNumber;
  id.high = info.nFileIndexHigh;
  id.low = info.nFileIndexLow;
  return id;
}

// The file a name names now, without opening it for reading or writing.
FileIdentity identityOfName(const std::wstring& name) {
  HANDLE h = CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return {};
  const FileIdentity id = identityOf(h);
  CloseHandle(h);
  return id;
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE openForWriting(const std::wstring& name, DWORD disposition) {
  return CreateFileW(name.c_str(), GENERIC_WRITE | DELETE, kShareAll, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                     nullptr);
}

// Holds the whole file for this process alone. False when another holds it.
bool lockAlone(HANDLE h) {
  OVERLAPPED at{};
  if (LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &at)) return true;
  const DWORD err = GetLastError();
  return !(err == ERROR_LOCK_VIOLATION || err == ERROR_IO_PENDING || err == ERROR_SHARING_VIOLATION);
}

// Writes all bytes; the system's error, 0 when all went.
DWORD writeAll(HANDLE h, const char* data, size_t size, uint64_t* written = nullptr) {
  while (size > 0) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
    DWORD n = 0;
    if (!WriteFile(h, data, chunk, &n, nullptr)) return GetLastError();
    if (n == 0) return ERROR_WRITE_FAULT;
    data += n;
    size -= n;
    if (written) *written += n;
  }
  return 0;
}

bool cutTo(HANDLE h, uint64_t size) {
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(size);
  return SetFilePointerEx(h, at, nullptr, FILE_BEGIN) && SetEndOfFile(h);
}

// The files being written, for a program that ends at once
// (endOutputsAtOnce, from the console's handler thread): each one's handle,
// the size of its whole part and the thread that writes it now. Lock-free.
struct WrittenFile {
  std::atomic<HANDLE> h{INVALID_HANDLE_VALUE};
  std::atomic<uint64_t> whole{0};
  std::atomic<DWORD> writer{0};  // 0: no write in flight (no thread has id 0)
};
constexpr int kWrittenFiles = 32;
WrittenFile gWritten[kWrittenFiles];
std::atomic<bool> gEndingAtOnce{false};

// Marks a write (or the claim or release) of slot in flight on this thread;
// false, unmarked, when the program is ending at once. Whoever ends it
// either sees the write in flight and waits for it, or the write sees the
// end and does not start.
bool startInFlight(int slot) noexcept {
  WrittenFile& w = gWritten[slot];
  const DWORD self = GetCurrentThreadId();
  for (DWORD idle = 0; !w.writer.compare_exchange_weak(idle, self); idle = 0) {
  }
  if (!gEndingAtOnce.load()) return true;
  w.writer.store(0);
  return false;
}

void endInFlight(int slot) noexcept { gWritten[slot].writer.store(0); }

// A slot for a disk file's handle; -1 when every one is taken (the file is
// then written without one).
int claimWrittenFile(HANDLE h) {
  if (GetFileType(h) != FILE_TYPE_DISK) return -1;
  for (int i = 0; i < kWrittenFiles; ++i) {
    if (gWritten[i].h.load() != INVALID_HANDLE_VALUE) continue;
    if (!startInFlight(i)) return -1;
    HANDLE free = INVALID_HANDLE_VALUE;
    const bool won = gWritten[i].h.compare_exchange_strong(free, h);
    if (won) gWritten[i].whole.store(0);
    endInFlight(i);
    if (won) return i;
  }
  return -1;
}

class WindowsSink final : public OutputSink {
 public:
  WindowsSink(HANDLE h, Text path, std::wstring name)
      : h_(h), path_(std::move(path)), name_(std::move(name)), slot_(claimWrittenFile(h)) {}
  ~WindowsSink() override {
    if (h_ != INVALID_HANDLE_VALUE && release()) CloseHandle(h_);
  }

  void write(const char* data, size_t size) override {
    throwIfInterrupted();
    if (slot_ >= 0 && !startInFlight(slot_)) fail(ErrorKind::Interrupted, u"el programa termina");
    struct End {
      int slot;
      ~End() {
        if (slot >= 0) endInFlight(slot);
      }
    } end{slot_};
    if (const DWORD err = writeAll(h_, data, size, &written_); err != 0) failFromError(err, path_);
    if (slot_ >= 0) gWritten[slot_].whole.store(wholeAfterWrite_);
  }

  void wholeAfterNextWrite(uint64_t size) noexcept override { wholeAfterWrite_ = size; }

  uint64_t written() const override { return written_; }

  void truncate(uint64_t size) noexcept override {
    if (h_ != INVALID_HANDLE_VALUE && GetFileType(h_) == FILE_TYPE_DISK) (void)cutTo(h_, size);
  }

  void close() override {
    HANDLE h = h_;
    h_ = INVALID_HANDLE_VALUE;
    // A program ending at once cuts the file and ends: it stays open.
    if (!release()) return;
    // A file whose folder was removed (or that was moved) while the run
    // wrote it has lost its lines.
    const FileIdentity open = identityOf(h);
    const bool named = open.device || !open.known || identityOfName(name_) == open;
    const BOOL closed = CloseHandle(h);
    if (!closed) failFromError(GetLastError(), path_);
    if (!named)
      fail(
          ErrorKind::PathNotFound,
          quoted(path_) + u" ya no está donde se escribía: se ha borrado o movido (o su carpeta) durante la ejecución");
  }

 private:
  // Gives the slot back before the handle is closed; false when the
  // program is ending at once (the slot stays, the handle open).
  bool release() noexcept {
    if (slot_ < 0) return true;
    if (!startInFlight(slot_)) return false;
    gWritten[slot_].h.store(INVALID_HANDLE_VALUE);
    endInFlight(slot_);
    slot_ = -1;
    return true;
  }

  HANDLE h_;
  Text path_;
  std::wstring name_;
  int slot_;  // in gWritten; -1: none
  uint64_t written_ = 0;
  uint64_t wholeAfterWrite_ = 0;
};

// A new name beside the file (the same folder, so that MoveFileExW puts it
// in place without copying), made and opened for writing.
HANDLE makeBeside(const std::wstring& name, std::wstring& aside) {
  static std::atomic<unsigned> counter{0};
  for (int tries = 0; tries < 100; ++tries) {
    aside = name + L"." + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(counter++) + L".tmp";
    HANDLE h = openForWriting(aside, CREATE_NEW);
    if (h != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return h;
  }
  return INVALID_HANDLE_VALUE;
}

class WindowsTakenFile final : public TakenFile {
 public:
  WindowsTakenFile(HANDLE h, Text path, std::wstring name, bool made)
      : h_(h), path_(std::move(path)), name_(std::move(name)), id_(identityOf(h)), made_(made) {}
  ~WindowsTakenFile() override {
    if (aside_ != INVALID_HANDLE_VALUE) {
      CloseHandle(aside_);
      DeleteFileW(asideName_.c_str());
    }
    if (h_ == INVALID_HANDLE_VALUE) return;
    // A file this run made and never wrote goes again, if the name still
    // names it.
    const bool remove = made_ && identityOfName(name_) == id_;
    CloseHandle(h_);
    if (remove) DeleteFileW(name_.c_str());
  }

  bool sameFile(const TakenFile& other) const override {
    const auto* o = dynamic_cast<const WindowsTakenFile*>(&other);
    return o && !id_.device && o->id_ == id_;
  }

  bool isDevice() const override { return id_.device; }

  void hold() override {
    if (id_.device || !id_.known) return;
    // A file put in place by another run meanwhile is a new file under the
    // name: the one to hold is the one the name names once held.
    for (int tries = 0;; ++tries) {
      if (!lockAlone(h_)) failInUse(path_);
      const FileIdentity now = identityOfName(name_);
      if (tries >= 100 || !now.known || now == id_) return;
      HANDLE h = openForWriting(name_, OPEN_EXISTING);
      if (h == INVALID_HANDLE_VALUE) return;
      CloseHandle(h_);
      h_ = h;
      made_ = false;
      id_ = identityOf(h_);
    }
  }

  std::unique_ptr<OutputSink> empty() override {
    if (!id_.device && GetFileType(h_) == FILE_TYPE_DISK && !cutTo(h_, 0)) failFromError(GetLastError(), path_);
    auto sink = std::make_unique<WindowsSink>(h_, path_, name_);
    h_ = INVALID_HANDLE_VALUE;
    return sink;
  }

  void writeAside(std::string bytes) override {
    if (id_.device || GetFileType(h_) != FILE_TYPE_DISK) {
      direct_ = std::move(bytes);
      return;
    }
    aside_ = makeBeside(name_, asideName_);
    // A file that may be written in a folder that may not (a shared file):
    // in place, as on Linux.
    if (aside_ == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) {
      direct_ = std::move(bytes);
      return;
    }
    if (aside_ == INVALID_HANDLE_VALUE) failFromError(GetLastError(), path_);
    (void)lockAlone(aside_);
    if (const DWORD err = writeAll(aside_, bytes.data(), bytes.size()); err != 0) failFromError(err, path_);
    if (!FlushFileBuffers(aside_)) failFromError(GetLastError(), path_);
  }

  void putInPlace() override {
    if (aside_ == INVALID_HANDLE_VALUE) {
      std::unique_ptr<OutputSink> sink = empty();
      sink->write(direct_.data(), direct_.size());
      sink->close();
      return;
    }
    // Windows replaces no file that is open: the held one is let go just
    // before the new one takes its name, and the new one, still open and
    // locked, is the one held from then on.
    CloseHandle(h_);
    h_ = INVALID_HANDLE_VALUE;
    if (!MoveFileExW(asideName_.c_str(), name_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      const DWORD err = GetLastError();
      // The old file stays; hold it again so that this file is as it was.
      h_ = openForWriting(name_, OPEN_EXISTING);
      failFromError(err, path_);
    }
    h_ = aside_;
    aside_ = INVALID_HANDLE_VALUE;
    made_ = false;
    id_ = identityOf(h_);
  }

 private:
  HANDLE h_;
  Text path_;
  std::wstring name_;
  FileIdentity id_;
  bool made_;
  std::string direct_;  // the bytes for a device or a pipe
  HANDLE aside_ = INVALID_HANDLE_VALUE;
  std::wstring asideName_;
};

class WindowsFileSystem final : public FileSystem {
 public:
  std::unique_ptr<OutputSink> openForOutput(TextView path) override {
    std::unique_ptr<TakenFile> file = take(path);
    file->hold();
    return file->empty();
  }

  std::unique_ptr<TakenFile> take(TextView path) override {
    throwIfInterrupted();
    checkOutputName(path);
    std::wstring name = wide(path);
    bool made = false;
    HANDLE h = openForWriting(name, OPEN_EXISTING);
    if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_NOT_FOUND) {
      h = openForWriting(name, CREATE_NEW);
      made = h != INVALID_HANDLE_VALUE;
      if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS) h = openForWriting(name, OPEN_ALWAYS);
    }
    if (h == INVALID_HANDLE_VALUE) failFromError(GetLastError(), path);
    return std::make_unique<WindowsTakenFile>(h, Text(path), std::move(name), made);
  }
};

// The full name of a path, for comparing two names of missing files.
std::wstring fullName(const std::wstring& name) {
  wchar_t buffer[32768];
  const DWORD n = GetFullPathNameW(name.c_str(), 32768, buffer, nullptr);
  if (n == 0 || n >= 32768) return name;
  return std::wstring(buffer, n);
}

}  // namespace

bool namesOneFile(TextView a, TextView b) {
  const std::wstring na = wide(a), nb = wide(b);
  const FileIdentity fa = identityOfName(na), fb = identityOfName(nb);
  if (fa.device || fb.device) return false;
  if (fa.known || fb.known) return fa == fb;
  // Two missing names: the same full name, as Windows compares names.
  const std::wstring full_a = fullName(na), full_b = fullName(nb);
  return CompareStringOrdinal(full_a.c_str(), static_cast<int>(full_a.size()), full_b.c_str(),
                              static_cast<int>(full_b.size()), TRUE) == CSTR_EQUAL;
}

FileSystem& localFileSystem() {
  static WindowsFileSystem fs;
  return fs;
}

void endOutputsAtOnce() noexcept {
  gEndingAtOnce.store(true);
  const DWORD self = GetCurrentThreadId();
  for (WrittenFile& w : gWritten) {
    // A write in flight on another thread ends first (up to two seconds: a
    // device that does not answer).
    for (int waited = 0; waited < 2000; ++waited) {
      const DWORD writer = w.writer.load();
      if (writer == 0 || writer == self) break;
      Sleep(1);
    }
    const HANDLE h = w.h.load();
    if (h != INVALID_HANDLE_VALUE) (void)cutTo(h, w.whole.load());
  }
}

void resumeOutputsAfterEnd() noexcept { gEndingAtOnce.store(false); }

}  // namespace simensayo

#endif
