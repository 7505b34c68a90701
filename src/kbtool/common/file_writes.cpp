#include "kbtool/common/file_writes.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "kbtool/common/file_reads.h"

namespace {

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The file that Path's symbolic links lead to, which may not exist yet.
std::string FollowLinks(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::string link(static_cast<std::size_t>(st.st_size) + 256, '\0');
    const ssize_t n = readlink(path.c_str(), link.data(), link.size());
    if (n < 0) return path;
    link.resize(static_cast<std::size_t>(n));
    path = link.front() == '/' ? link : FolderOf(path) + "/" + link;
  }
  return path;
}

// Waits for the lock on Fd, saying once why the run waits.
bool Lock(int fd, const std::string& path) {
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
  if (errno != EWOULDBLOCK) return false;
  std::fprintf(stderr, "quimbrel-kb: waiting while another run writes %s\n", path.c_str());
  while (flock(fd, LOCK_EX) != 0)
    if (errno != EINTR) return false;
  return true;
}

bool SameFile(int fd, const std::string& path) {
  struct stat open {}, named {};
  return fstat(fd, &open) == 0 && stat(path.c_str(), &named) == 0 &&
         open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

std::string Reason(const std::string& doing, const std::string& path) {
  return "cannot " + doing + " " + path + ": " + std::strerror(errno);
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::string BaseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// A new file beside Target, readable as the umask allows (as a file the user created).
int CreateTemporary(const std::string& target, std::string& name) {
  std::random_device seed;
  std::mt19937 random(seed());
  for (int tries = 0; tries < 100; ++tries) {
    name = FolderOf(target) + "/." + BaseName(target) + "." + std::to_string(random() % 1000000) + ".tmp";
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// The temporary files that runs killed while they wrote Target left beside it. Called under
// Target's lock, which any run that writes one holds; each is locked before it goes, too.
void RemoveLeftTemporaries(const std::string& target) {
  const std::string prefix = "." + BaseName(target) + ".";
  DIR* folder = opendir(FolderOf(target).c_str());
  if (!folder) return;
  while (const dirent* entry = readdir(folder)) {
    const std::string name = entry->d_name;
    if (name.size() <= prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - 4, 4, ".tmp") != 0 ||
        name.find_first_not_of("0123456789", prefix.size()) != name.size() - 4)
      continue;
    const std::string path = FolderOf(target) + "/" + name;
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) unlink(path.c_str());
    close(fd);
  }
  closedir(folder);
}

}  // namespace

LockedFile::LockedFile(const std::string& path) : Target(FollowLinks(path)) {
  for (;;) {
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) {
      if (Problem = NotRegularReason(st.st_mode); !Problem.empty()) {
        Problem = path + ": " + Problem + ": it cannot be replaced safely";
        return;
      }
    } else if (errno != ENOENT) {
      Problem = Reason("open", path);
      return;
    }
    Fd = open(Target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (Fd < 0 && errno != ENOENT) {
      Problem = Reason("open", path);
      return;
    }
    if (Fd < 0) {
      // A file to create: its folder is locked meanwhile, so that two runs cannot both create it.
      if (FolderFd < 0) FolderFd = open(FolderOf(Target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (FolderFd < 0 || !Lock(FolderFd, path)) {
        Problem = Reason(FolderFd < 0 ? "create" : "lock the folder of", path);
        return;
      }
      if (access(Target.c_str(), F_OK) != 0) return;
      close(FolderFd);  // another run created it meanwhile: lock the file instead
      FolderFd = -1;
      continue;
    }
    if (!Lock(Fd, path)) {
      Problem = Reason("lock", path);
      return;
    }
    // A run that held the lock may have renamed a new file over the one locked here.
    if (SameFile(Fd, Target)) break;
    close(Fd);
    Fd = -1;
  }
  RemoveLeftTemporaries(Target);
  FileBytes read = ReadOpenFile(Fd);
  if (!read.Error.empty()) Problem = path + ": " + read.Error;
  Contents = std::move(read.Bytes);
}

LockedFile::~LockedFile() {
  if (Fd >= 0) close(Fd);
  if (FolderFd >= 0) close(FolderFd);
}

std::string LockedFile::Replace(std::string_view bytes) {
  if (!Problem.empty()) return Problem;
  std::string temporary;
  const int fd = CreateTemporary(Target, temporary);
  if (fd < 0) return Reason("create a file beside", Target);
  // Locked before it takes the file's name, so that the next run waits for this one's end.
  flock(fd, LOCK_EX);
  struct stat old {};
  if (Fd >= 0 && fstat(Fd, &old) == 0) {
    fchmod(fd, old.st_mode & 07777);
    if (fchown(fd, old.st_uid, old.st_gid) != 0 && fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
      // Not allowed to give it away: it stays the writer's own.
    }
  }
  const bool written = WriteAll(fd, bytes) && fsync(fd) == 0;
  std::string failure = written ? "" : Reason("write", Target);
  if (written && rename(temporary.c_str(), Target.c_str()) != 0) failure = Reason("replace", Target);
  if (!failure.empty()) {
    unlink(temporary.c_str());
    close(fd);
    return failure;
  }
  if (const int folder = open(FolderOf(Target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); folder >= 0) {
    fsync(folder);  // the rename itself reaches the disk
    close(folder);
  }
  if (Fd >= 0) close(Fd);
  Fd = fd;
  Contents.assign(bytes);
  return "";
}

std::string WriteWholeFile(const std::string& path, std::string_view content) {
  LockedFile file(path);
  if (!file.Error().empty()) return file.Error();
  return file.Replace(content);
}
