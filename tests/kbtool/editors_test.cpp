// The editor files read check's findings as their problems: every finding, notes too,
// also of a file whose name holds blanks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

#include "tool_process.h"

namespace {

const std::string Source = QUIMBREL_SOURCE_DIR;

// The problem matcher's pattern, as package.json holds it (a JSON string).
std::string ProblemPattern() {
  const std::string json = FileText(Source + "/editors/vscode/package.json");
  const std::string key = "\"regexp\": \"";
  const std::size_t start = json.find(key) + key.size();
  std::string pattern;
  // The JSON escapes are undone on the way: a backslash is dropped and the character after it
  // taken as it is, so \\d in the file becomes \d, and \" becomes a quote that does not end the
  // loop. An escape such as \n would come out as a plain n, so the pattern has to do without
  // those.
  for (std::size_t i = start; json[i] != '"'; ++i) pattern += json[i] == '\\' ? json[++i] : json[i];
  return pattern;
}

TEST(Editors, TheProblemMatcherTakesEveryFindingAndNote) {
  const std::regex matcher(ProblemPattern());
  const std::string file = std::string(QUIMBREL_FIXTURES) + "/check/then-missing.rules";
  const ToolRun r = RunTool({"check", file});
  int findings = 0, notes = 0;
  std::size_t start = 0;
  for (std::size_t end; (end = r.Out.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = r.Out.substr(start, end - start);
    if (line.rfind(file + ":", 0) != 0) continue;
    std::smatch m;
    // The whole line has to match, not a part of it; group 1 is the file and group 4 the severity.
    ASSERT_TRUE(std::regex_match(line, m, matcher)) << line;
    EXPECT_EQ(m[1].str(), file);
    (m[4].str() == "note" ? notes : findings) += 1;
  }
  EXPECT_EQ(findings, 1);
  EXPECT_EQ(notes, 4);
}

TEST(Editors, VimMakeListsTheFindingsOfAFileWithBlanksInItsName) {
  if (access("/usr/bin/vim", X_OK) != 0) GTEST_SKIP() << "no vim";
  const std::string dir = TempPath("vim make");
  std::filesystem::create_directories(dir);
  std::filesystem::copy_file(std::string(QUIMBREL_FIXTURES) + "/check/missing-full-stop.rules",
                             dir + "/a b.rules", std::filesystem::copy_options::overwrite_existing);
  const std::string listed = dir + "/quickfix.txt";
  const std::string tool = std::filesystem::path(QUIMBREL_KB_BINARY).parent_path();
  // The tool's folder goes first in PATH so that make runs the binary under test, and -u NONE with
  // -i NONE keeps the user's own Vim settings out.
  const std::string command =
      "cd '" + dir + "' && PATH='" + tool +
      "':\"$PATH\" vim -N -u NONE -i NONE -es --cmd 'set rtp^=" + Source +
      "/editors/vim' --cmd 'filetype plugin on' -c 'edit a\\ b.rules' -c 'silent make' "
      "-c 'redir! > quickfix.txt' -c 'for e in getqflist() | echo bufname(e.bufnr) e.lnum e.col "
      "e.type | endfor' -c 'redir END' -c 'qa!' > /dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  // Under redir, echo starts its line with a line break instead of ending it with one, hence the
  // leading newline and none at the end.
  EXPECT_EQ(FileText(listed), "\na b.rules 5 54 w\na b.rules 5 47 n\na b.rules 5 4 n");
}

}  // namespace
