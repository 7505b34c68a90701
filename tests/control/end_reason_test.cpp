/*
 * Runs the program on rule files, or sets the state by hand, and checks the exit code together
 * with the text EndReason makes of it. EndReason is passed just the exit code and the heap limit;
 * the file name and the details come from shared state such as RuleFileName, which a run leaves
 * behind. So the call has to come before another run, and tests that set this state by hand put it
 * back.
 */
#include "control/end_reason.h"

#include <gtest/gtest.h>

#include <new>

#include <string>

#include "control/startup.h"
#include "reader/loader.h"
#include "reader/rule_files.h"

namespace {

using reader_test::TempDir;

struct EndCase {
  const char* Name;
  std::string Rules;  // written as rules.txt; the run names it on its command line
  Script Keys;
  int ExitCode;
  std::string Reason;
  std::size_t HeapLimit = 0;
};

TEST(EndReason, EachEndByTheRuleFileIsToldInTheFormCompilersUse) {
  // The parsing errors need a key to leave their message; the missing goal and the second
  // introduction do not. The line named first is where the unexpected token was met, and the
  // statement's first line is added when it differs. The character 1Bh is told as its code page
  // 437 glyph, a left arrow, in UTF-8.
  const EndCase cases[] = {
      {"parsing error after the line the rule began on", "goal (g)\nif a = b\nthen c d.\n", {keys::Enter()}, 1,
       "quimbrel: rules.txt:3: parsing error: = expected, not \".\" (the rule began at line 2)\n"},
      {"parsing error on the statement's own line", "goal (best drink)\n", {keys::Enter()}, 1,
       "quimbrel: rules.txt:1: parsing error: ) expected, not \"drink\"\n"},
      {"the file ends inside a rule", "goal (g)\nif a = b then c = d\n", {keys::Enter()}, 1,
       "quimbrel: rules.txt:2: parsing error: . expected, not \"\"\n"},
      {"the file ends inside a prompt", "goal (g)\nprompt (x\n) = what is x\n", {keys::Enter()}, 1,
       "quimbrel: rules.txt:3: parsing error: ? expected, not \"\" (the prompt statement began at line 2)\n"},
      {"the file ends inside an answers statement", "goal (g)\nanswers (x) = a &\n b\n", {keys::Enter()}, 1,
       "quimbrel: rules.txt:3: parsing error: . expected, not \"\" (the answers statement began at line 2)\n"},
      {"a control character in the token is shown as its glyph", "goal (a \x1b)\n", {keys::Enter()}, 1,
       "quimbrel: rules.txt:1: parsing error: ) expected, not \"\xE2\x86\x90\"\n"},
      {"no goal statement", "if a = b then c = d.\n", {}, 1, "quimbrel: rules.txt: no goal statement found\n"},
      {"a second introduction", "intro = hello.\ngoal (g)\n\nintro = again.\n", {}, 1,
       "quimbrel: rules.txt:4: introduction already defined\n"},
      {"the heap runs out while loading", "goal (g)\nif a = b then c = d.\n", {}, 203,
       "quimbrel: rules.txt: out of memory: the knowledge base needs more than 5980 bytes\n", 1820 + 4096 + 64},
      {"the break key at the parsing error tells nothing", "goal (best drink)\n", {keys::Break()}, 255, ""},
      {"a declined consultation tells nothing", "goal (g)\nif a = b then g = c.\n",
       {keys::Down(), keys::Enter(), keys::Char('n'), keys::Char('n')}, 0, ""},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    dir.Write("rules.txt", c.Rules);
    RunResult r = RunHeadless({.Args = {"rules.txt"}, .WorkingDirectory = dir.Path, .HeapLimit = c.HeapLimit},
                              c.Keys, ProgramMain);
    ASSERT_EQ(r.Failure, "");
    EXPECT_EQ(r.ExitCode, c.ExitCode);
    // The run and the reason get the same limit because the text quotes it: 1820 + 4096 + 64 =
    // 5980, told in bytes as it is no whole number of KiB.
    EXPECT_EQ(EndReason(r.ExitCode, c.HeapLimit), c.Reason);
  }
}

// The working directory itself has no x.rules; it is found through EXPERT$, and the reason gives
// that path, not the name typed.
TEST(EndReason, NamesTheFileByThePathThatOpenedIt) {
  TempDir dir;
  dir.Write("lib/x.rules", "if a = b then c = d.\n");
  RunResult r = RunHeadless({.Args = {"x.rules"}, .Env = {{"EXPERT$", dir.Path + "/lib/"}}, .WorkingDirectory = dir.Path},
                            {}, ProgramMain);
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_EQ(EndReason(r.ExitCode, 0), "quimbrel: " + dir.Path + "/lib/x.rules: no goal statement found\n");
}

// The exit code is 1, as after a parsing error, yet the reason is empty: the code alone doesn't
// decide the text.
TEST(EndReason, GivingUpAtTheFileNotFoundMessageTellsNothing) {
  TempDir dir;
  RunResult r = RunHeadless({.Args = {"missing.rules"}, .WorkingDirectory = dir.Path}, {keys::Esc()}, ProgramMain);
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_EQ(EndReason(r.ExitCode, 0), "");
}

TEST(EndReason, AFailedReadAndAnExhaustedHeapSayWhatHappened) {
  RuleFileName = "big.rules";
  EXPECT_EQ(EndReason(ReadFaultExitCode, 0), "quimbrel: big.rules: reading the file failed\n");
  EXPECT_EQ(EndReason(HeapExhaustedExitCode, std::size_t{256} << 20),
            "quimbrel: big.rules: out of memory: the knowledge base needs more than 256 MiB\n");
  EXPECT_EQ(EndReason(HeapExhaustedExitCode, 64 << 10),
            "quimbrel: big.rules: out of memory: the knowledge base needs more than 64 KiB\n");
  // Without a file name the limit isn't told either. Clearing it also keeps the name from tests
  // that run later.
  RuleFileName.clear();
  EXPECT_EQ(EndReason(HeapExhaustedExitCode, 64 << 10), "quimbrel: out of memory\n");
}

// The host's memory running out anywhere in the program ends it as the heap's exhaustion
// does, through the exit chain, and the reason says whose memory it was.
TEST(EndReason, TheHostRunningOutOfMemoryEndsAsTheHeapsExhaustion) {
  RunResult r = RunHeadless({}, {}, [] { throw std::bad_alloc(); });
  EXPECT_EQ(r.ExitCode, HeapExhaustedExitCode);
  EXPECT_TRUE(r.Failure.empty()) << r.Failure;
  RuleFileName = "big.rules";
  EXPECT_EQ(EndReason(r.ExitCode, 64 << 10), "quimbrel: big.rules: out of memory: the system has no more memory to give\n");
  RuleFileName.clear();
  // Takes back the note that the host refused memory, so that a later heap exhaustion isn't told
  // as the system's.
  NoteHostMemoryRefused(false);
}

}  // namespace
