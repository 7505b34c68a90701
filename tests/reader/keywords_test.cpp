// The keyword table is the reader's, and the editors' grammars colour exactly its words.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "reader/keywords.h"

namespace {

// A file that cannot be opened gives an empty text. The comparisons then fail, since TableWords
// holds at least one word.
std::string SourceFile(const std::string& path) {
  std::ifstream in(std::string(QUIMBREL_SOURCE_DIR) + "/" + path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// "then" is added by itself: it opens no statement and so is not in StatementKeywords, yet the
// editors colour it.
std::set<std::string> TableWords() {
  std::set<std::string> words = {std::string(ThenKeyword)};
  for (const StatementKeyword& k : StatementKeywords) words.insert(std::string(k.Word));
  return words;
}

// Every match of Pattern's first group, split at "|" or blanks.
std::set<std::string> Captured(const std::string& text, const std::regex& pattern) {
  std::set<std::string> words;
  for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) {
    // With "|" turned into a blank, reading by words splits both kinds of list: "if|goal" gives
    // "if" and "goal".
    std::istringstream alternatives(std::regex_replace((*it)[1].str(), std::regex("\\|"), " "));
    for (std::string word; alternatives >> word;) words.insert(word);
  }
  return words;
}

TEST(Keywords, EachOpensItsStatementInAnyCaseAndNoOtherWordDoes) {
  for (const StatementKeyword& k : StatementKeywords) {
    std::string upper(k.Word);
    // Taking 32 away makes a small ASCII letter a capital, 'i' (105) to 'I' (73). This holds as
    // long as the table's words are small letters only.
    for (char& c : upper) c = static_cast<char>(c - 32);
    EXPECT_EQ(StatementOpenedBy(k.Word), k.Kind) << k.Word;
    EXPECT_EQ(StatementOpenedBy(upper), k.Kind) << upper;
  }
  // Near misses: a letter too many or too few, a tab in front, and "then", which is a keyword but
  // opens nothing.
  for (const char* word : {"then", "answer", "goals", "\tif", "", "intros"}) EXPECT_EQ(StatementOpenedBy(word), std::nullopt) << word;
}

TEST(Keywords, VimColoursExactlyTheTablesWords) {
  const std::string vim = SourceFile("editors/vim/syntax/quimbrel.vim");
  // Vim minds case unless told otherwise, while the reader takes keywords in any case.
  ASSERT_NE(vim.find("syntax case ignore"), std::string::npos);
  std::set<std::string> words = Captured(vim, std::regex("syntax keyword \\w+ ([a-z ]+)"));
  // Some keywords are coloured by a match between \< and \> and not by a keyword list; both kinds
  // together must make up the table.
  words.merge(Captured(vim, std::regex("syntax match \\w+Start /\\\\<([a-z]+)\\\\>")));
  EXPECT_EQ(words, TableWords());
}

TEST(Keywords, VsCodeColoursExactlyTheTablesWords) {
  const std::string grammar = SourceFile("editors/vscode/syntaxes/quimbrel.tmLanguage.json");
  // The case-blind patterns, each naming its keywords in the first group of letters.
  const std::set<std::string> words =
      Captured(grammar, std::regex("\\(\\?i\\)\\(\\?:\\^\\|\\(\\?<=\\[[^\\]]*\\]\\)\\)\\((?:\\?:)?([a-z|]+)\\)"));
  // Comparing whole sets catches a word missing from the grammar as well as one too many.
  EXPECT_EQ(words, TableWords());
}

}  // namespace
