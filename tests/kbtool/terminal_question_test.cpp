// A question without an answer, asked on the command line when standard input is a
// terminal (a pseudo-terminal here): the menu, the explanation, the terminal's own line
// editing, and the terminal's modes, which the tool never changes.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <cstdio>
#include <string>
#include <vector>

namespace {

class ToolOnTerminal {
 public:
  explicit ToolOnTerminal(std::vector<std::string> arguments) {
    Pid = forkpty(&Master, nullptr, nullptr, nullptr);
    if (Pid == 0) {
      std::vector<char*> argv;
      std::string program = QUIMBREL_KB_BINARY;
      argv.push_back(program.data());
      for (std::string& a : arguments) argv.push_back(a.data());
      argv.push_back(nullptr);
      if (chdir(QUIMBREL_SOURCE_DIR) == 0) execv(argv[0], argv.data());
      _exit(127);
    }
  }
  ~ToolOnTerminal() {
    if (Master >= 0) close(Master);
    if (Pid > 0 && !Ended) waitpid(Pid, nullptr, 0);
  }

  // Reads until Text has appeared once more than before (10 s at most).
  bool WaitFor(const std::string& text) {
    const std::size_t wanted = Count(text) + 1;
    while (Count(text) < wanted)
      if (!ReadSome()) return false;
    return true;
  }
  // The pseudo-terminal's modes.
  tcflag_t LocalModes() const {
    termios modes{};
    tcgetattr(Master, &modes);
    return modes.c_lflag;
  }
  void Type(const std::string& keys) {
    ASSERT_EQ(write(Master, keys.data(), keys.size()), ssize_t(keys.size()));
  }
  // Reads what it still writes, then gives its exit code, or 128 and the signal that ended
  // it; one that has not ended 10 s after its last output is killed (and gives 128 + 9).
  void Signal(int signal) { kill(Pid, signal); }
  int End() {
    while (ReadSome()) {
    }
    int status = 0;
    for (int waited = 0; waitpid(Pid, &status, WNOHANG) == 0; ++waited) {
      if (waited == 100) kill(Pid, SIGKILL);
      usleep(100000);
    }
    Ended = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  std::string Output;

 private:
  std::size_t Count(const std::string& text) const {
    std::size_t n = 0;
    for (std::size_t at = Output.find(text); at != std::string::npos;
         at = Output.find(text, at + 1))
      ++n;
    return n;
  }
  bool ReadSome() {
    pollfd p{Master, POLLIN, 0};
    if (poll(&p, 1, 10000) <= 0) return false;
    char buffer[4096];
    const ssize_t n = read(Master, buffer, sizeof buffer);
    if (n <= 0) return false;
    Output.append(buffer, static_cast<std::size_t>(n));
    return true;
  }
  int Master = -1;
  pid_t Pid = -1;
  bool Ended = false;
};

TEST(TerminalQuestion, AsksWithTheMenuExplainsAndTakesALineTheTerminalEdited) {
  ToolOnTerminal tool({"run", "examples/umbrella.rules"});
  ASSERT_TRUE(tool.WaitFor("> "));
  EXPECT_NE(
      tool.Output.find(
          "What does the sky look like?\r\n  0 - explanation\r\n  1 - grey\r\n  2 - clear\r\n"),
      std::string::npos)
      << tool.Output;
  tool.Type("0\r");
  EXPECT_TRUE(tool.WaitFor(
      "asked in order to solve rule 1, line 10:\r\n  If sky = grey & \r\n  forecast = rain\r\n"
      "  Then umbrella = take it.\r\n"))
      << tool.Output;
  // "gr", Ctrl-U, "cx", Backspace, "lear": "clear", by the terminal's own editing.
  tool.Type("gr\x15" "cx\x7f" "lear\r");
  EXPECT_EQ(tool.End(), 0);
  EXPECT_NE(tool.Output.find("  sky = clear\r\nResult ==> umbrella = leave it at home\r\n"),
            std::string::npos)
      << tool.Output;
}

TEST(TerminalQuestion, ANumberOutsideTheMenuIsAskedAgainAndEndOfInputStops) {
  ToolOnTerminal tool({"run", "examples/umbrella.rules", "--answer", "sky = grey"});
  ASSERT_TRUE(tool.WaitFor("> "));
  tool.Type("7\r");
  EXPECT_TRUE(tool.WaitFor("give a number from 0 to 2, or one of the values\r\n")) << tool.Output;
  tool.Type("\x04");  // Ctrl-D on an empty line
  EXPECT_EQ(tool.End(), 3);
  EXPECT_NE(tool.Output.find(
                "no answer for forecast (asked by rule 1, line 10); its values are: rain, dry"),
            std::string::npos)
      << tool.Output;
}

TEST(TerminalQuestion, AValueWithALetterBeyondAscii) {
  const std::string rules = testing::TempDir() + std::to_string(getpid()) + "-cafe.rules";
  std::FILE* f = std::fopen(rules.c_str(), "wb");
  std::fputs(
      "goal (drink)\nif place = café then drink = coffee.\nif place = bar then drink = beer.\n", f);
  std::fclose(f);
  ToolOnTerminal tool({"run", rules});
  ASSERT_TRUE(tool.WaitFor("> "));
  tool.Type("cafe\x7f\xc3\xa9\r");  // "cafe", Backspace, "é": "café"
  EXPECT_EQ(tool.End(), 0);
  EXPECT_NE(tool.Output.find("  place = café\r\nResult ==> drink = coffee\r\n"), std::string::npos)
      << tool.Output;
}

// Typed one key at a time: a lone Esc took the next key with it and put byte FFh in the line.
TEST(TerminalQuestion, ALoneEscIsPassedOverAndACursorKeyAsksAgain) {
  ToolOnTerminal tool({"run", "examples/umbrella.rules", "--answer", "forecast = rain"});
  ASSERT_TRUE(tool.WaitFor("> "));
  tool.Type("\x1b[D\r");
  // The whole prompt first: an Esc typed before it would be echoed ahead of it.
  ASSERT_TRUE(tool.WaitFor("type the answer again\r\n> ")) << tool.Output;
  for (const char* key : {"\x1b", "1", "\r"}) {
    tool.Type(key);
    usleep(100000);
  }
  EXPECT_EQ(tool.End(), 0);
  EXPECT_EQ(tool.Output.find('\xff'), std::string::npos) << tool.Output;
  // The terminal echoes the Esc as ^[ and the tool takes the 1.
  EXPECT_NE(tool.Output.find("> ^[1\r\n"), std::string::npos) << tool.Output;
  EXPECT_NE(tool.Output.find("  sky = grey\r\n"), std::string::npos) << tool.Output;
  EXPECT_NE(tool.Output.find("Result ==> umbrella = take it\r\n"), std::string::npos) << tool.Output;
}

TEST(TerminalQuestion, APastedLineOfTwentyThousandBytesIsAnsweredAtOnce) {
  ToolOnTerminal tool({"run", "examples/umbrella.rules", "--answer", "forecast = rain"});
  ASSERT_TRUE(tool.WaitFor("> "));
  tool.Type(std::string(20000, 'g') + "\r");
  EXPECT_TRUE(tool.WaitFor("give a number from 0 to 2, or one of the values\r\n")) << tool.Output.size();
  tool.Type("grey\r");
  EXPECT_EQ(tool.End(), 0);
}

TEST(TerminalQuestion, TheTerminalKeepsItsModesThroughEverySignalAndAStop) {
  const int ending[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE};
  for (int signal : ending) {
    SCOPED_TRACE(strsignal(signal));
    ToolOnTerminal tool({"run", "examples/umbrella.rules"});
    const tcflag_t before = tool.LocalModes();
    ASSERT_TRUE(before & ECHO);
    ASSERT_TRUE(tool.WaitFor("> "));
    EXPECT_EQ(tool.LocalModes(), before);
    tool.Type("gr");
    tool.Signal(signal);
    EXPECT_EQ(tool.End(), 128 + signal);
    EXPECT_EQ(tool.LocalModes(), before);
  }
  ToolOnTerminal tool({"run", "examples/umbrella.rules", "--answer", "forecast = rain"});
  ASSERT_TRUE(tool.WaitFor("> "));
  tool.Signal(SIGSTOP);
  usleep(100000);
  tool.Signal(SIGCONT);
  tool.Type("1\r");
  EXPECT_EQ(tool.End(), 0);
  // Echoed once, by the terminal.
  EXPECT_NE(tool.Output.find("> 1\r\nWhat does the sky look like?\r\n  sky = grey"),
            std::string::npos)
      << tool.Output;
}

}  // namespace
