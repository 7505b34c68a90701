/*
 * Checks how the scanner cuts a rule file into tokens and how its helpers treat lines, blanks and
 * capitals. TokensOf writes the text to a temporary file and calls NextToken until the token is
 * empty, noting the global LineNumber beside each token. The table of cases runs through it as a
 * parameterised test, so a new case needs only a row.
 */
#include <gtest/gtest.h>

#include "reader/scanner.h"
#include "rule_files.h"

namespace {

using namespace reader_test;

// Every token of a file with the line it stands in, "token@line", up to the empty token,
// which must then stay.
std::string TokensOf(const std::string& content) {
  TempDir dir;
  std::string path = dir.Write("tokens.txt", content);
  HeadlessPC pc;
  // The count is a global that reading lines advances, so without this a case would start from the
  // line where the last one stopped.
  LineNumber = 0;
  RuleScanner scanner;
  EXPECT_TRUE(OpenTextFile(scanner.RuleFile, Text(path)));
  std::string tokens;
  // The bound makes a scanner that never reaches the empty token fail the comparison instead of
  // hanging the run.
  for (int n = 0; n < 1000; ++n) {
    NextToken(scanner);
    if (scanner.Token.IsEmpty()) break;
    tokens += (tokens.empty() ? "" : " ") + std::string(scanner.Token.View()) + "@" +
              std::to_string(LineNumber);
  }
  NextToken(scanner);
  EXPECT_TRUE(scanner.Token.IsEmpty()) << "the end of input must stay the end";
  CloseTextFile(scanner.RuleFile);
  return tokens;
}

struct TokenCase {
  const char* Name;
  std::string Content;
  std::string Tokens;
};
void PrintTo(const TokenCase& c, std::ostream* os) { *os << c.Name; }


class Tokens : public testing::TestWithParam<TokenCase> {};

TEST_P(Tokens, AreHandedOutWithTheirLine) { EXPECT_EQ(TokensOf(GetParam().Content), GetParam().Tokens); }

const std::string Comment300 = [] {
  std::string s = "!\n";
  for (int i = 0; i < 300; ++i) s += "comment line\n";
  return s + "! end";
}();

// Names become part of the test names, so they must be unique and hold only letters, digits or
// underscores. In OnlyThe255thCharacterIsSeen, 250 x's and a blank leave room for four more
// characters, so "abcd" is the last token of that line.
INSTANTIATE_TEST_SUITE_P(
    Scanner, Tokens,
    testing::Values(
        TokenCase{"EqualsSplitsWords", "if colour=red", "if@1 colour@1 =@1 red@1"},
        TokenCase{"SingleCharacters", "a,b 3.5 (x) &?", "a@1 ,@1 b@1 3@1 .@1 5@1 (@1 x@1 )@1 &@1 ?@1"},
        TokenCase{"TabIsNoSeparator", "one\ttwo three", "one\ttwo@1 three@1"},
        TokenCase{"MarkInsideAWordBelongsToIt", "red! x!y!z", "red!@1 x!y!z@1"},
        TokenCase{"CommentBetweenWords", "red !a note! blue", "red@1 blue@1"},
        TokenCase{"CommentsInARow", "!a! !b!!c!d (!e!)", "d@1 (@1 )@1"},
        TokenCase{"ClosingMarkInsideAWord", "!note!word", "word@1"},
        TokenCase{"CommentOverLines", "a\nb\n!open\nmiddle\nclose! c\nd", "a@1 b@2 c@5 d@6"},
        TokenCase{"ThreeHundredCommentLines", Comment300, "end@302"},
        TokenCase{"BlankLinesAndTrailingBlanks", "  \n\n   a   \n\n  \n", "a@3"},
        TokenCase{"TrailingCommentsEndInput", "a ! trailing\ncomment !\n\n  ! another ! \n", "a@1"},
        TokenCase{"UnclosedCommentEndsInput", "a ! never closed\nb = c\n", "a@1"},
        TokenCase{"OnlyThe255thCharacterIsSeen",
                  std::string(250, 'x') + " abcdefghij=\nnext",
                  std::string(250, 'x') + "@1 abcd@1 next@2"},
        TokenCase{"LongWordEndsWithTheLine", std::string(300, 'y') + "\nz",
                  std::string(255, 'y') + "@1 z@2"},
        TokenCase{"EmptyFile", "", ""}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(Scanner, ReadRuleLineAtTheEndEmptiesTheLineAndKeepsTheCount) {
  TempDir dir;
  std::string path = dir.Write("two.txt", "first\nsecond\n");
  HeadlessPC pc;
  LineNumber = 0;
  RuleScanner scanner;
  ASSERT_TRUE(OpenTextFile(scanner.RuleFile, Text(path)));
  ReadRuleLine(scanner);
  ReadRuleLine(scanner);
  EXPECT_EQ(scanner.Line, "second");
  // Both lines are used up, so this read must clear "second" from the line and must not count to
  // 3.
  ReadRuleLine(scanner);
  EXPECT_EQ(scanner.Line, "");
  EXPECT_EQ(LineNumber, 2);
  CloseTextFile(scanner.RuleFile);
}

TEST(Scanner, StripLeadingBlanksRemovesSpacesOnly) {
  struct {
    Text In, Out;
  } cases[] = {{"   a b  ", "a b  "}, {"    ", ""}, {"\t a", "\t a"}, {"", ""}};
  for (auto& c : cases) {
    Text t = c.In;
    StripLeadingBlanks(t);
    EXPECT_EQ(t, c.Out) << c.In.View();
  }
}

TEST(Scanner, LowerCaseCopyChangesOnlyAToZ) {
  EXPECT_EQ(LowerCaseCopy("IF Then"), "if then");
  // The characters just outside A to Z and a to z catch a range that is off by one; 8Eh and 90h
  // are accented capitals in code page 437 and must stay.
  EXPECT_EQ(LowerCaseCopy("@AZ[\x8E\x90`az{"), "@az[\x8E\x90`az{");
}

}  // namespace
