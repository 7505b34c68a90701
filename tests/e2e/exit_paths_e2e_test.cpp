// Every way the real program can end, in a terminal: the terminal's modes come back as
// they were and the cursor is visible, whatever the exit code or signal.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include "pty_terminal.h"

namespace {

const std::string Umbrella = QUIMBREL_SOURCE_DIR "/examples/umbrella.rules";

bool AtFirstQuestion(const PtyTerminal& t) {
  return t.Row(5).find("0 - explanation") != std::string::npos;
}
bool AtNotFound(const PtyTerminal& t) {
  return t.Row(19).find("I can't find the file") != std::string::npos;
}
bool AtWelcome(const PtyTerminal& t) {
  return !t.CursorVisible && t.Row(25).find("Quimbrel") != std::string::npos;
}
bool Started(const PtyTerminal&) { return true; }

// A rule file whose knowledge base needs far more than 64 KiB.
std::string HugeRuleFile() {
  static const std::string path = [] {
    auto p = std::filesystem::temp_directory_path() /
             ("quimbrel-huge-" + std::to_string(::getpid()) + ".rules");
    std::ofstream out(p);
    out << "goal (g)\n";
    for (int i = 0; i < 5000; ++i) out << "if a" << i << " = yes then g = value " << i << ".\n";
    return p.string();
  }();
  return path;
}

struct Way {
  const char* Name;
  Launch Run;
  bool (*Ready)(const PtyTerminal&);  // the program waits at its first screen
  std::string Keys;                   // typed once the program waits at its first screen
  int Signal;                         // sent instead of keys
  int Code;                           // exit code, or the signal that ends the program
  bool Goodbye;                       // the goodbye screen stays
};

TEST(ExitPaths, EveryWayOutGivesTheTerminalBack) {
  const std::string testOnly = QUIMBREL_TESTONLY;
  const Way ways[] = {
      {"declined another consultation",
       {.Args = {Umbrella}},
       AtFirstQuestion,
       "\x1b[B\r\x1b[B\rnn",
       0,
       0,
       true},
      {"Esc at the file-not-found message",
       {.Args = {"/nonexistent/rules"}},
       AtNotFound,
       "\x1b",
       0,
       1,
       true},
      {"break key", {.Args = {Umbrella}}, AtFirstQuestion, "\x03", 0, 255, true},
      {"heap exhausted by a huge rule file",
       {.Program = testOnly, .Args = {"small-heap", HugeRuleFile()}},
       Started,
       "",
       0,
       203,
       true},
      {"SIGTERM", {.Args = {Umbrella}}, AtFirstQuestion, "", SIGTERM, SIGTERM, false},
      {"SIGHUP", {.Args = {Umbrella}}, AtFirstQuestion, "", SIGHUP, SIGHUP, false},
      {"SIGQUIT", {.Args = {Umbrella}}, AtFirstQuestion, "", SIGQUIT, SIGQUIT, false},
      {"a crash", {.Program = testOnly, .Args = {"abort"}}, AtWelcome, "x", 0, SIGABRT, false},
  };
  for (const Way& w : ways) {
    PtyTerminal t(w.Run);
    ASSERT_TRUE(t.WaitFor([&] { return w.Ready(t); })) << w.Name << "\n" << Dump(t);
    if (w.Signal) {
      t.Signal(w.Signal);
    } else {
      t.Type(w.Keys);
    }
    ASSERT_TRUE(t.WaitForEnd()) << w.Name;
    if (w.Ready == AtWelcome) {
      // Under the sanitizers their report ends the run with a code of their own.
      EXPECT_TRUE(WIFSIGNALED(t.Status) ? WTERMSIG(t.Status) == SIGABRT
                                        : WEXITSTATUS(t.Status) != 0)
          << w.Name;
    } else if (w.Signal) {
      ASSERT_TRUE(WIFSIGNALED(t.Status)) << w.Name;
      EXPECT_EQ(WTERMSIG(t.Status), w.Signal) << w.Name;
    } else {
      ASSERT_TRUE(WIFEXITED(t.Status)) << w.Name;
      EXPECT_EQ(WEXITSTATUS(t.Status), w.Code) << w.Name;
    }
    if (w.Goodbye) {
      EXPECT_EQ(t.Row(1), "Goodbye from Quimbrel") << w.Name;
    }
    EXPECT_TRUE(t.CursorVisible) << w.Name;
    ExpectGivenBack(t);
  }
}

TEST(ExitPaths, EverySignalThatWouldEndTheProgramGivesTheTerminalBackFirst) {
  struct Ending {
    const char* Name;
    int Signal;
  };
  const Ending endings[] = {
      {"SIGUSR1", SIGUSR1},     {"SIGUSR2", SIGUSR2}, {"SIGALRM", SIGALRM}, {"SIGVTALRM", SIGVTALRM},
      {"SIGPROF", SIGPROF},     {"SIGXCPU", SIGXCPU}, {"SIGPWR", SIGPWR},   {"SIGSYS", SIGSYS},
      {"SIGTRAP", SIGTRAP},     {"SIGPIPE", SIGPIPE}, {"SIGXFSZ", SIGXFSZ}, {"SIGIO", SIGIO},
      {"SIGRTMIN", SIGRTMIN},   {"SIGRTMAX", SIGRTMAX},
  };
  for (const Ending& e : endings) {
    PtyTerminal t({.Args = {Umbrella}});
    ASSERT_TRUE(t.WaitFor([&] { return AtFirstQuestion(t) && !t.CursorVisible; })) << e.Name << "\n" << Dump(t);
    t.Signal(e.Signal);
    ASSERT_TRUE(t.WaitForEnd()) << e.Name;
    ASSERT_TRUE(WIFSIGNALED(t.Status)) << e.Name << " status " << t.Status;
    EXPECT_EQ(WTERMSIG(t.Status), e.Signal) << e.Name;
    // The last screen stays, one row up for the shell's new line.
    EXPECT_NE(t.Row(4).find("0 - explanation"), std::string::npos) << e.Name << "\n" << Dump(t);
    EXPECT_TRUE(t.CursorVisible) << e.Name;
    ExpectGivenBack(t);
  }
}

}  // namespace
