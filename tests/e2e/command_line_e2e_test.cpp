// What a user of a Unix terminal program expects of quimbrel's command line: --help and
// --version without a terminal, long paths, and the reason for an end on standard error.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pty_terminal.h"

namespace {

namespace fs = std::filesystem;

// A directory of its own for one test, removed with everything in it.
struct ScratchDir {
  ScratchDir() {
    std::string pattern = (fs::temp_directory_path() / "quimbrel-e2e-XXXXXX").string();
    Path = mkdtemp(pattern.data());
  }
  ~ScratchDir() { fs::remove_all(Path); }
  // Writes Content at an absolute path of exactly Length characters under the directory.
  std::string WriteAtLength(std::size_t length, const std::string& content) const {
    std::string path = Path + "/";
    while (path.size() + 31 < length) path += std::string(30, 'd') + "/";
    path += std::string(length - path.size(), 'f');
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  std::string Write(const std::string& name, const std::string& content) const {
    std::ofstream(Path + "/" + name, std::ios::binary) << content;
    return Path + "/" + name;
  }
  std::string Path;
};

int ExitCode(const PtyTerminal& t) { return WIFEXITED(t.Status) ? WEXITSTATUS(t.Status) : -1; }

TEST(CommandLine, HelpAndVersionNeedNoTerminal) {
  const PlainRun version = RunWithoutTerminal({QUIMBREL_BINARY, "--version"}, {});
  ASSERT_TRUE(WIFEXITED(version.Status));
  EXPECT_EQ(WEXITSTATUS(version.Status), 0);
  EXPECT_EQ(version.Out, "quimbrel 1.7.1\n");
  EXPECT_EQ(version.Err, "");
  for (const char* option : {"--help", "-h"}) {
    const PlainRun help = RunWithoutTerminal({QUIMBREL_BINARY, option}, {});
    ASSERT_TRUE(WIFEXITED(help.Status)) << option;
    EXPECT_EQ(WEXITSTATUS(help.Status), 0) << option;
    EXPECT_EQ(help.Out.rfind("Usage: quimbrel [RULE-FILE]\n", 0), 0u) << option;
    EXPECT_NE(help.Out.find("EXPERT$"), std::string::npos) << option;
    EXPECT_EQ(help.Err, "") << option;
  }
}

TEST(CommandLine, HelpInATerminalLeavesItAsItWas) {
  Launch launch;
  launch.Args = {"--help"};
  PtyTerminal t(launch);
  ASSERT_TRUE(t.WaitForEnd());
  EXPECT_EQ(ExitCode(t), 0);
  EXPECT_EQ(t.Row(1), "Usage: quimbrel [RULE-FILE]");
  EXPECT_EQ(t.Row(2), "");
  EXPECT_EQ(t.ScrolledRows, 0);
  ExpectGivenBack(t);
}

TEST(CommandLine, ARuleFileOnAPathOf120CharactersOpens) {
  ScratchDir dir;
  const std::string path = dir.WriteAtLength(120, "goal (g)\nif sky = grey then g = take it.\n");
  Launch launch;
  launch.Args = {path};
  PtyTerminal t(launch);
  ASSERT_TRUE(t.WaitFor([&] { return t.Row(5).find("0 - explanation") != std::string::npos; })) << Dump(t);
  EXPECT_NE(t.Row(3).find("What is the value of sky?"), std::string::npos) << Dump(t);
  t.Type("\x1b[B\r");
  ASSERT_TRUE(t.WaitFor([&] { return t.Row(3).find("Result ==> g = take it") != std::string::npos; })) << Dump(t);
  t.Type("nn");
  ASSERT_TRUE(t.WaitForEnd());
  EXPECT_EQ(ExitCode(t), 0);
  EXPECT_EQ(t.Row(2), "");  // a good end tells nothing
}

struct EndCase {
  const char* Name;
  std::string Rules;
  std::string Keys;  // typed once the run waits, when it waits
  std::string Reason;  // "FILE" stands for the rule file's path
  int Code = 1;
  bool SmallHeap = false;
};

TEST(CommandLine, EachEndByTheRuleFileIsToldOnStandardErrorOnceTheTerminalIsBack) {
  std::string huge = "goal (g)\n";
  for (int i = 0; i < 5000; ++i) huge += "if a" + std::to_string(i) + " = yes then g = value " + std::to_string(i) + ".\n";
  const EndCase cases[] = {
      {"a parsing error", "goal (g)\nif a = b\nthen c d.\n", " ",
       "quimbrel: FILE:3: parsing error: = expected, not \".\" (the rule began at line 2)"},
      {"no goal statement", "if a = b then c = d.\n", "", "quimbrel: FILE: no goal statement found"},
      {"a second introduction", "intro = hello.\nintro = again.\ngoal (g)\n", "",
       "quimbrel: FILE:2: introduction already defined"},
      {"the heap exhausted", huge, "", "quimbrel: FILE: out of memory: the knowledge base needs more than 64 KiB",
       203, true},
  };
  ScratchDir dir;
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = dir.Write("rules", c.Rules);
    Launch launch;
    if (c.SmallHeap) {
      launch.Program = QUIMBREL_TESTONLY;
      launch.Args = {"small-heap", path};
    } else {
      launch.Args = {path};
    }
    PtyTerminal t(launch);
    if (!c.Keys.empty()) {
      ASSERT_TRUE(t.WaitFor([&] { return t.Row(22).find("Press any key") != std::string::npos; })) << Dump(t);
      t.Type(c.Keys);
    }
    ASSERT_TRUE(t.WaitForEnd());
    EXPECT_EQ(ExitCode(t), c.Code);
    std::string reason = c.Reason;
    reason.replace(reason.find("FILE"), 4, path);
    EXPECT_EQ(t.Row(1), "Goodbye from Quimbrel");
    EXPECT_EQ(t.Row(2) + t.Row(3), reason) << Dump(t);
    ExpectGivenBack(t);
  }
}

TEST(CommandLine, TheLoadingRowShowsAPathOf120CharactersWhole) {
  ScratchDir dir;
  const std::string path = dir.WriteAtLength(120, "goal (g)\nif a = b then c = d");
  Launch launch;
  launch.Args = {path};
  PtyTerminal t(launch);
  // The report begins a row below the name's second row.
  ASSERT_TRUE(t.WaitFor([&] { return t.Row(23).find("Press any key") != std::string::npos; })) << Dump(t);
  EXPECT_EQ(t.Row(18).substr(13) + t.Row(19), "Loading file " + path);
  EXPECT_EQ(t.Row(21), "Parsing error: . expected, not \"\"");
  t.Type(" ");
  ASSERT_TRUE(t.WaitForEnd());
  // The reason wraps over three rows: autowrap, off while the program runs, is back on.
  EXPECT_EQ(t.Row(2) + t.Row(3) + t.Row(4), "quimbrel: " + path + ":2: parsing error: . expected, not \"\"");
}

// A rule file in a folder named in Cyrillic, with a euro sign in its name: it opens from
// the command line, through EXPERT$ and from the dialog, whose echo shows the stand-in;
// the prompt's euro sign is its stand-in too, and the question is asked whole.
TEST(CommandLine, ARuleFileNamedInAnyCharactersOpensFromEachWay) {
  ScratchDir dir;
  const std::string folder = dir.Path + "/\u043F\u0440\u0430\u0432\u0438\u043B\u0430";  // правила
  fs::create_directory(folder);
  const std::string name = "price \u20AC.rules";
  const std::string path = folder + "/" + name;
  std::ofstream(path, std::ios::binary) << "goal (currency)\nprompt (price) = Is the price in \u20AC or in dollars?\n"
                                           "if price = euro then currency = euro.\n"
                                           "if price = dollars then currency = dollar.\n";
  struct Way {
    const char* Name;
    std::vector<std::string> Args;
    std::string Prefix;  // EXPERT$
    std::string Typed;   // at the dialog
  };
  const Way ways[] = {
      {"the command line", {path}, "", ""},
      {"EXPERT$", {name}, folder + "/", ""},
      {"the dialog", {}, folder + "/", name + "\r"},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.Name);
    Launch launch;
    launch.Args = way.Args;
    if (!way.Prefix.empty()) launch.Env.push_back("EXPERT$=" + way.Prefix);
    PtyTerminal t(launch);
    if (!way.Typed.empty()) {
      ASSERT_TRUE(t.WaitFor([&] { return t.Row(18).find("rule file?") != std::string::npos; })) << Dump(t);
      t.Type(way.Typed);
    }
    ASSERT_TRUE(t.WaitFor([&] { return t.Row(3).find("Is the price in \u25A0 or in dollars?") != std::string::npos; }))
        << Dump(t);
    // The name as the echo and the loading line showed it, however briefly.
    EXPECT_NE(t.Output.find("\u25A0.rules"), std::string::npos);
    t.Type("\x03");
    ASSERT_TRUE(t.WaitForEnd());
    EXPECT_EQ(ExitCode(t), 255);
  }
}

}  // namespace
