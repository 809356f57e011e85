// Writes SIZE bytes to PATH (replacing it) in 1 MiB blocks, the way the data
// files are written, and nothing else: the yardstick of bench/run.
//   simensayo_plain_write PATH SIZE
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "uso: %s FICHERO BYTES\n", argv[0]);
    return 2;
  }
  unsigned long long size = std::strtoull(argv[2], nullptr, 10);
  std::vector<char> block(1 << 20);
  // Text-like bytes, so that nothing below can treat the file as sparse.
  for (size_t i = 0; i < block.size(); ++i) block[i] = (i % 40 == 39) ? '\n' : static_cast<char>('0' + i % 10);
  int fd = ::open(argv[1], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    std::perror(argv[1]);
    return 1;
  }
  while (size > 0) {
    size_t n = size < block.size() ? static_cast<size_t>(size) : block.size();
    ssize_t w = ::write(fd, block.data(), n);
    if (w < 0) {
      if (errno == EINTR) continue;
      std::perror(argv[1]);
      return 1;
    }
    size -= static_cast<unsigned long long>(w);
  }
  if (::close(fd) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
