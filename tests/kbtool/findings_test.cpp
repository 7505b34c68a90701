/*
 * Checks how findings about a rule file are collected, ordered, joined and printed. A FileFindings
 * is filled through Add, AddNote and AddAbout, put in order by Sort or extended by Take and
 * RunChecks, and then written by PrintText or PrintJson into a memory stream, whose bytes are
 * compared with text the test builds itself. Several tests use thousands of findings, so that work
 * done in pieces has to match work done in turn. Separate cases cover JSON string escaping and
 * copies of SourceLines.
 */
#include "kbtool/common/findings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "kbtool/common/json_writer.h"

namespace {

// What PrintText writes for Findings in Style.
std::string Printed(const FileFindings& findings, const PrintStyle& style) {
  // open_memstream makes buffer and size final only at a flush or fclose, so the text is copied
  // after the close. The memory is the caller's to free.
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* to = open_memstream(&buffer, &size);
  PrintText(findings, style, to);
  std::fclose(to);
  std::string text(buffer, size);
  std::free(buffer);
  return text;
}

FileFindings OneWarning(std::string line, std::int32_t column) {
  FileFindings findings{.File = "x.rules", .Lines = {std::move(line)}};
  findings.Add({1, column}, Severity::Warning, "skipped-words", "words skipped");
  return findings;
}

// Columns count from 1, so column 4 of "fi a = b" puts three blanks before the caret. A tab before
// the column is repeated in the caret's line, which keeps both lines level at any tab width. The
// byte 0x82 prints as é, two bytes of UTF-8 but one column: column 10 gives nine blanks, not ten.
TEST(Findings, TheCaretFollowsTabsAndCountsCharactersOfTheLine) {
  const struct {
    const char* Name;
    std::string Line;
    std::int32_t Column;
    std::string Quote;
  } cases[] = {
      {"plain", "fi a = b", 4, "     1 | fi a = b\n       |    ^\n"},
      {"a tab before the column", "\tif a = b", 3, "     1 | \tif a = b\n       | \t ^\n"},
      {"a code page 437 character is one column", "if caf\x82 = b", 10, "     1 | if café = b\n       |          ^\n"},
      {"the whole line", "fi a = b", 0, "     1 | fi a = b\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string location = "x.rules:1" + (c.Column > 0 ? ":" + std::to_string(c.Column) : std::string());
    EXPECT_EQ(Printed(OneWarning(c.Line, c.Column), {}), location + ": warning: words skipped [skipped-words]\n" + c.Quote);
  }
}

// The number is padded to five places after one blank, so six digits push the bar one place to the
// right. The caret's line must widen with it, or the caret would point one character too far left.
TEST(Findings, ALongLineNumberWidensTheMargin) {
  FileFindings findings{.File = "x.rules", .Lines = std::vector<std::string>(123456, "fi a = b")};
  findings.Add({123456, 4}, Severity::Warning, "skipped-words", "words skipped");
  EXPECT_EQ(Printed(findings, {}),
            "x.rules:123456:4: warning: words skipped [skipped-words]\n"
            " 123456 | fi a = b\n"
            "        |    ^\n");
}

// Each coloured part ends with its own reset, so the message, the code and the quoted line stay
// plain.
TEST(Findings, ColourMarksTheLocationTheSeverityAndTheCaret) {
  EXPECT_EQ(Printed(OneWarning("fi a = b", 1), {.Colour = true}),
            "\033[1mx.rules:1:1:\033[0m \033[1;35mwarning:\033[0m words skipped [skipped-words]\n"
            "     1 | fi a = b\n"
            "       | \033[1;32m^\033[0m\n");
}

// The quoted line holds an escape sequence that a terminal would obey if it were printed raw. The
// ESC byte must come out as its code page 437 glyph, the arrow, with the rest unchanged.
TEST(Findings, ControlCharactersOfTheFileAreShownAsGlyphs) {
  const std::string printed = Printed(OneWarning("fi \x1b[2J", 1), {});
  EXPECT_EQ(printed.find('\033'), std::string::npos);
  EXPECT_NE(printed.find("fi ←[2J"), std::string::npos) << printed;
}

// A finding without a position sorts before those with one, so the order is none, 2:7, 5:1. The
// note at 9:1 doesn't move its finding, and Count leaves out the error when asked for warnings.
TEST(Findings, OrderedByPositionWithEachNoteKeptWithItsFinding) {
  FileFindings findings{.File = "x.rules"};
  findings.Add({5, 1}, Severity::Warning, "b", "second");
  findings.Add({}, Severity::Error, "a", "first").AddNote({9, 1}, "");
  findings.Add({2, 7}, Severity::Warning, "c", "between");
  findings.Sort();
  ASSERT_EQ(findings.Found.size(), 3u);
  EXPECT_EQ(findings.Found[0].Code, "a");
  EXPECT_EQ(findings.Found[0].Notes().size(), 1u);
  EXPECT_EQ(findings.Found[1].Code, "c");
  EXPECT_EQ(findings.Found[2].Code, "b");
  EXPECT_EQ(findings.Count(Severity::Warning), 2);
}

TEST(Findings, OrderedByPositionAndOtherwiseInTheOrderTheyCame) {
  struct Row {
    const char* Name;
    std::vector<int> Lines;  // of the findings, as added
  };
  const Row rows[] = {
      {"in order", {1, 2, 3}},
      {"backwards", {5, 4, 3, 2, 1}},
      {"one cycle", {3, 1, 2}},
      {"several cycles and ties", {2, 1, 2, 1, 3, 3, 1, 4, 0}},
      {"ties only", {2, 2, 1, 1}},
  };
  for (const Row& row : rows) {
    FileFindings findings;
    std::map<int, int> before;  // findings on each line so far
    for (int line : row.Lines)
      findings.Add({line, 1}, Severity::Warning, "x", std::to_string(line) + "." + std::to_string(before[line]++));
    findings.Sort();
    std::vector<std::string> got, wanted;
    for (const Finding& f : findings.Found) got.push_back(std::string(f.Message()));
    for (const auto& [line, count] : before)
      for (int i = 0; i < count; ++i) wanted.push_back(std::to_string(line) + "." + std::to_string(i));
    EXPECT_EQ(got, wanted) << row.Name;
  }
}

TEST(Findings, JsonStringsEscapeWhatJsonNeeds) {
  EXPECT_EQ(JsonString("a \"b\" \\ c"), "\"a \\\"b\\\" \\\\ c\"");
  EXPECT_EQ(JsonString("tab\there\nnew"), "\"tab\\there\\nnew\"");
  // JSON asks for escapes only below 0x20, but DEL is escaped here too. Bytes of UTF-8, as in the
  // next case, pass through unchanged.
  EXPECT_EQ(JsonString("\x1b[2J\x7f"), "\"\\u001b[2J\\u007f\"");
  EXPECT_EQ(JsonString("caf\xc3\xa9"), "\"caf\xc3\xa9\"");
}

}  // namespace

namespace {

// Lines are shared between copies, as the load trace and the findings share them, and
// each copy still keeps what it held.
TEST(SourceLines, ACopyKeepsItsLinesWhenTheOtherGrows) {
  SourceLines lines{"goal (a)", "", "if b = c then a = d."};
  const SourceLines copy = lines;
  lines.push_back("prompt (b) = Is it?");
  ASSERT_EQ(copy.size(), 3u);
  EXPECT_EQ(copy[0], "goal (a)");
  EXPECT_EQ(copy[1], "");
  EXPECT_EQ(copy[2], "if b = c then a = d.");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[3], "prompt (b) = Is it?");
}

}  // namespace

