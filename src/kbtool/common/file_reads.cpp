/*
 * Reads a whole regular file into memory, turning down other kinds and oversized files before
 * reading. ReadInputFile opens and closes the file around ReadOpenFile, which leaves its
 * descriptor open for the caller. On failure Bytes is empty and Error says why.
 */
#include "kbtool/common/file_reads.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

std::string NotRegularReason(unsigned mode) {
  if (S_ISREG(mode)) return "";
  if (S_ISDIR(mode)) return std::strerror(EISDIR);
  if (S_ISFIFO(mode)) return "not a regular file but a pipe (FIFO)";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "not a regular file but a device";
  if (S_ISSOCK(mode)) return "not a regular file but a socket";
  return "not a regular file";
}

std::string TooLargeReason() {
  return "larger than the " + std::to_string(MaxInputBytes >> 20) + " MiB the tool reads of a file";
}

FileBytes ReadOpenFile(int fd) {
  FileBytes file;
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    file.Error = std::strerror(errno);
    return file;
  }
  // Comes before the size test, as st_size is a length to go by only once the file is known to be
  // regular.
  if (file.Error = NotRegularReason(st.st_mode); !file.Error.empty()) return file;
  if (static_cast<std::size_t>(st.st_size) > MaxInputBytes) {
    file.Error = TooLargeReason();
    return file;
  }
  // The reported size is only a first guess: a file of 10 bytes fills it, the buffer grows to
  // 4116, and the next read gives 0 and ends the loop.
  file.Bytes.resize(static_cast<std::size_t>(st.st_size));
  std::size_t filled = 0;
  for (;;) {
    // One byte more than the limit tells a file that grew while it was read.
    if (filled == file.Bytes.size()) file.Bytes.resize(std::min(filled * 2 + 4096, MaxInputBytes + 1));
    // Explicit offsets read from byte 0 wherever the descriptor stands and leave its position
    // alone.
    const ssize_t n = pread(fd, file.Bytes.data() + filled, file.Bytes.size() - filled,
                            static_cast<off_t>(filled));
    // A signal came before any data was read, so the same offset is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      file.Error = std::strerror(errno);
      file.Bytes.clear();
      return file;
    }
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
    if (filled > MaxInputBytes) {
      file.Error = "grew beyond the " + std::to_string(MaxInputBytes >> 20) +
                   " MiB the tool reads of a file";
      file.Bytes.clear();
      return file;
    }
  }
  file.Bytes.resize(filled);
  return file;
}

FileBytes ReadInputFile(const std::string& path) {
  // Non-blocking, so that a FIFO without a writer cannot hold the tool at the open.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {.Error = std::strerror(errno)};
  FileBytes file = ReadOpenFile(fd);
  close(fd);
  return file;
}
