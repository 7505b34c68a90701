// Rule files far beyond what anyone writes by hand: a line of ten megabytes, a million
// comment lines, a hundred thousand attributes, a rule with ten thousand premises, and
// files that fill the heap. Each ends with a statement that stops loading with the
// parsing-error report, whose line number shows that all of the file was read; at that
// key wait the test looks at what loading recorded.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kb/records.h"
#include "runs.h"

namespace {

using namespace hardening;

// The last line of every file: a goal statement without its "(".
const std::string BadLast = "goal y\r\n";

// Runs the file and returns the screen of the parsing-error report; Inspect runs at its
// key wait, with everything that loading recorded still in place.
Screen RunToReport(const TempDir& dir, const std::function<void()>& inspect = [] {}) {
  RunResult r = RunRules(dir, {keys::Snap(), keys::Do([&](Machine&) { inspect(); }), keys::Enter()});
  ExpectOrderlyEnd(r, 1);
  EXPECT_EQ(r.Snapshots.size(), 1u);
  return r.Snapshots.empty() ? Screen() : r.Snapshots[0];
}

std::string Repeat(const std::string& s, int n) {
  std::string all;
  all.reserve(s.size() * n);
  for (int i = 0; i < n; ++i) all += s;
  return all;
}

void ExpectReport(const Screen& s, const std::string& token, int line) {
  EXPECT_EQ(ReportRow(s, 1), "Parsing error: ( expected, not \"" + token + "\"");
  EXPECT_EQ(ReportRow(s, 2), "Error occurred at line " + std::to_string(line));
  EXPECT_EQ(ReportRow(s, 3), "Press any key to continue");
}

TEST(HugeFiles, ALineOfTenMegabytesIsCutAfter255Characters) {
  const std::size_t tenMegabytes = 10u << 20;
  struct {
    const char* What;
    std::string Filler;  // repeated to ten megabytes
    std::string Shown;   // one character of it on the screen
  } fillers[] = {{"ASCII", "a", "a"}, {"UTF-8", "\xC3\xA9", "é"}};
  for (const auto& f : fillers) {
    SCOPED_TRACE(f.What);
    std::string filler = Repeat(f.Filler, static_cast<int>(tenMegabytes / f.Filler.size()));
    {
      // The goal's word is what is left of the line's first 255 characters: 250 of them.
      TempDir dir;
      dir.Write("rules", "goal " + filler + "\r\n");
      Screen s = RunToReport(dir);
      std::string report;
      for (int y = 20; y <= 23; ++y) report += Trimmed(s, y);
      std::string word;
      for (int i = 0; i < 250; ++i) word += f.Shown;
      EXPECT_EQ(report, "Parsing error: ( expected, not \"" + word + "\"");
      EXPECT_EQ(Trimmed(s, 24), "Error occurred at line 1");
      // The report fills the screen down to its last row, over the status line.
      EXPECT_EQ(s.Text(1, 26, 25), "Press any key to continue ");
    }
    {
      TempDir dir;
      dir.Write("rules", filler + "\r\n" + BadLast);
      ExpectReport(RunToReport(dir), "y", 2);
    }
  }
}

TEST(HugeFiles, AMillionCommentLinesArePassedOver) {
  constexpr int Million = 1000000;
  struct {
    const char* What;
    std::string Lines;
  } cases[] = {
      {"a comment on each line", Repeat("! comment !\r\n", Million)},
      {"one comment over all lines", "! opened\r\n" + Repeat("still inside\r\n", Million - 2) + "closed !\r\n"},
      {"comments after a token", "goal (g) " + Repeat("! a ! ! b !\r\n", Million - 1) + "! last !\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TempDir dir;
    dir.Write("rules", c.Lines + BadLast);
    ExpectReport(RunToReport(dir), "y", Million + 1);
  }
}

// Name I of Count: the same long prefix and four letters, consecutive names differing in
// their last letter.
std::string OneLetterApart(int i) {
  std::string name = "an attribute whose name is long and ends in ";
  for (int place = 26 * 26 * 26; place > 0; place /= 26) name += static_cast<char>('a' + i / place % 26);
  return name;
}

TEST(HugeFiles, AttributesOneLetterApartStayApart) {
  // Each rule concludes the attribute that the next rule's premise finds again.
  constexpr int Rules = 100000;
  std::string file;
  for (int i = 0; i < Rules; ++i)
    file += "if " + OneLetterApart(i) + " = yes\r\nthen " + OneLetterApart(i + 1) + " = yes.\r\n";
  TempDir dir;
  dir.Write("rules", file + BadLast);
  std::int32_t attributes = 0, rules = 0;
  std::string first, last;
  Screen s = RunToReport(dir, [&] {
    attributes = AttributeList.Count;
    rules = RuleList.Count;
    first = static_cast<Rule*>(RuleList.First())->FormatRule().View();
    last = static_cast<Rule*>(RuleList.Last)->FormatRule().View();
  });
  ExpectReport(s, "y", 2 * Rules + 1);
  EXPECT_EQ(rules, Rules);
  EXPECT_EQ(attributes, Rules + 1);
  EXPECT_EQ(first, "If " + OneLetterApart(0) + " = yes\r\nThen " + OneLetterApart(1) + " = yes.");
  EXPECT_EQ(last, "If " + OneLetterApart(Rules - 1) + " = yes\r\nThen " + OneLetterApart(Rules) + " = yes.");
}

TEST(HugeFiles, ARuleWithTenThousandPremises) {
  constexpr int Premises = 10000;
  std::string file = "if";
  for (int i = 1; i <= Premises; ++i) file += (i > 1 ? "& premise " : " premise ") + std::to_string(i) + " = yes\r\n";
  file += "then conclusion = reached.\r\n";
  TempDir dir;
  dir.Write("rules", file + BadLast);
  std::int32_t attributes = 0, rules = 0, premises = 0;
  std::string firstPremise, lastPremise;
  Screen s = RunToReport(dir, [&] {
    attributes = AttributeList.Count;
    rules = RuleList.Count;
    auto* rule = static_cast<Rule*>(RuleList.First());
    premises = rule->Premises.Count;
    firstPremise = static_cast<Clause*>(rule->Premises.First())->ClauseText().View();
    lastPremise = static_cast<Clause*>(rule->Premises.Last)->ClauseText().View();
  });
  ExpectReport(s, "y", Premises + 2);
  EXPECT_EQ(rules, 1);
  EXPECT_EQ(premises, Premises);
  EXPECT_EQ(attributes, Premises + 1);
  EXPECT_EQ(firstPremise, "premise 1 = yes");
  EXPECT_EQ(lastPremise, "premise 10000 = yes");
}

TEST(HugeFiles, AFloodOfWarningsScrollsTheWholeScreen) {
  // While loading, the text window is the whole screen: the warnings scroll the welcome
  // screen and the status line away, and the clock keeps its place on the last row.
  TempDir dir;
  dir.Write("rules", Repeat("goal (g)\r\n", 10000) + BadLast);
  RunResult r = RunRules(dir, {keys::Ticks(19), keys::Snap(), keys::Enter()});
  ExpectOrderlyEnd(r, 1);
  ASSERT_EQ(r.Snapshots.size(), 1u);
  const Screen& s = r.Snapshots[0];
  for (int y = 1; y <= 21; ++y) EXPECT_EQ(Trimmed(s, y), "Warning: duplicate goal statement!") << y;
  EXPECT_EQ(Trimmed(s, 22), "");
  EXPECT_EQ(Trimmed(s, 23), "Parsing error: ( expected, not \"y\"");
  EXPECT_EQ(Trimmed(s, 24), "Error occurred at line 10001");
  EXPECT_EQ(Trimmed(s, 25), "Press any key to continue" + std::string(44, ' ') + "12:34:57");
}

constexpr std::size_t SmallHeap = 256 << 10;

TEST(HugeFiles, FillingTheHeapEndsWith203AndTheGoodbyeScreen) {
  struct {
    const char* What;
    std::string File;
  } cases[] = {
      {"rules", Repeat("if a = b then c = d.\r\n", 100000)},
      {"introduction lines", "intro =\r\n" + Repeat("a line of the introduction\r\n", 100000)},
      {"legal values", "if a = b" + [] {
         std::string s;
         for (int i = 0; i < 100000; ++i) s += "\r\n& a = value " + std::to_string(i);
         return s;
       }()},
      {"attributes", [] {
         std::string s;
         for (int i = 0; i < 100000; ++i) s += "prompt (name " + std::to_string(i) + ") = Why?\r\n";
         return s;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TempDir dir;
    dir.Write("rules", c.File + "goal (g)\r\n");
    RunResult r = RunRules(dir, {keys::Snap(), keys::Break()}, SmallHeap);
    ExpectOrderlyEnd(r, HeapExhaustedExitCode);
    EXPECT_TRUE(r.Snapshots.empty()) << "no key is awaited";
  }
}

TEST(HugeFiles, ReplacedPromptsGiveTheirMemoryBack) {
  // A hundred thousand prompts for one attribute fit in the heap that a few thousand new
  // records would fill.
  TempDir dir;
  dir.Write("rules", Repeat("prompt (a) = What is the value of a, in a long question?\r\n", 100000) + BadLast);
  RunResult r = RunRules(dir, {keys::Snap(), keys::Enter()}, SmallHeap);
  ExpectOrderlyEnd(r, 1);
  ASSERT_EQ(r.Snapshots.size(), 1u);
  ExpectReport(r.Snapshots[0], "y", 100001);
}

}  // namespace
