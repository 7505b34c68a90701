// Whole runs of the program on a rule file of the test's own, and readers of what the
// consultation window shows.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "control/startup.h"
#include "kb/records.h"
#include "platform/headless/headless.h"

// The fault finder of the solver's worked example: three rules, goal fault.
inline const char* const FaultRules =
    "if sound = silent & lights = dim then fault = battery.\n"
    "if sound = clicks then fault = starter.\n"
    "if sound = silent & lights = bright then fault = switch.\n"
    "goal (fault)\n";

// Writes Rules as rules.txt in a fresh directory and runs the program on it, from start-up
// to its exit.
inline RunResult RunRules(const std::string& rules, const Script& script,
                          HeadlessSetup setup = {}) {
  std::string pattern = (std::filesystem::temp_directory_path() / "quimbrel-XXXXXX").string();
  const std::string dir = mkdtemp(pattern.data());
  std::ofstream(dir + "/rules.txt", std::ios::binary) << rules;
  setup.Args = {"rules.txt"};
  setup.WorkingDirectory = dir;
  RunResult r = RunHeadless(setup, script, ProgramMain);
  std::filesystem::remove_all(dir);
  return r;
}

// Row Y of the consultation window (75 columns, rows from 1).
inline std::string WindowRow(const Screen& s, int y) { return s.Text(3, 77, y + 2); }

// Text padded with blanks to Width.
inline std::string Padded(std::string text, std::size_t width = 75) {
  text.resize(width, ' ');
  return text;
}

// Row Y of the pop-up's text window (66 columns, rows from 1).
inline std::string PopupRow(const Screen& s, int y) { return s.Text(8, 73, y + 7); }

// The screen rows (from 1) whose cells from column 3 to 63 are highlighted.
inline std::vector<int> BarRows(const Screen& s) {
  std::vector<int> rows;
  for (int y = 1; y <= 25; ++y) {
    bool lit = true;
    for (int x = 3; x <= 63; ++x) lit = lit && s.Attr(x, y) == 0x71;
    if (lit) rows.push_back(y);
  }
  return rows;
}

// Numbers of the fired rules, in firing order.
inline std::vector<int> FiredNumbers() {
  std::vector<int> numbers;
  FiredList.ForEach([&](ListNode* n) { numbers.push_back(static_cast<FiredRule*>(n)->Number); });
  return numbers;
}

// Picks the menu row of value K (Enter alone on row 1 would open the explanation).
inline Script Pick(int k) {
  Script s(static_cast<std::size_t>(k), keys::Down());
  s.push_back(keys::Enter());
  return s;
}

// No reasoning, no further consultation: the program ends.
inline Script Finish() { return {keys::Char('n'), keys::Char('n')}; }
