#pragma once
// Sequential text output. A FileSystem opens a path for output (an existing
// file is replaced); TextFile buffers lines in a large block and hands them to
// the sink in few writes. Every write and the close are checked: a failure is
// a RunError of the run, and the file keeps only the whole lines that reached
// it. Lines end with CR LF.

#include <cstddef>
#include <cstdint>
#include <memory>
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
  // Releases the file; throws RunError when the system reports a failure.
  // Called at most once.
  virtual void close() = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens path for output, creating or emptying it; throws RunError. A file
  // that another run has open for output is not touched and fails as in use.
  virtual std::unique_ptr<OutputSink> openForOutput(TextView path) = 0;
};

// The machine's own files. A relative path is taken from the current folder.
FileSystem& localFileSystem();

// files.openForOutput(path) for a path typed in control: a failure that
// another name would mend (a bad name, a missing folder, a folder, no
// permission or a file in use) names control; a full disk or a device error
// names none.
std::unique_ptr<OutputSink> openTypedPath(FileSystem& files, TextView path, TextView control);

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
  // Appends the ANSI form of the text and CR LF.
  void writeLine(TextView text);

  // Flushes and closes; throws RunError. The file is closed afterwards even
  // when this throws.
  void close();

 private:
  void makeRoom(size_t n);
  void flush();
  // Hands whole lines to the sink; on a failure the file is cut back to the
  // end of the last whole line that reached it.
  void send(const char* data, size_t size);

  std::unique_ptr<OutputSink> sink_;
  std::vector<char> buffer_;
  size_t used_ = 0;
  bool failed_ = false;
};

inline void appendCrLf(char* at) {
  at[0] = '\r';
  at[1] = '\n';
}

}  // namespace simensayo
