// The files the tool reads (rule files, case files, answers files): regular files only,
// and at most MaxInputBytes, so that a pipe without a writer, a device or a huge file ends
// the tool at once with a message instead of holding or exhausting it.
#pragma once

#include <cstddef>
#include <string>

inline constexpr std::size_t MaxInputBytes = std::size_t{128} << 20;  // 128 MiB

struct FileBytes {
  std::string Bytes;
  std::string Error;  // why the file cannot be read ("No such file or directory"); empty when read
};

FileBytes ReadInputFile(const std::string& path);
// The same from Fd, open for reading.
FileBytes ReadOpenFile(int fd);

// "larger than the 128 MiB the tool reads of a file"
std::string TooLargeReason();

// Why a file of this mode cannot be read as text ("not a regular file but a pipe (FIFO)");
// empty for a regular file.
std::string NotRegularReason(unsigned mode);
