// What both fuzz targets share: a rule file written where the program finds it, and the
// outcomes a run may have.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/headless/headless.h"

// A folder of the fuzzing process's own, removed when it ends; one that a process ended by
// a finding left goes with the next fuzzing process.
inline const std::string& FuzzDirectory() {
  struct Folder {
    std::string Path;
    Folder() {
      std::error_code ignored;
      for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::temp_directory_path(), ignored)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("quimbrel-fuzz-", 0) != 0) continue;
        const std::string pid = name.substr(14);
        if (!pid.empty() && pid.find_first_not_of("0123456789") == std::string::npos && pid.size() < 10 &&
            ::kill(static_cast<pid_t>(std::stol(pid)), 0) != 0 && errno == ESRCH)
          std::filesystem::remove_all(entry.path(), ignored);
      }
      Path = (std::filesystem::temp_directory_path() / ("quimbrel-fuzz-" + std::to_string(::getpid()))).string();
      std::filesystem::create_directories(Path);
    }
    ~Folder() {
      std::error_code ignored;
      std::filesystem::remove_all(Path, ignored);
    }
  };
  static const Folder folder;
  return folder.Path;
}

inline void WriteRuleFile(const std::uint8_t* data, std::size_t size) {
  std::ofstream(FuzzDirectory() + "/rules", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

inline HeadlessSetup FuzzSetup() {
  // A small heap, so that files that fill it reach the orderly end of exhaustion quickly.
  return {.Args = {"rules"}, .WorkingDirectory = FuzzDirectory(), .HeapLimit = 4u << 20};
}

// Every run must end in one of the system's exit codes, through its own paths.
inline void CheckOutcome(const RunResult& r) {
  bool known = r.ExitCode == 0 || r.ExitCode == 1 || r.ExitCode == 203 || r.ExitCode == 255;
  if (!r.Failure.empty() || !known) {
    std::fprintf(stderr, "run ended badly: exit code %d, %s\n", r.ExitCode, r.Failure.c_str());
    std::abort();
  }
}
