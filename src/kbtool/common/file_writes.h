// The user's files as the tool writes them: whole or not at all. The new text goes to a
// temporary file in the same folder, is flushed to the disk and renamed over the old file,
// so that a kill or a full disk leaves the old file or the new one, never a part of one
// (a kill may leave the temporary file: the next run that writes the file removes it).
// While a LockedFile lives, no other run of the tool writes that file: they wait for it
// (an advisory lock, flock), so that a read, its update and its write are one step.
#pragma once

#include <string>
#include <string_view>

class LockedFile {
 public:
  // Locks the file Path names (through its symbolic links) and reads it; a missing file
  // reads as empty and is created by Replace. Waits, saying so on standard error, while
  // another run holds it.
  explicit LockedFile(const std::string& path);
  ~LockedFile();
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;

  // Why the file cannot be read or replaced safely (a pipe, a device, ...); empty when it can.
  const std::string& Error() const { return Problem; }
  bool Exists() const { return Fd >= 0; }
  const std::string& Bytes() const { return Contents; }

  // Replaces the file by Bytes, keeping its mode and, where allowed, its owner. Empty when
  // done; otherwise why, and the file is as it was.
  std::string Replace(std::string_view bytes);

 private:
  std::string Target;  // the file itself, symbolic links followed
  int Fd = -1;         // open on it, holding the lock
  int FolderFd = -1;   // while the file does not exist: its folder, locked for the creation
  std::string Contents, Problem;
};

// A file that no update reads: written whole, under the lock. Empty when done; otherwise
// why, and the file is as it was.
std::string WriteWholeFile(const std::string& path, std::string_view content);
