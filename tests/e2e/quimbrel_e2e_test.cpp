// The quimbrel program itself in a terminal: its screens as the headless back end shows
// them, cell for cell and colour for colour.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "control/startup.h"
#include "headless_screen.h"

namespace {

const std::string FileQuestion = "What is the name of the rule file? ";

bool Asks(const PtyTerminal& t) { return t.Row(18).find("What is the name of the rule file?") != std::string::npos; }

// Rows 1 to 24 and the fixed part of row 25 (between the date and the clock) as the
// headless run shows them; every cell in its colours.
void ExpectScreen(const PtyTerminal& t, const Screen& s) {
  for (int y = 1; y <= 24; ++y) EXPECT_EQ(t.Row(y), Trimmed(s.Row(y))) << "row " << y;
  EXPECT_EQ(t.Row(25).substr(9, 60), s.Text(10, 69, 25));
  EXPECT_TRUE(std::regex_match(t.Row(25).substr(69, 8), std::regex("[0-2][0-9]:[0-5][0-9]:[0-5][0-9]"))) << t.Row(25);
  for (int y = 1; y <= 25; ++y)
    for (int x = 1; x <= 80; ++x) ASSERT_EQ(Look(t.Cell(x, y)), AnsiLook(s.Attr(x, y))) << x << "," << y;
}

const std::string Umbrella = QUIMBREL_SOURCE_DIR "/examples/umbrella.rules";

TEST(QuimbrelEndToEnd, AConsultationByTerminalKeys) {
  struct Step {
    const char* Name;
    std::string Bytes;  // as a terminal sends the keys
    Script Keys;        // the same keys on the headless back end
  };
  const Step steps[] = {
      {"the first question", "", {}},
      {"bar down", "\x1b[B", {keys::Down()}},
      {"bar up, application mode; explanation", "\x1bOA\r", {keys::Up(), keys::Enter()}},
      {"any key: the question again", "x", {keys::Char('x')}},
      {"grey, then rain: the result", "\x1b[B\r\x1b[B\r", {keys::Down(), keys::Enter(), keys::Down(), keys::Enter()}},
      {"the reasoning", "y", {keys::Char('y')}},
      {"another consultation?", " ", {keys::Char(' ')}},
  };
  HeadlessSetup setup;
  setup.Args = {Umbrella};
  Launch launch;
  launch.Args = {Umbrella};
  PtyTerminal t(launch);
  Script typed;
  for (const Step& step : steps) {
    t.Type(step.Bytes);
    typed = typed + step.Keys;
    RunResult headless = RunHeadless(setup, typed, ProgramMain);
    ASSERT_TRUE(t.WaitFor([&] { return Matches(t, headless.Final); })) << step.Name << "\n" << Dump(t);
  }
  t.Type("n");
  ASSERT_TRUE(t.WaitForEnd());
  ASSERT_TRUE(WIFEXITED(t.Status));
  EXPECT_EQ(WEXITSTATUS(t.Status), 0);
  EXPECT_EQ(t.Row(1), "Goodbye from Quimbrel");
  EXPECT_EQ(t.Row(2), "");
  EXPECT_EQ(t.ScrolledRows, 0);
  ExpectGivenBack(t);
}

TEST(QuimbrelEndToEnd, WithoutColoursTheBarAndThePopupStayVisible) {
  Launch launch;
  launch.Args = {Umbrella};
  launch.Env.push_back("NO_COLOR=1");
  PtyTerminal t(launch);
  ASSERT_TRUE(t.WaitFor([&] { return t.Row(5).find("0 - explanation") != std::string::npos; }));
  t.Type("\x1b[B");
  ASSERT_TRUE(t.WaitFor([&] { return t.Cell(3, 6).attrs.reverse; })) << "bar on row 6";
  for (int x = 3; x <= 63; ++x) {
    EXPECT_TRUE(t.Cell(x, 6).attrs.reverse) << x;   // the bar
    EXPECT_FALSE(t.Cell(x, 5).attrs.reverse) << x;  // the row it left
  }
  EXPECT_FALSE(t.Cell(2, 6).attrs.reverse);
  EXPECT_TRUE(t.Cell(1, 1).attrs.bold);  // the frame in white
  t.Type("\x1b[A\r");
  ASSERT_TRUE(t.WaitFor([&] { return t.Row(8).find("I am asking you this question") != std::string::npos; })) << Dump(t);
  for (int x = 6; x <= 75; ++x) EXPECT_TRUE(t.Cell(x, 12).attrs.reverse) << x;  // the pop-up
  EXPECT_FALSE(t.Cell(5, 12).attrs.reverse);
}

TEST(QuimbrelEndToEnd, WelcomeScreenAndFileQuestionAppearExactly) {
  RunResult headless = RunHeadless(HeadlessSetup{}, {}, ProgramMain);  // stops at the question
  PtyTerminal t(Launch{});
  ASSERT_TRUE(t.WaitFor([&] { return Asks(t); })) << Dump(t);
  ExpectScreen(t, headless.Final);
  EXPECT_TRUE(t.CursorVisible);
  EXPECT_EQ(t.Cursor().row, headless.Final.CursorRow - 1);
  EXPECT_EQ(t.Cursor().col, headless.Final.CursorColumn - 1);
  EXPECT_EQ(t.ScrolledRows, 0);
}

TEST(QuimbrelEndToEnd, TheClockRunsOnTheStatusLine) {
  PtyTerminal t(Launch{});
  ASSERT_TRUE(t.WaitFor([&] { return Asks(t); }));
  std::string first = t.Row(25);
  ASSERT_TRUE(t.WaitFor([&] { return t.Row(25) != first; }, std::chrono::milliseconds(3000)));
  EXPECT_EQ(t.Row(25).substr(0, 69), first.substr(0, 69));  // only the clock changed
}

TEST(QuimbrelEndToEnd, FileDialogByKeysThenEscEndsWithCode1AndGoodbye) {
  PtyTerminal t(Launch{});
  ASSERT_TRUE(t.WaitFor([&] { return Asks(t); }));
  t.Type("nosuchx\x7f.rules");
  ASSERT_TRUE(t.WaitFor([&] { return t.Row(18).find("nosuch.rules") != std::string::npos; })) << t.Row(18);
  t.Type("\r");
  RunResult headless = RunHeadless(HeadlessSetup{}, keys::Type("nosuch.rules") + Script{keys::Enter()}, ProgramMain);
  // A frame may show the message's first row before its second.
  ASSERT_TRUE(t.WaitFor([&] { return Matches(t, headless.Final); })) << Dump(t);
  ExpectScreen(t, headless.Final);
  t.Type("\x1b");  // a lone Esc: known only by the timeout
  ASSERT_TRUE(t.WaitForEnd());
  ASSERT_TRUE(WIFEXITED(t.Status));
  EXPECT_EQ(WEXITSTATUS(t.Status), 1);
  EXPECT_EQ(t.Row(1), "Goodbye from Quimbrel");
  for (int y = 2; y <= 25; ++y) EXPECT_EQ(t.Row(y), "") << y;
  EXPECT_EQ(Look(t.Cell(1, 1)), "default on default");
  EXPECT_EQ(t.Cursor().row, 1);  // the shell goes on below the goodbye
  EXPECT_EQ(t.Cursor().col, 0);
  ExpectGivenBack(t);
}

TEST(QuimbrelEndToEnd, BreakKeyEndsWith255AndGoodbye) {
  PtyTerminal t(Launch{});
  ASSERT_TRUE(t.WaitFor([&] { return Asks(t); }));
  t.Type("abc\x03");
  ASSERT_TRUE(t.WaitForEnd());
  ASSERT_TRUE(WIFEXITED(t.Status));
  EXPECT_EQ(WEXITSTATUS(t.Status), 255);
  EXPECT_EQ(t.Row(1), "Goodbye from Quimbrel");
  EXPECT_EQ(t.Row(2), "");
  ExpectGivenBack(t);
}

}  // namespace

