// Whole runs on rule files that the tests make at run time, each in a directory of its own.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "control/startup.h"
#include "platform/headless/headless.h"
#include "reader/rule_files.h"

namespace hardening {

using reader_test::Load;
using reader_test::Loaded;
using reader_test::TempDir;
using reader_test::Trimmed;

// A whole run on the file "rules" of Dir, named on the command line.
inline RunResult RunRules(const TempDir& dir, const Script& keys, std::size_t heapLimit = 0) {
  return RunHeadless({.Args = {"rules"}, .WorkingDirectory = dir.Path, .HeapLimit = heapLimit}, keys,
                     ProgramMain);
}

// Loads the file "rules" of Dir as start-up does, without the rest of the run.
inline Loaded LoadRules(const TempDir& dir, const Script& keys = {}, std::size_t heapLimit = 0) {
  return Load({.Args = {"rules"}, .WorkingDirectory = dir.Path, .HeapLimit = heapLimit}, keys);
}

// The run ended by itself with Code and left the goodbye screen.
inline void ExpectOrderlyEnd(const RunResult& r, int code) {
  EXPECT_EQ(r.Failure, "");
  EXPECT_EQ(r.ExitCode, code);
  EXPECT_EQ(Trimmed(r.Final, 1), "Goodbye from Quimbrel");
  for (int y = 2; y <= 25; ++y) EXPECT_EQ(Trimmed(r.Final, y), "") << "row " << y;
}

// The parsing-error report as the loader leaves it: it starts on row 20, the row after
// the loader's message row.
inline std::string ReportRow(const Screen& s, int n) { return Trimmed(s, 19 + n); }

// The raw character bytes of columns X1 to X2 of row Y.
inline std::string Cells(const Screen& s, int x1, int x2, int y) {
  std::string bytes;
  for (int x = x1; x <= x2; ++x) bytes += static_cast<char>(s.Char(x, y));
  return bytes;
}

}  // namespace hardening
