/*
 * Checks how a mistyped keyword or value is matched to the one meant, and the folding that makes
 * spellings comparable. The first two tests go through tables of words in which an empty expected
 * text means that nothing is suggested. The last two fix what folding changes and how IsOwnFolding
 * must agree with it.
 */
#include "kbtool/common/spelling.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Swapped, extra and missing letters are recognised, but a keyword spelt correctly gives nothing.
// Nor do "goa" and "prom", though "inro" is still taken for intro.
TEST(Spelling, SlipsOfThePenForKeywordsButNoEverydayWords) {
  const struct {
    const char* Word;
    const char* Keyword;  // "" for none
  } cases[] = {
      {"fi", "if"},       {"thne", "then"},   {"tehn", "then"},  {"thenn", "then"}, {"promt", "prompt"},
      {"pormpt", "prompt"}, {"propmt", "prompt"}, {"prompts", "prompt"}, {"gaol", "goal"}, {"goall", "goal"},
      {"itnro", "intro"}, {"inro", "intro"},  {"intor", "intro"}, {"anwsers", "answers"}, {"answer", "answers"},
      {"answres", "answers"},
      {"it", ""},         {"is", ""},         {"of", ""},        {"the", ""},       {"when", ""},
      {"than", ""},       {"them", ""},       {"coal", ""},      {"goa", ""},       {"if", ""},
      {"then", ""},       {"a", ""},          {"", ""},          {"prom", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(MisspeltKeyword(c.Word), std::string_view(c.Keyword)) << c.Word;
}

// A word that is already listed gets no suggestion, while one that differs only by a capital or a
// hyphen does.
TEST(Spelling, ASimilarSpellingAmongValues) {
  const std::vector<std::string> listed = {"soggy", "bone dry", "damp"};
  const struct {
    const char* Word;
    const char* Similar;  // "" for none
  } cases[] = {
      {"Soggy", "soggy"}, {"bone-dry", "bone dry"}, {"dmap", "damp"}, {"dam", "damp"},
      {"wet", ""},        {"soggy", ""},            {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(SimilarSpelling(c.Word, listed), c.Similar) << c.Word;
}

TEST(Spelling, FoldingSetsAsideCaseBlanksAndHyphens) {
  EXPECT_EQ(Folded("Bone-Dry"), Folded("bone dry"));
  EXPECT_EQ(Folded("Soggy"), "soggy");
  EXPECT_NE(Folded("damp"), Folded("dry"));
  EXPECT_EQ(Folded("\x8e"), "\x8e");  // letters above code 127 keep their case, as the program's do
}

// Each row is checked against IsOwnFolding and against Folded itself, so the two cannot drift
// apart. A text of 256 letters fails only through its length, as folding keeps 255.
TEST(Spelling, ATextIsItsOwnFoldingExactlyWhenFoldingKeepsIt) {
  const struct {
    const char* Name;
    std::string Text;
    bool Own;
  } cases[] = {
      {"lower case", "soggy", true},
      {"a capital", "Soggy", false},
      {"a blank", "bone dry", false},
      {"a hyphen", "bone-dry", false},
      {"digits and signs", "k1_2.3", true},
      {"above code 127", "\x8e\x84", true},
      {"empty", "", true},
      {"255 letters", std::string(255, 'a'), true},
      {"256 letters: cut to 255", std::string(256, 'a'), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsOwnFolding(c.Text), c.Own) << c.Name;
    EXPECT_EQ(Folded(c.Text) == c.Text, c.Own) << c.Name;
  }
}

}  // namespace