namespace {

TEST(Findings, TakenFindingsKeepTheirTextsWhenTheirFileFindingsAreGone) {
  FileFindings kept{.File = "x.rules"};
  kept.Add({3, 1}, Severity::Warning, "b", "third", {"a x"});
  {
    // Both other and moved are destroyed at the end of this block. The texts of the finding and
    // its note must therefore belong to kept by then, or the reads below would touch freed memory.
    FileFindings other;
    other.Add({1, 1}, Severity::Warning, "a", "first", {"a y", "r 1"}).AddNote({2, 1}, "its note");
    FileFindings moved = std::move(other);
    kept.Take(std::move(moved));
  }
  kept.Add({2, 1}, Severity::Warning, "c", "second");
  kept.Sort();
  std::vector<std::string> got;
  for (const Finding& f : kept.Found) got.push_back(f.Message() + " / " + f.About());
  EXPECT_EQ(got, (std::vector<std::string>{"first / a y\nr 1\n", "second / ", "third / a x\n"}));
  ASSERT_EQ(kept.Found[0].Notes().size(), 1u);
  EXPECT_EQ(kept.Found[0].Notes()[0].Message, "its note");
}

// A finding about many subjects, added one at a time past the end of a block, keeps them
// all in order, and its texts take a few times their size, not a copy for each subject.
TEST(Findings, ManySubjectsOfOneFindingTakeAFewTimesTheirSize) {
  FileFindings findings;
  findings.Add({1, 1}, Severity::Warning, "a", "many");
  Finding& f = findings.Found.back();
  constexpr int Subjects = 200000;
  std::string wanted;
  // Each subject is "s", six digits and a newline, 8 bytes, so all of them take 1,600,000. The
  // limit is four times that plus 1 MiB, 7,448,576 bytes. A fresh copy for each subject would add
  // up to about 160 GB, so the loop stops as soon as the limit is passed.
  const std::size_t most = 4 * (std::size_t{8} * Subjects) + (std::size_t{1} << 20);
  for (int i = 0; i < Subjects && findings.Texts.Bytes() <= most; ++i) {
    const std::string subject = "s" + std::to_string(100000 + i);
    findings.AddAbout(f, subject);
    (wanted += subject) += '\n';
  }
  EXPECT_LE(findings.Texts.Bytes(), most);
  EXPECT_EQ(f.Message(), "many");
  EXPECT_EQ(f.About(), wanted);
}

}  // namespace

