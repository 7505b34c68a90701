// Case files as the tool reads and rewrites them: what --update and --record write reads
// back as they meant it, and every other byte of the file stays.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "kbtool/test/case_files.h"
#include "platform/cp437.h"

namespace {

// Tests both directions of the escape. CaseFileText puts a backslash before a mark that would open
// a comment, as in "x ! y", which becomes "x \! y", and leaves the mark in "now!" alone. A text
// that already holds "\!" gains one more backslash, or it would read back without its own.
TEST(CaseFileFormat, ATextWrittenReadsBackAsItself) {
  const struct {
    const char* Name;
    const char* Text;
    const char* Written;
  } cases[] = {
      {"a mark at a word's end is no comment", "stop now!", "stop now!"},
      {"a word that begins with a mark", "x ! y", "x \\! y"},
      {"after a punctuation mark", "a,!b", "a,\\!b"},
      {"a backslash before a mark", "\\!x", "\\\\!x"},
      {"backslashes without a mark stay", "C:\\dos \\x", "C:\\dos \\x"},
      {"blanks inside stay", "two  blanks", "two  blanks"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(CaseFileText(c.Text), c.Written);
    // The comment after the name shows where the name has to end: an unescaped mark would open a
    // comment earlier and cut the name short. The answer below gives the case some content.
    const std::string line = std::string("case: ") + c.Written + " ! a comment !\n  a = b\n";
    const CaseFile file = CaseFileOf("f", line);
    ASSERT_EQ(file.Error, "");
    // Names are held as UTF-8 after reading, so the code page 437 text is converted before the
    // comparison.
    EXPECT_EQ(file.Cases.at(0).Name, Cp437ToUtf8(c.Text));
  }
}

TEST(CaseFileFormat, AByteOrderMarkAndTabsAreReadAsBlanks) {
  const CaseFile file =
      CaseFileOf("f", "\xEF\xBB\xBF" "case: one\n\tsky = clear\n \t expect: umbrella = home\n");
  ASSERT_EQ(file.Error, "");
  // Stops before the indexing below if the mark or the tabs kept the case from being recognised.
  ASSERT_EQ(file.Cases.size(), 1u);
  EXPECT_EQ(file.Cases[0].Answers.at(0).Name, "sky");
  EXPECT_EQ(file.Cases[0].Answers.at(0).Value, "clear");
  EXPECT_EQ(file.Cases[0].Values.at(0).Value, "home");
}

TEST(CaseFileFormat, AnUpdateKeepsEveryOtherByte) {
  const struct {
    const char* Name;
    // Before holds one case with no, one or two old expectations. After holds the single new one
    // in their place, or after the case's other lines where there was none.
    std::string Before, After;
  } cases[] = {
      {"CRLF line ends, blank lines and comments",
       "! cases !\r\n\r\ncase: a ! first !\r\n  x = 1\r\n  expect: g = old ! was !\r\n\r\n",
       "! cases !\r\n\r\ncase: a ! first !\r\n  x = 1\r\n  expect: g = new \\!\r\n  ! was !\r\n"
       "\r\n"},
      {"code page 437 stays code page 437", "case: caf\x82\n  x = 1\n  expect: g = old\n",
       "case: caf\x82\n  x = 1\n  expect: g = new \\!\n"},
      {"UTF-8 stays UTF-8", "case: café\n  x = 1\n  expect: g = old\n",
       "case: café\n  x = 1\n  expect: g = new \\!\n"},
      {"a byte order mark and no last line end", "\xEF\xBB\xBF" "case: a\n  expect: g = old",
       "\xEF\xBB\xBF" "case: a\n  expect: g = new \\!\n"},
      {"a comment that ends on the replaced line",
       "case: a\n  x = 1 ! a note\n  over lines ! expect: g = old\n  expect: g = older\n",
       "case: a\n  x = 1 ! a note\n  over lines !\n  expect: g = new \\!\n"},
      {"a comment that runs on after the case's last line",
       "case: a\n  x = 1 ! a note\n  over lines !\n",
       "case: a\n  x = 1 ! a note\n  !\n  expect: g = new \\!\n  !\n  over lines !\n"},
      {"a comment after indenting tabs",
       "\t! a note\n over lines !\ncase: a\n  x = 1\n",
       "\t! a note\n over lines !\ncase: a\n  x = 1\n  expect: g = new \\!\n"},
      {"an exclamation mark inside a value is no comment",
       "case: a\n  expect: g = stop now!\n", "case: a\n  expect: g = new \\!\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const CaseFile file = CaseFileOf("f", c.Before);
    ASSERT_EQ(file.Error, "");
    // The outer list has one entry for each case in the file, and the inner one holds the lines
    // that replace its expectations, given without line ends. UpdatedFile must add those in the
    // file's own style and find a place outside comments. In the row where a comment runs on past
    // the answer, it closes the comment with a "!" line, writes the expectation, and reopens the
    // comment with another "!".
    EXPECT_EQ(UpdatedFile(file, {std::vector<std::string>{"  expect: g = " + CaseFileText("new !")}}),
              c.After);
    // Reads the expected text rather than the result, which shows that the table itself is a valid
    // case file and that "new \!" means "new !".
    EXPECT_EQ(CaseFileOf("f", c.After).Cases.at(0).Values.at(0).Value, "new !");
  }
}

TEST(CaseFileFormat, ARecordedCaseTakesTheFilesLineEndsAndEncoding) {
  const CaseFile crlf = CaseFileOf("f", "case: a\r\n  x = 1\r\n  expect: g = h", true);
  // The added lines are given in code page 437, where \x82 is é. The first file is not in that
  // code page, so the byte is written as the UTF-8 pair C3 A9. The second file holds a bare \x82,
  // which is not valid UTF-8, so the byte stays as it is. A missing last line end is supplied
  // before the blank line that parts the cases, and an empty file gets no blank line.
  EXPECT_EQ(WithCaseAdded(crlf.Text, {"case: b", "  x = \x82"}),
            "case: a\r\n  x = 1\r\n  expect: g = h\r\n\r\ncase: b\r\n  x = \xC3\xA9\r\n");
  const CaseFile cp437 = CaseFileOf("f", "case: \x82\n", true);
  EXPECT_EQ(WithCaseAdded(cp437.Text, {"case: b \x82"}), "case: \x82\n\ncase: b \x82\n");
  EXPECT_EQ(WithCaseAdded(CaseFileOf("f", "", true).Text, {"case: b"}), "case: b\n");
}

// Random case files, their expectations replaced by random texts, read back: every case
// is there with its name and answers, and its new expectations are the texts given.
TEST(CaseFileFormat, RandomCaseFilesSurviveTheirUpdate) {
  // A fixed seed makes a failing round come back in the next run, as the sequence of mt19937 is
  // set by the standard and no distribution is used.
  std::mt19937 random(20261220);
  const std::vector<std::string> words = {"=", "a", "b!", "!c", "\\!d", "\\", "e,f", "(g)", "h?", "caf\x82"};
  // Joins one to four words with single blanks. An attribute name must do without the "=", because
  // the reader would end the name there and take the rest as the value.
  auto text = [&](std::size_t first = 0) {  // from words[first]: 1 leaves out the "="
    std::string t;
    for (int n = 1 + static_cast<int>(random() % 4); n > 0; --n)
      t += (t.empty() ? "" : " ") + words[first + random() % (words.size() - first)];
    return t;
  };
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    const std::string end = random() % 2 ? "\r\n" : "\n";
    std::string bytes;
    std::vector<std::string> names, values;
    std::vector<std::optional<std::vector<std::string>>> expectations;
    for (int c = 1 + static_cast<int>(random() % 5); c > 0; --c) {
      if (random() % 3 == 0) bytes += "! a comment " + end + " over two lines !" + end;
      names.push_back(CaseFileText(ReaderForm(text())));
      values.push_back(ReaderForm(text()));
      bytes += "case: " + names.back() + end + "  " + CaseFileText(ReaderForm(text(1))) + " = " +
               CaseFileText(values.back()) + end;
      // About half of the cases have an old expectation, so that both replacing one and adding one
      // are run.
      if (random() % 2) bytes += "  expect: g = " + CaseFileText(ReaderForm(text())) + " ! old !" + end;
      if (random() % 2) bytes += end;
      // Up to here the entry held the answer's value. It now takes the text of the new
      // expectation, which is what the loop over the cases compares it with.
      values.back() = ReaderForm(text());
      expectations.push_back(std::vector<std::string>{"  expect: g = " + CaseFileText(values.back())});
    }
    const CaseFile before = CaseFileOf("f", bytes);
    ASSERT_EQ(before.Error, "") << bytes;
    const std::string written = UpdatedFile(before, expectations);
    const CaseFile after = CaseFileOf("f", written);
    ASSERT_EQ(after.Error, "") << written;
    ASSERT_EQ(after.Cases.size(), before.Cases.size()) << written;
    for (std::size_t i = 0; i < after.Cases.size(); ++i) {
      EXPECT_EQ(after.Cases[i].Name, before.Cases[i].Name);
      EXPECT_EQ(after.Cases[i].Answers.at(0).Value, before.Cases[i].Answers.at(0).Value);
      // Exactly one expectation shows that the old one was removed and not merely joined by the
      // new one.
      ASSERT_EQ(after.Cases[i].Values.size(), 1u) << written;
      EXPECT_EQ(after.Cases[i].Values[0].Value, values[i]) << written;
    }
    // Looks at each line feed and requires a carriage return before it exactly when the file was
    // built with CRLF. The test of at keeps a line feed at the start from indexing before the
    // string.
    for (std::size_t at = written.find('\n'); at != std::string::npos; at = written.find('\n', at + 1))
      EXPECT_EQ(at > 0 && written[at - 1] == '\r', end == "\r\n") << written;
  }
}

}  // namespace
