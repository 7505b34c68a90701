/*
 * Checks which argument lists OptionAnswer answers with a text and which it leaves to the program
 * by returning no value.
 */
#include "control/usage.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// The program's name takes index 0, as in main's argv, so an empty list gives a count of 1.
std::optional<std::string> AnswerTo(std::vector<const char*> args) {
  args.insert(args.begin(), "quimbrel");
  return OptionAnswer(static_cast<int>(args.size()), args.data());
}

TEST(Usage, VersionAndHelpAnswerOnlyAsTheSingleArgument) {
  EXPECT_EQ(AnswerTo({"--version"}), "quimbrel 1.7.1\n");
  // Without this check the next line would also pass if neither option had an answer.
  ASSERT_TRUE(AnswerTo({"--help"}));
  EXPECT_EQ(AnswerTo({"-h"}), AnswerTo({"--help"}));
  EXPECT_EQ(AnswerTo({"--help"})->rfind("Usage: quimbrel [RULE-FILE]\n", 0), 0u);
  // Anything else names the rule file, or (two arguments) has the name asked for.
  for (const auto& args : std::vector<std::vector<const char*>>{
           {}, {"./--help"}, {"--HELP"}, {"-v"}, {"--help", "x.rules"}, {"drinks.rules"}})
    EXPECT_FALSE(AnswerTo(args)) << (args.empty() ? "none" : args[0]);
}

TEST(Usage, HelpFitsTheScreenAndNamesWhatItMust) {
  const std::string help = *AnswerTo({"--help"});
  std::istringstream lines(help);
  int count = 0;
  // Lengths are in bytes, and the newline that ends the last line adds no extra line to the count.
  for (std::string line; std::getline(lines, line); ++count) EXPECT_LE(line.size(), 80u) << line;
  EXPECT_LE(count, 24);
  for (const char* part : {"EXPERT$", "Syntax.txt", "man quimbrel", "Backspace", "0 to 9", "./--help"})
    EXPECT_NE(help.find(part), std::string::npos) << part;
}

}  // namespace
