// The status line in a real terminal, with the host's own date and time of day, and the
// README's first run of the program.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <ctime>
#include <filesystem>
#include <regex>
#include <string>

#include "pty_terminal.h"

namespace {

const char* const Months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                              "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

std::tm Utc(std::time_t t) {
  std::tm utc{};
  gmtime_r(&t, &utc);
  return utc;
}

int SecondOfDay(std::time_t t) {
  std::tm utc = Utc(t);
  return utc.tm_hour * 3600 + utc.tm_min * 60 + utc.tm_sec;
}

TEST(WelcomeEndToEnd, StatusLineShowsTheHostsDateAndTime) {
  std::time_t before = std::time(nullptr);
  PtyTerminal t(Launch{.Env = {"TERM=xterm-256color", "LANG=C.UTF-8", "TZ=UTC"}});
  ASSERT_TRUE(t.WaitFor([&] {
    return t.Row(18).find("What is the name of the rule file?") != std::string::npos &&
           t.Row(25).find(':') != std::string::npos;
  })) << Dump(t);
  std::time_t after = std::time(nullptr);
  if (SecondOfDay(after) < SecondOfDay(before)) GTEST_SKIP() << "the day changed meanwhile";

  std::smatch field;
  std::string status = t.Row(25);
  ASSERT_TRUE(std::regex_match(status, field,
                               std::regex(R"((\S+) +Quimbrel V1\.7\.1 +(\d\d):(\d\d):(\d\d))")))
      << status;
  std::tm today = Utc(before);
  EXPECT_EQ(field[1].str(), std::to_string(today.tm_mday) + "-" + Months[today.tm_mon] + "-" +
                                std::to_string(today.tm_year % 100));
  EXPECT_EQ(status.find("Quimbrel"), 15u);
  EXPECT_EQ(status.find(':'), 71u);
  // Set from the host's clock when the welcome screen was drawn; it may have stepped since.
  int shown = std::stoi(field[2]) * 3600 + std::stoi(field[3]) * 60 + std::stoi(field[4]);
  EXPECT_GE(shown, SecondOfDay(before));
  EXPECT_LE(shown, SecondOfDay(after) + 1);
}

// A row of the consultation screen: the window's text inside the double frame.
std::string Framed(const std::string& text) {
  return "\u2551 " + text + std::string(77 - text.size(), ' ') + "\u2551";
}

// The README's run command: the program on examples/drinks.rules, from the repository.
TEST(WelcomeEndToEnd, ReadmeCommandStartsTheDrinksConsultation) {
  std::filesystem::path examples =
      std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "examples";
  PtyTerminal t(Launch{.Args = {(examples / "drinks.rules").string()}});
  // A frame can reach the terminal in more than one read: wait for the whole of it.
  ASSERT_TRUE(t.WaitFor([&] {
    return t.Row(3) == Framed("Good evening!") && t.Row(21) == Framed("Press any key to continue");
  })) << Dump(t);
  t.Type("\r");
  ASSERT_TRUE(t.WaitFor([&] {
    return t.Row(3) == Framed("Would you like a drink with alcohol?") && t.Row(6) == Framed(" 1 - yes");
  })) << Dump(t);
  EXPECT_EQ(t.Row(25).find("Quimbrel V1.7.1"), 15u);
  t.Type("\x03");
  ASSERT_TRUE(t.WaitForEnd());
  ASSERT_TRUE(WIFEXITED(t.Status));
  EXPECT_EQ(WEXITSTATUS(t.Status), 255);
  EXPECT_EQ(t.Row(1), "Goodbye from Quimbrel");
}

}  // namespace

// With the rule file on the command line, the welcome screen and its loading line reach
// the terminal, however fast the file loads (each run is a new race).
TEST(WelcomeEndToEnd, WelcomeAndLoadingReachTheTerminalBeforeTheConsultation) {
  std::filesystem::path examples =
      std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "examples";
  for (int run = 1; run <= 3; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    PtyTerminal t(Launch{.Args = {(examples / "drinks.rules").string()}});
    ASSERT_TRUE(t.WaitFor([&] { return t.Row(3) == Framed("Good evening!"); })) << Dump(t);
    const std::size_t loading = t.Output.find("Loading");
    const std::size_t intro = t.Output.find("Good evening!");
    EXPECT_NE(t.Output.find("Welcome"), std::string::npos);
    ASSERT_NE(loading, std::string::npos);
    EXPECT_LT(t.Output.find("Welcome"), loading);
    EXPECT_LT(loading, intro);
    t.Type("\x03");
    ASSERT_TRUE(t.WaitForEnd());
  }
}