TEST(QuimbrelEndToEnd, KeysTypedIntoATooSmallWindowWaitUntilItIsLargeAgain) {
  Launch launch;
  launch.Args = {Umbrella};
  PtyTerminal t(launch);
  ASSERT_TRUE(t.WaitFor([&] { return t.Row(5).find("0 - explanation") != std::string::npos; }));
  t.Resize(60, 20);
  ASSERT_TRUE(t.WaitFor([&] { return t.Row(10).find("Please make the window") != std::string::npos; })) << Dump(t);
  t.Type("\x1b[B\r\x1b[B\rnn");  // grey, rain, no reasoning, no other consultation
  // Answered blind, these keys would end the program.
  EXPECT_FALSE(t.WaitFor([&] { return t.Status != -1; }, std::chrono::milliseconds(1500)));
  t.Resize(80, 25);
  ASSERT_TRUE(t.WaitForEnd());
  ASSERT_TRUE(WIFEXITED(t.Status));
  EXPECT_EQ(WEXITSTATUS(t.Status), 0);
  EXPECT_EQ(t.Row(1), "Goodbye from Quimbrel");
}

// A rule file of 200 MB, for the life of the test: comments only, so loading it ends,
// after a long while, with no goal statement (exit code 1). Its first line is code page
// 437, not UTF-8, so that its lines are read at once.
struct HugeCommentFile {
  std::filesystem::path Path =
      std::filesystem::temp_directory_path() / ("quimbrel-200mb-" + std::to_string(::getpid()) + ".rules");
  HugeCommentFile() {
    std::ofstream out(Path, std::ios::binary);
    out << "! r\x82gles en code page 437 !\n";
    std::string block;
    while (block.size() < (1 << 20)) block += "! a comment line, as long as the lines of a real rule file are !\n";
    for (std::size_t written = 0; written < (std::size_t{200} << 20); written += block.size()) out << block;
  }
  ~HugeCommentFile() { std::filesystem::remove(Path); }
};

