/*
 * Writes the content to a temporary file and renames it over the target as the last step. The
 * variable failure keeps the first error: once it is set, the later steps are skipped, except
 * closing the descriptor and removing the temporary file.
 */
#include "kbtool/publish/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

std::string Failure(const char* what, int error) { return std::string(what) + ": " + std::strerror(error); }

bool WriteAll(int fd, std::string_view content) {
  while (!content.empty()) {
    // write may take only part of the content, so the loop goes on with the rest.
    const ssize_t n = ::write(fd, content.data(), content.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    content.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

std::string WriteWholeFile(const std::string& path, std::string_view content) {
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (folder.empty()) folder = ".";
  // For out/page.html this is out/.page.html.XXXXXX; mkstemp replaces the X's in place. Sharing
  // the folder keeps the rename within one file system.
  std::string temporary = (folder / ("." + std::filesystem::path(path).filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return Failure("cannot create a file beside it", errno);
  // A page is for everyone to read, as a file the user's editor writes would be.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  std::string failure;
  if (!WriteAll(fd, content)) failure = Failure("cannot write", errno);
  // Flushed before the rename, so that a crash cannot leave the new name on unwritten data.
  if (failure.empty() && ::fsync(fd) != 0) failure = Failure("cannot flush", errno);
  if (::close(fd) != 0 && failure.empty()) failure = Failure("cannot close", errno);
  if (failure.empty() && std::rename(temporary.c_str(), path.c_str()) != 0) failure = Failure("cannot rename", errno);
  if (!failure.empty()) ::unlink(temporary.c_str());
  return failure;
}
