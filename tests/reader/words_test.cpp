// The reader takes the words of names and values straight from the line when no listener
// hears its tokens: a load heard token by token builds the same records, heap and line.
#include <gtest/gtest.h>

#include <string>

#include "reader/load_events.h"
#include "reader/record_digest.h"
#include "rule_files.h"

namespace {

struct WordCase {
  const char* Name;
  std::string Content;
};

// A listener that hears everything and does nothing with it.
struct Hearing : LoadListener {};

// The listener must be set before DigestOf, which does the whole load, and cleared before
// returning, because hearing is a local and the next load must run unheard.
record_digest::Digest Loaded(const std::string& path, bool heard) {
  Hearing hearing;
  SetLoadListener(heard ? &hearing : nullptr);
  record_digest::Digest d = record_digest::DigestOf(path);
  SetLoadListener(nullptr);
  return d;
}

TEST(Words, AreReadAsTheTokensAListenerHears) {
  // 200 + 1 + 100 = 301 characters, so a line holding it runs past the 255 that the scanner takes.
  const std::string name255 = std::string(200, 'n') + " " + std::string(100, 'm');
  // A case need not be a valid rule file. Where the input breaks off or lacks its equals sign, the
  // two loads must still agree on the exit code and on what they had built by then.
  const WordCase cases[] = {
      {"OneWordEach", "goal (a)\nif b = c then a = d.\n"},
      {"ManyBlanksAndTabs", "goal (a b)\nif  x\ty   z  =   one  two\t  THEN a   b = c .\n"},
      {"KeywordInAName", "goal (a)\nif then x = y Then a = b.\n"},
      {"CommentsBetweenWords", "goal (a)\nif big !note! cat = !x! very red then a !y! b = c d !z!.\n"},
      {"WordsOverLines", "goal (a)\nif big\ncat =\nvery\n  red\nthen\na = b\n.\n"},
      {"MarksInAValue", "goal (a)\nif x = 3 = (4) , ? then a = 2.5 & b = c.\n"},
      {"EmptyNamesAndValues", "goal (a)\nif = then a = .\nif b = & = c then a = .\n"},
      {"NamesBeyond255", "goal (a)\nif " + name255 + " = " + name255 + " then a = b.\n"},
      {"PromptsAndAnswers", "goal (a)\nprompt (big cat) = how big ?\nanswers (big cat) = very big & small.\n"
                            "if big cat = small then a = y z.\n"},
      {"EndOfFileInAValue", "goal (a)\nif x = one two"},
      {"EndOfFileInAName", "goal (a)\nif x = y then lone word"},
      {"MissingEquals", "goal (a)\nif x y then a = b.\n"},
  };
  const reader_test::TempDir dir;
  for (const WordCase& c : cases) {
    const std::string path = dir.Write(std::string(c.Name) + ".rules", c.Content);
    // Both loads read the same file, each on a headless PC of its own, so neither the heap nor the
    // records of the first can leak into the second.
    const record_digest::Digest heard = Loaded(path, true), unheard = Loaded(path, false);
    EXPECT_EQ(unheard.ExitCode, heard.ExitCode) << c.Name;
    EXPECT_EQ(unheard.Rules, heard.Rules) << c.Name;
    EXPECT_EQ(unheard.Attributes, heard.Attributes) << c.Name;
    EXPECT_EQ(unheard.HeapInUse, heard.HeapInUse) << c.Name;
    // The hash also covers the legal values, prompts, goal and final LineNumber, so a difference
    // in those shows up here even when the counts above agree.
    EXPECT_EQ(unheard.Hash, heard.Hash) << c.Name;
  }
}

}  // namespace