TEST(QuimbrelEndToEnd, BreakKeyWhileAHugeFileLoadsEndsAtOnce) {
  HugeCommentFile file;
  Launch launch;
  launch.Args = {file.Path.string()};
  PtyTerminal t(launch);
  ASSERT_TRUE(t.WaitFor([&] { return t.Row(18).find("Loading file") != std::string::npos; })) << Dump(t);
  auto start = std::chrono::steady_clock::now();
  t.Type("\x03");
  ASSERT_TRUE(t.WaitForEnd());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  ASSERT_TRUE(WIFEXITED(t.Status));
  EXPECT_EQ(WEXITSTATUS(t.Status), 255);
  EXPECT_EQ(t.Row(1), "Goodbye from Quimbrel");
  ExpectGivenBack(t);
}

TEST(QuimbrelEndToEnd, UnderTheCLocaleTheScreensKeepTheirFramesInAscii) {
  Launch launch;
  launch.Args = {Umbrella};
  launch.Env = {"TERM=xterm-256color", "LANG=C"};
  PtyTerminal t(launch);
  std::string line;
  for (int i = 0; i < 78; ++i) line += "─";
  ASSERT_TRUE(t.WaitFor([&] {
    return t.Row(5).find("0 - explanation") != std::string::npos && t.Row(23) == "└" + line + "┘";
  })) << Dump(t);
  EXPECT_EQ(t.Row(1), "┌" + line + "┐");  // the double frame, in single lines
  EXPECT_EQ(t.Row(3).substr(0, 5), "│ W") << t.Row(3);  // the question, inside the frame
  EXPECT_EQ(t.Row(3).substr(t.Row(3).size() - 3), "│");
  EXPECT_EQ(t.Row(23), "└" + line + "┘");
  t.Type("\x03");
  ASSERT_TRUE(t.WaitForEnd());
  EXPECT_EQ(t.Row(1), "Goodbye from Quimbrel");
  for (unsigned char b : t.Output) ASSERT_LT(b, 0x80);
  ExpectGivenBack(t);
}
