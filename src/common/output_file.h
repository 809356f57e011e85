#pragma once
// Sequential text output. A FileSystem opens a path for output (an existing
// file is replaced); TextFile buffers lines in a large block and hands them to
// the sink in few writes. Every write and the close are checked: a failure is
// a RunError of the run, and the file keeps only the whole lines that reached
// it. Lines end with CR LF.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"

namespace simensayo {

class OutputSink {
 public:
  virtual ~OutputSink() = default;
  // Writes all bytes or throws RunError; some of them may have reached the
  // file when it throws (a disk that filled up halfway).
  virtual void write(const char* data, size_t size) = 0;
  // How many bytes have reached the file so far.
  virtual uint64_t written() const = 0;
  // Cuts the file back to its first size bytes, where the file allows it (a
  // pipe or a device does not); never throws.
  virtual void truncate(uint64_t size) noexcept = 0;
  // The size of the file's whole part (its whole lines or records) once the
  // next write has reached the file in full: a program ended at once
  // (endOutputsAtOnce) leaves the file at it. Nothing by default.
  virtual void wholeAfterNextWrite(uint64_t size) noexcept { (void)size; }
  // Releases the file; throws RunError when the system reports a failure.
  // Called at most once.
  virtual void close() = 0;
};

// A file taken for output before anything is written to it: its name
// checked and the file opened (a missing one made), its bytes as they were
// until empty(). Released without empty(), it is left as it was, and a file
// that taking it made is removed again, so that a run can take all its files
// and then refuse without touching any.
class TakenFile {
 public:
  virtual ~TakenFile() = default;
  // Whether other is this very file under another name (a path with ./, an
  // absolute path, a symbolic or hard link). Devices such as /dev/null that
  // any number of writers share are never the same file.
  virtual bool sameFile(const TakenFile& other) const = 0;
  // Holds the file for this run alone; throws RunError when another run
  // holds it (that file is not touched).
  virtual void hold() = 0;
  // Empties it and hands it over for writing; throws RunError. At most once,
  // after hold().
  virtual std::unique_ptr<OutputSink> empty() = 0;
  // A device (/dev/null, a terminal): no file can go beside it.
  virtual bool isDevice() const { return false; }
  // A file whose bytes are all known (a design): writeAside() writes them
  // beside the file, so that a full disk or a failure leaves the file as it
  // was; putInPlace() then puts them in its place, where it stays held until
  // this is released. A device or a pipe (or a file in a folder this run
  // may not write in) takes the bytes directly at
  // putInPlace(). Each at most once, after hold(), instead of empty(); both
  // throw RunError.
  virtual void writeAside(std::string bytes);
  virtual void putInPlace();

 private:
  std::string aside_;  // the default's bytes until putInPlace()
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens path for output, creating or emptying it; throws RunError. A file
  // that another run has open for output is not touched and fails as in use.
  virtual std::unique_ptr<OutputSink> openForOutput(TextView path) = 0;
  // Takes path for output without emptying it (TakenFile); throws RunError
  // as openForOutput does. This default checks nothing until empty(), which
  // opens the path, and counts two paths the same file when they are the
  // same text.
  virtual std::unique_ptr<TakenFile> take(TextView path);
};

// The machine's own files. A relative path is taken from the current folder.
FileSystem& localFileSystem();

// Writes bytes as the whole file at path, taken (and held) as a run takes
// its files, aside and then in its place (TakenFile::writeAside): a failure
// leaves any earlier file as it was. Failures that another name would mend
// name control, as openTypedPath does.
void writeWholeFile(FileSystem& files, TextView path, TextView control, std::string bytes);

// Whether two paths name one file of the machine: one existing file under
// two names (./, an absolute path, a symbolic or hard link), or one missing
// name in one folder. A device is never one file with another name.
bool namesOneFile(TextView a, TextView b);

// files.openForOutput(path) for a path typed in control: a failure that
// another name would mend (a bad name, a missing folder, a folder, no
// permission or a file in use) names control; a full disk or a device error
// names none.
std::unique_ptr<OutputSink> openTypedPath(FileSystem& files, TextView path, TextView control);

// For a program that ends at once (a second Ctrl-C, while a run writes):
// every file being written is cut back to its whole lines or records (a
// write in flight on another thread is waited for, up to two seconds), and
// a write that would start after this fails as interrupted. Async-signal-
// safe, for the handler of the signal; the program ends right after.
void endOutputsAtOnce() noexcept;
// Lets files be written again after endOutputsAtOnce, which a program never
// outlives: for tests.
void resumeOutputsAfterEnd() noexcept;

class TextFile {
 public:
  static constexpr size_t kBufferSize = 1 << 20;

  explicit TextFile(std::unique_ptr<OutputSink> sink);
  TextFile(TextFile&&) noexcept = default;
  TextFile& operator=(TextFile&&) = delete;
  TextFile(const TextFile&) = delete;
  // A file not closed explicitly (a run that failed) keeps what was written
  // so far: the buffer goes out without reporting errors.
  ~TextFile();

  // Room for at least n bytes at the end of the buffer; fill it and commit.
  char* reserve(size_t n) {
    if (buffer_.size() - used_ < n) makeRoom(n);
    return buffer_.data() + used_;
  }
  void commit(size_t n) { used_ += n; }

  // Appends bytes and CR LF.
  void writeLine(std::string_view bytes);
  // Appends bytes as they are (whole lines made elsewhere); a large block
  // goes to the sink directly.
  void writeBytes(const char* data, size_t size);
  // The bytes so far end a record of several lines (a replicate's rows),
  // which goes to the file at once (from the second record on: a header
  // waits for the first rows): a run that ends without closing it keeps
  // every record marked. Once a file has marked one, a failed write cuts it
  // back to the last whole record that reached it instead of the last whole
  // line.
  void markRecordEnd();
  // Appends the ANSI form of the text and CR LF.
  void writeLine(TextView text);

  // Flushes and closes; throws RunError. The file is closed afterwards even
  // when this throws.
  void close();

 private:
  void makeRoom(size_t n);
  void flush();
  // Hands whole lines to the sink; on a failure the file is cut back to the
  // end of the last whole line (or record) that reached it.
  void send(const char* data, size_t size);

  std::unique_ptr<OutputSink> sink_;
  std::vector<char> buffer_;
  size_t used_ = 0;
  bool failed_ = false;
  uint64_t sent_ = 0;            // bytes handed to the sink
  uint64_t whole_ = 0;           // of them, those up to the end of the last whole line or record
  std::vector<uint64_t> marks_;  // record ends (from the file's start) not yet sent, after the last one sent
  bool records_ = false;         // cut at marks_, not at line ends
};

inline void appendCrLf(char* at) {
  at[0] = '\r';
  at[1] = '\n';
}

}  // namespace simensayo