namespace {

// Checks run side by side leave what they found as running them in turn would: each
// check's findings in its order, and the checks' in the order they were given.
TEST(Findings, ChecksSideBySideLeaveTheirFindingsInTheOrderOfTheChecks) {
  FileFindings findings{.File = "x.rules"};
  findings.Add({1, 1}, Severity::Warning, "a", "before");
  std::vector<std::string> wanted{"before / "};
  const auto check = [](int n, int count) {
    return [n, count](FileFindings& found) {
      for (int i = 0; i < count; ++i) {
        const std::string message = std::to_string(n) + "." + std::to_string(i);
        // Line i + 1 with column n makes positions of different checks interleave, so a result
        // sorted by position would not match. The note repeats the message to show later that it
        // stayed with its own finding.
        found.Add({i + 1, n}, Severity::Warning, "c", message, {"r " + std::to_string(n)}).AddNote({i, 1}, message);
      }
    };
  };
  // These counts must agree with the check calls below. Checks 1 and 6 find nothing and must leave
  // no gap, while check 2 is far longer than its neighbours and must still come before check 3.
  const int counts[] = {3, 0, 5000, 1, 20, 7, 0, 2};
  for (int n = 0; n < 8; ++n)
    for (int i = 0; i < counts[n]; ++i) wanted.push_back(std::to_string(n) + "." + std::to_string(i) + " / r " + std::to_string(n) + "\n");
  RunChecks(findings, std::vector<Check>{check(0, 3), check(1, 0), check(2, 5000), check(3, 1), check(4, 20), check(5, 7),
                                         check(6, 0), check(7, 2)});
  std::vector<std::string> got;
  for (const Finding& f : findings.Found) {
    got.push_back(f.Message() + " / " + f.About());
    // The finding added before the checks has no note, and front() on an empty list is undefined.
    if (f.Code == "c") {
      EXPECT_EQ(f.Notes().front().Message, f.Message());
    }
  }
  EXPECT_EQ(got, wanted);
}

// Running out of memory in a check ends check as it would on one thread: main reports it.
TEST(Findings, ACheckThatRunsOutOfMemoryThrowsWhereTheChecksWereRun) {
  FileFindings findings;
  const auto fine = [](FileFindings& found) { found.Add({1, 1}, Severity::Warning, "a", "fine"); };
  // The throwing check stands between two that succeed, so its exception has to reach the caller
  // even though others finish normally.
  const std::vector<Check> checks{fine, [](FileFindings&) { throw std::bad_alloc(); }, fine};
  EXPECT_THROW(RunChecks(findings, checks), std::bad_alloc);
}

// Findings printed in pieces side by side come out as one after another would print them,
// across the pieces' ends, notes right after their findings.
TEST(Findings, PrintedInPiecesAsOneAfterTheOther) {
  FileFindings findings{.File = "x.rules"};
  std::string wanted;
  for (int i = 1; i <= 40000; ++i) {
    const std::string n = std::to_string(i);
    Finding& f = findings.Add({i, 2}, Severity::Warning, "w", "finding " + n);
    wanted += "x.rules:" + n + ":2: warning: finding " + n + " [w]\n";
    // Notes follow findings 4095, 8190 and so on up to 36855, nine in all, which makes 40,009
    // lines.
    if (i % 4095 != 0) continue;
    f.AddNote({i, 1}, "note " + n);
    wanted += "x.rules:" + n + ":1: note: note " + n + " [w]\n";
  }
  EXPECT_EQ(Printed(findings, {.Quote = false}), wanted);
}

// The same for JSON, over files with findings and without: one array, a comma between
// elements and none after the last.
TEST(Findings, JsonInPiecesIsOneArrayOverTheFiles) {
  struct Row {
    const char* Name;
    std::vector<int> Counts;  // findings of each file
  };
  const Row rows[] = {
      {"none", {0, 0}},
      {"one file of many pieces", {20000}},
      {"an empty file first and between", {0, 5000, 0, 3}},
  };
  for (const Row& row : rows) {
    std::vector<FileFindings> files;
    std::string wanted = "[";
    for (int count : row.Counts) {
      // The name uses the size before the new file is added, so the first is f0.rules. The
      // reference is used only until the next emplace_back, which may move the files.
      FileFindings& file = files.emplace_back(FileFindings{.File = "f" + std::to_string(files.size()) + ".rules"});
      for (int i = 1; i <= count; ++i) {
        Finding& f = file.Add({i, 1}, Severity::Warning, "w", "m" + std::to_string(i));
        const std::string object = "{\"file\":\"" + file.File + "\",\"line\":" + std::to_string(i) + ",\"column\":";
        // Anything beyond the opening bracket means an element was written before, perhaps by an
        // earlier file. In the last row f1 and f3 are joined by one comma although f2 between them
        // is empty.
        wanted += std::string(wanted.size() > 1 ? "," : "") + "\n  " + object + "1,\"severity\":\"warning\",\"code\":\"w\",\"message\":\"m" +
                  std::to_string(i) + "\"}";
        if (i % 4096 != 0) continue;
        f.AddNote({i, 2}, "n");
        wanted += ",\n  " + object + "2,\"severity\":\"note\",\"code\":\"w\",\"message\":\"n\"}";
      }
    }
    // With no elements the array is "[]" on one line; otherwise the closing bracket gets its own
    // line.
    wanted += wanted.size() > 1 ? "\n]\n" : "]\n";
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* to = open_memstream(&buffer, &size);
    PrintJson(files, to);
    std::fclose(to);
    EXPECT_EQ(std::string(buffer, size), wanted) << row.Name;
    std::free(buffer);
  }
}

}  // namespace
