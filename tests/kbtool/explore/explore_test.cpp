/*
 * Tests the walk through the consultations of a rule file, in process through ExploredFile and
 * CheckRuleFile and from outside by running the explore and check commands. Builders first write
 * rule texts whose numbers of paths, results and questions follow from their parameters, so the
 * walk can be held against numbers worked out by hand. Tables of generated and fixture files then
 * compare the findings and their notes. The command tests look at exit codes, printed text and
 * written case files, and feed such cases back to the test command.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "kbtool/check/checks.h"
#include "kbtool/explore/explored_file.h"
#include "kbtool/tool_process.h"

namespace {

const std::string Fixtures = std::string(QUIMBREL_FIXTURES) + "/explore/";
const std::string Examples = std::string(QUIMBREL_SOURCE_DIR) + "/examples/";

std::string N(long n) { return std::to_string(n); }

// Knowledge bases whose paths are known by construction.

// Question i answered "no" leads on to question i + 1; each "yes" ends: N + 1 paths.
std::string Chain(int n) {
  // Chain(2) gives r1 for q1 = yes, r2 for q1 = no & q2 = yes, and none for q2 = no: the three
  // paths are yes; no, yes; and no, no. The last rule needs only its one premise, since q1 = yes
  // has already settled g by the first rule.
  std::string s = "goal (g)\nif q1 = yes then g = r1.\n";
  for (int i = 2; i <= n; ++i) s += "if q" + N(i - 1) + " = no & q" + N(i) + " = yes then g = r" + N(i) + ".\n";
  return s + "if q" + N(n) + " = no then g = none.\n";
}

// A chain of derived attributes from one question of two answers: two paths however deep.
std::string DerivedChain(int depth) {
  // The walk goes from d0 down to d<depth>, which only the question q settles, and the answer
  // comes back up unchanged: q = up makes d0 = up. DerivedChain(40) writes 2 * 41 = 82 rules and
  // still asks one question.
  std::string s = "goal (d0)\n";
  for (int i = 0; i < depth; ++i)
    for (const char* v : {"up", "down"}) s += "if d" + N(i + 1) + " = " + v + " then d" + N(i) + " = " + v + ".\n";
  for (const char* v : {"up", "down"}) s += "if q = " + std::string(v) + " then d" + N(depth) + " = " + v + ".\n";
  return s;
}

// One question of N answers, each its own result.
std::string Fan(int n) {
  std::string s = "goal (g)\n";
  for (int i = 1; i <= n; ++i) s += "if key = k" + N(i) + " then g = r" + N(i) + ".\n";
  return s;
}

// A decision tree: each answer leads to a question of its own, K deep, V answers each:
// V^K paths, each its own result. The question after answers 1, 2 is named "q 1 2".
std::string Tree(int k, int v) {
  std::string s = "goal (g)\n";
  // The name of a question carries the answers that led to it, so no two branches share a
  // question. In Tree(3, 2) the answers 1, 2, 1 write "if q = a1 & q 1 = a2 & q 1 2 = a1 then g =
  // leaf 1 2 1.", where substr(1) drops the q of the question's name. The lambda is a
  // std::function because it calls itself, and K has to be at least 1 for depth to meet it.
  std::function<void(const std::string&, std::string, int)> leaves = [&](const std::string& question,
                                                                        std::string premises, int depth) {
    for (int a = 1; a <= v; ++a) {
      const std::string here = premises + (premises.empty() ? "" : " & ") + question + " = a" + N(a);
      if (depth == k)
        s += "if " + here + " then g = leaf" + question.substr(1) + " " + N(a) + ".\n";
      else
        leaves(question + " " + N(a), here, depth + 1);
    }
  };
  leaves("q", "", 1);
  return s;
}

// K questions asked on every path, V answers each, a result for every combination of
// answers but those in Missing (numbered from 0 in the order of the rules): for those the
// goal is asked. A rule for something else keeps their answers in the menus.
std::string Grid(int k, int v, const std::vector<int>& missing = {}) {
  std::string s = "goal (g)\n";
  int combinations = 1;
  for (int i = 0; i < k; ++i) combinations *= v;
  // C is read as a number of K digits in base V, the last question being the lowest digit. For
  // Grid(2, 3) and c = 5, rest % 3 = 2 gives q2 = a3, then rest = 1 gives q1 = a2, so the rule is
  // "if q1 = a2 & q2 = a3 then g = r23." Each new premise is put in front, which keeps them in the
  // order q1, q2.
  for (int c = 0; c < combinations; ++c) {
    std::string premises, name;
    for (int i = 0, rest = c; i < k; ++i, rest /= v) {
      const int a = rest % v + 1;
      premises = "q" + N(k - i) + " = a" + N(a) + (premises.empty() ? "" : " & ") + premises;
      name = N(a) + name;
    }
    // With 1 and 8 missing from Grid(2, 3), the answers q1 = a1 & q2 = a2 and q1 = a3 & q2 = a3
    // lead to no result.
    if (std::find(missing.begin(), missing.end(), c) == missing.end())
      s += "if " + premises + " then g = r" + name + ".\n";
    else
      s += "if " + premises + " then unused = r" + name + ".\n";
  }
  return s;
}

// The benchmark's shape: question i settles d<i>, the last question gives the result.
std::string Layers(int k, int v) {
  std::string s = "goal (result)\n";
  // Any answer to q<i> gives d<i> the same value, done, so the answers multiply the paths but not
  // the results: Layers(3, 4) has 4 * 4 * 4 = 64 paths and 4 results, settled by the last question
  // alone.
  for (int i = 1; i < k; ++i)
    for (int a = 1; a <= v; ++a) s += "if q" + N(i) + " = a" + N(a) + " then d" + N(i) + " = done.\n";
  for (int a = 1; a <= v; ++a) {
    s += "if ";
    for (int i = 1; i < k; ++i) s += "d" + N(i) + " = done & ";
    s += "q" + N(k) + " = a" + N(a) + " then result = r" + N(a) + ".\n";
  }
  return s;
}

struct Asked {
  int Findings = 0, Ways = 0;
};

// Counts only asked-derived. A note under such a finding is one way to the question, so one
// question reached after two combinations of answers is 1 finding and 2 ways.
Asked AskedDerived(const FileFindings& findings) {
  Asked a;
  for (const Finding& f : findings.Found) {
    if (f.Code != "asked-derived") continue;
    ++a.Findings;
    a.Ways += static_cast<int>(f.Notes.size());
  }
  return a;
}

// Least and Most are the fewest and the most questions on one path; the last two fields are
// compared with what AskedDerived counts.
struct GeneratedCase {
  const char* Name;
  std::string Rules;
  std::size_t Paths, Results, Least, Most;
  int AskedFindings, AskedWays;
};

TEST(Explore, GeneratedKnowledgeBasesGiveThePathsTheyAreBuiltWith) {
  // Chain(6) gives r1 after one question and both r6 and none after six, hence 1 to 6. The grid
  // with two gaps has 7 paths of two questions and 2 * 7 = 14 of three, where the goal itself is
  // asked; its menu holds the same 7 results, so no new result comes of them.
  const GeneratedCase cases[] = {
      {"chain of 6 questions", Chain(6), 7, 7, 1, 6, 0, 0},
      {"chain of 40 derived attributes", DerivedChain(40), 2, 2, 1, 1, 0, 0},
      {"fan of 12 answers", Fan(12), 12, 12, 1, 1, 0, 0},
      {"tree of 3 questions of 2 answers", Tree(3, 2), 8, 8, 3, 3, 0, 0},
      {"tree of 2 questions of 4 answers", Tree(2, 4), 16, 16, 2, 2, 0, 0},
      {"grid of 2 questions of 3 answers", Grid(2, 3), 9, 9, 2, 2, 0, 0},
      // Each missing combination: the goal is asked with the 7 results as its menu.
      {"grid with two combinations missing", Grid(2, 3, {1, 8}), 7 + 2 * 7, 7, 2, 3, 1, 2},
      {"3 layers of 4 answers", Layers(3, 4), 64, 4, 3, 3, 0, 0},
      // No clause names the goal: its answer is typed, and the walk ends there.
      {"goal without rules", "goal (g)\nif a = b then c = d.\n", 1, 0, 1, 1, 0, 0},
  };
  for (const GeneratedCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const ExploredFile explored(TempFile("generated.rules", c.Rules), {});
    ASSERT_EQ(explored.Outcome.ExitCode, 0);
    EXPECT_TRUE(explored.Walked.Complete);
    const WalkSummary s = SummaryOf(explored.Walked);
    EXPECT_EQ(s.Paths, c.Paths);
    EXPECT_EQ(s.Results, c.Results);
    EXPECT_EQ(s.Least, c.Least);
    EXPECT_EQ(s.Most, c.Most);
    const Asked asked = AskedDerived(explored.Findings);
    EXPECT_EQ(asked.Findings, c.AskedFindings);
    EXPECT_EQ(asked.Ways, c.AskedWays);
  }
}

// "LINE:COLUMN severity code" for every finding but the notes.
std::vector<std::string> Summary(const FileFindings& findings) {
  // Level is the index, so this order has to stay that of the enum. A finding whose own level is
  // note is listed too; only the notes hanging under a finding are left out.
  static const char* const Names[] = {"error", "warning", "note"};
  std::vector<std::string> lines;
  for (const Finding& f : findings.Found)
    lines.push_back(N(f.At.Line) + ":" + N(f.At.Column) + " " + Names[static_cast<int>(f.Level)] + " " + std::string(f.Code));
  return lines;
}

// The notes of the first finding of Code, as printed.
std::vector<std::string> NotesOf(const FileFindings& findings, const std::string& code) {
  // Stays empty when no finding has the code, so a comparison with expected notes also fails when
  // the finding itself is gone.
  std::vector<std::string> notes;
  for (const Finding& f : findings.Found) {
    if (f.Code != code) continue;
    for (const Finding& n : f.Notes) notes.push_back(n.Message);
    break;
  }
  return notes;
}

// Findings are in the form and order of Summary. An empty Notes means that the row says nothing of
// notes, not that there are none.
struct FixtureCase {
  const char* Fixture;
  std::vector<std::string> Findings;
  std::vector<std::string> Notes;  // of the first finding
};

TEST(Explore, EachKindOfFindingAtItsLine) {
  const FixtureCase cases[] = {
      {"missing-catch-all.rules", {"6:4 warning asked-derived"}, {"asked after noise = grind, when = pedalling"}},
      // Shortest first: the hum is walked after the grind.
      {"asked-two-ways.rules",
       {"7:4 warning asked-derived", "9:30 warning unreached-result"},
       {"asked after noise = hum", "asked after noise = grind, when = pedalling"}},
      {"catch-all-first.rules",
       {"7:50 warning unreached-result"},
       {"rule 2: where it is tried, it fails at premise 1 (\"noise = squeak\")"}},
      {"unfired.rules", {"9:1 warning unfired-rule", "11:1 warning unfired-rule"}, {}},
      {"no-effect.rules", {"8:18 note no-effect-question", "8:30 note no-effect-question"}, {}},
  };
  for (const FixtureCase& c : cases) {
    SCOPED_TRACE(c.Fixture);
    const ExploredFile explored(Fixtures + c.Fixture, {});
    EXPECT_EQ(Summary(explored.Findings), c.Findings);
    if (!c.Notes.empty()) {
      // The code is the last word of the expected line: "6:4 warning asked-derived" gives
      // asked-derived.
      const std::string& first = c.Findings.front();
      EXPECT_EQ(NotesOf(explored.Findings, first.substr(first.rfind(' ') + 1)), c.Notes);
    }
  }
}

TEST(Explore, EveryFixtureIsInTheTable) {
  std::size_t present = 0;
  // Counts the rule files on disk against a fixed number, so a new fixture fails here until the
  // number is raised, a reminder to give it a row in the table above.
  for (const auto& entry : std::filesystem::directory_iterator(Fixtures)) present += entry.path().extension() == ".rules";
  EXPECT_EQ(present, 5u);
}

// The two messages tell apart two ways a rule can stay unfired: tried but failing at a premise, or
// never tried because its attribute is settled before its turn.
TEST(Explore, WhyARuleNeverFires) {
  const ExploredFile explored(Fixtures + "unfired.rules", {});
  ASSERT_EQ(explored.Findings.Found.size(), 2u);
  EXPECT_EQ(explored.Findings.Found[0].Message,
            "rule 4 fires in no consultation: where it is tried, it fails at premise 1 (\"light = no\")");
  EXPECT_EQ(explored.Findings.Found[1].Message,
            "rule 6 fires in no consultation: it is never tried: an earlier rule settles \"cause\" first");
}

// The first path fails it at its second premise and the next at its first: both are
// told, in the order of the rule.
TEST(Explore, ARuleThatFailsAtTwoPremisesOnTwoPaths) {
  // With a = x, rule 3 settles b = n, so rule 1 fails at its second premise and rule 4 gives
  // three. With a = w, rule 1 fails at its first premise and rule 2 gives two. No path is left
  // that gives one.
  const ExploredFile explored(TempFile("two-premises.rules",
                                       "goal (advice)\n"
                                       "if a = x & b = y then advice = one.\n"
                                       "if a = w then advice = two.\n"
                                       "if a = x then b = n.\n"
                                       "if a = x then advice = three.\n"),
                              {});
  EXPECT_EQ(NotesOf(explored.Findings, "unreached-result"),
            std::vector<std::string>{"rule 1: where it is tried, it fails at premises 1 (\"a = x\") or 2 (\"b = y\")"});
}

TEST(Explore, AnswersThatAlwaysLeadWhereAnotherDoesAreNoted) {
  const ExploredFile explored(Examples + "car.rules", {});
  ASSERT_EQ(Summary(explored.Findings), std::vector<std::string>{"40:4 note same-effect-values"});
  EXPECT_EQ(explored.Findings.Found[0].Message,
            "the answers \"nothing or a click\" and \"a slow grinding noise\" to \"cranking\" lead to the same "
            "results wherever it is asked");
}

// The brackets are part of what is searched for: they enclose the code at the end of a finding's
// line, so the same words inside a message do not count.
bool Reports(const ToolRun& run, const std::string& code) { return run.Out.find("[" + code + "]") != std::string::npos; }

// Explore and check both say where the user is asked for the noise source, and after
// which answers; a catch-all rule for the grind makes it go.
TEST(ExploreCommand, AMissingCatchAllIsAskedDerivedUntilTheCatchAllIsAdded) {
  const std::string file = Fixtures + "missing-catch-all.rules";
  for (const char* command : {"explore", "check"}) {
    SCOPED_TRACE(command);
    const ToolRun run = RunTool({command, file});
    EXPECT_NE(run.Out.find(file + ":6:4: warning: no rule for \"noise source\" held, so rule 1 asks the user "
                                  "\"What is the value of noise source?\" [asked-derived]"),
              std::string::npos)
        << run.Out;
    EXPECT_NE(run.Out.find(file + ": note: asked after noise = grind, when = pedalling [asked-derived]"),
              std::string::npos)
        << run.Out;
  }
  EXPECT_EQ(RunTool({"explore", file}).ExitCode, 1);
  // Put at the end, the new rule is tried after those already there and takes only what they leave
  // open, and the lines of the old rules do not move.
  const std::string mended =
      TempFile("mended.rules", FileText(file) + "if noise = grind then noise source = chain.\n");
  const ToolRun explored = RunTool({"explore", mended});
  EXPECT_EQ(explored.ExitCode, 0) << explored.Out;
  EXPECT_FALSE(Reports(explored, "asked-derived")) << explored.Out;
  EXPECT_FALSE(Reports(RunTool({"check", "--strict", mended}), "asked-derived"));
}

// A prompt for the noise source says that it is meant to be asked: a note, no warning.
TEST(ExploreCommand, AnAttributeWithAPromptOfItsOwnIsMeantToBeAsked) {
  const std::string file = TempFile(
      "prompted.rules", FileText(Fixtures + "missing-catch-all.rules") + "prompt (noise source) = Which part is it?\n");
  const ToolRun run = RunTool({"explore", file});
  EXPECT_EQ(run.ExitCode, 0) << run.Out;
  EXPECT_NE(run.Out.find(":6:4: note: no rule for \"noise source\" held, so rule 1 asks the user its prompt "
                         "\"Which part is it?\" [asked-derived]"),
            std::string::npos)
      << run.Out;
}

// The catch-all for a squeak first: the brake pads are never the result. In its place,
// after the rule it starved, every result is reached.
TEST(ExploreCommand, ACatchAllMovedFirstStarvesTheResultsAfterIt) {
  const std::string file = Fixtures + "catch-all-first.rules";
  const std::string starved =
      file + ":7:50: warning: the result \"repair = clean the brake pads\" is never reached: no consultation fires a "
             "rule that concludes it [unreached-result]";
  for (const char* command : {"explore", "check"}) {
    SCOPED_TRACE(command);
    EXPECT_NE(RunTool({command, file}).Out.find(starved), std::string::npos);
  }
  std::string text = FileText(file);
  const std::string first = "if noise = squeak then repair = oil the chain.\n";
  // The rule is taken out here and put back as the last line. If the fixture no longer held
  // exactly this text, find would give npos and erase would throw std::out_of_range, so the test
  // cannot pass on an unchanged file.
  text.erase(text.find(first), first.size());
  const std::string moved = TempFile("moved.rules", text + first);
  for (const char* command : {"explore", "check"}) {
    SCOPED_TRACE(command);
    EXPECT_FALSE(Reports(RunTool({command, moved}), "unreached-result"));
  }
}

TEST(ExploreCommand, TheExamplesHaveNoGapAndEveryCaseItWritesPasses) {
  for (const char* example : {"umbrella", "drinks", "car"}) {
    SCOPED_TRACE(example);
    const std::string rules = Examples + example + ".rules";
    const ToolRun run = RunTool({"explore", rules});
    EXPECT_EQ(run.ExitCode, 0) << run.Out;
    EXPECT_EQ(run.Out.find("warning"), std::string::npos) << run.Out;
    for (const bool cover : {false, true}) {
      const std::string cases = TempPath(std::string(example) + (cover ? "-cover" : "-all") + ".cases");
      std::vector<std::string> args = {"explore", rules, "--cases", cases};
      if (cover) args.push_back("--cover");
      ASSERT_EQ(RunTool(args).ExitCode, 0);
      // A round trip: the cases the tool wrote go back to the test command, which has to arrive at
      // the expected results again. The cover is held to the same coverage as the full set, though
      // it may leave paths out.
      const ToolRun test = RunTool({"test", rules, cases, "--coverage", "-j1"});
      EXPECT_EQ(test.ExitCode, 0) << test.Out;
      EXPECT_EQ(test.Out.find("never"), std::string::npos) << test.Out;  // every rule fired, every value answered
    }
  }
}

TEST(ExploreCommand, CasesAreOnePerPathOrACover) {
  const std::string folder = TempPath("cases/");
  // The folder is emptied first because its entries are counted further down: exactly the two case
  // files may be there.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directory(folder);
  const std::string all = folder + "car-all.cases", cover = folder + "car-cover.cases";
  EXPECT_NE(RunTool({"explore", Examples + "car.rules", "--cases", all}).Err.find("wrote 12 cases to"),
            std::string::npos);
  EXPECT_NE(RunTool({"explore", Examples + "car.rules", "--cases", cover, "--cover"}).Err.find("wrote 8 cases to"),
            std::string::npos);
  const std::string text = FileText(cover);
  EXPECT_EQ(text.rfind("! Written by quimbrel-kb explore", 0), 0u);
  // Path 9 in a cover of 8 cases: the number is that of the path in the walk, not the place of the
  // case in the file.
  EXPECT_NE(text.find("case: fill up the tank (path 9)\n  cranking = it turns over normally\n  fuel gauge = empty\n"
                      "  expect: advice = fill up the tank\n"),
            std::string::npos)
      << text;
  // Written through a file beside it that is gone once renamed; written again whole.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 2);
  // Cases for the car expect an advice and cases for the umbrella do not, so the word advice would
  // show that some of the old text was left.
  ASSERT_EQ(RunTool({"explore", Examples + "umbrella.rules", "--cases", cover}).ExitCode, 0);
  EXPECT_EQ(FileText(cover).find("advice"), std::string::npos);
}

TEST(ExploreCommand, ABoundStopsTheWalkAndSaysSo) {
  // The car rules have 12 paths, so a bound of 5 cuts the walk. That has an exit code of its own,
  // 3, and the five paths already walked are still counted and written as cases.
  const ToolRun run = RunTool({"explore", Examples + "car.rules", "--max-paths", "5", "--cases", TempPath("cut.cases")});
  EXPECT_EQ(run.ExitCode, 3);
  EXPECT_NE(run.Out.find("note: the walk of every consultation stopped at its bound of 5 paths, after 5 paths"),
            std::string::npos)
      << run.Out;
  EXPECT_NE(run.Out.find("5 paths, 3 distinct results (the walk was cut short)"), std::string::npos) << run.Out;
  EXPECT_NE(run.Err.find("wrote 5 cases"), std::string::npos);
  const ToolRun json = RunTool({"explore", Examples + "car.rules", "--max-paths", "5", "--format=json"});
  EXPECT_NE(json.Out.find("\"paths\":5,\"complete\":false,\"results\":3,\"cut_by\":\"paths\""), std::string::npos)
      << json.Out;
  // 100,000 paths: a thousandth of a second walks only a few of them.
  const std::string big = TempFile("layers.rules", Layers(5, 10));
  const ToolRun timed = RunTool({"explore", big, "--max-seconds", "0.001"});
  EXPECT_EQ(timed.ExitCode, 3);
  EXPECT_NE(timed.Out.find("stopped at its bound of 0.001 seconds"), std::string::npos) << timed.Out;
}

TEST(Check, WalksWithinASmallBoundAndSaysWhenItStopped) {
  const FileFindings findings = CheckRuleFile(TempFile("layers.rules", Layers(5, 7)));  // 16,807 paths
  const auto cut = std::find_if(findings.Found.begin(), findings.Found.end(),
                                [](const Finding& f) { return f.Code == "walk-cut"; });
  // Asserted before cut is used: at the end iterator there is no finding to read.
  ASSERT_NE(cut, findings.Found.end());
  // At 10,000 paths, or after half a second under the sanitizers.
  EXPECT_NE(cut->Message.find("results it did not reach are not reported"), std::string::npos) << cut->Message;
}

TEST(ExploreCommand, TheTreeAsTextAndAsAGraph) {
  const std::string rules = Examples + "umbrella.rules";
  const ToolRun tree = RunTool({"explore", rules, "--tree"});
  // The whole of standard output is compared, so the summary has to go to standard error, where it
  // is looked for next. Three paths give two results because dry and clear both end in "leave it
  // at home".
  EXPECT_EQ(tree.Out,
            "sky?  (rule 1, line 10)\n"
            "  grey\n"
            "    forecast?  (rule 1, line 10)\n"
            "      rain => umbrella = take it\n"
            "      dry => umbrella = leave it at home\n"
            "  clear => umbrella = leave it at home\n");
  EXPECT_NE(tree.Err.find("3 paths, 2 distinct results"), std::string::npos);
  const ToolRun asked = RunTool({"explore", Fixtures + "missing-catch-all.rules", "--tree"});
  EXPECT_NE(asked.Out.find("      pedalling\n        noise source?  (rule 1, line 6; no rule for it held)\n"
                           "          chain => repair = oil the chain\n"),
            std::string::npos)
      << asked.Out;
  // With a bound of 1 only grey, rain is walked to its end; the answers left open are still
  // listed, marked as not walked.
  EXPECT_EQ(RunTool({"explore", rules, "--tree", "--max-paths", "1"}).Out,
            "sky?  (rule 1, line 10)\n"
            "  grey\n"
            "    forecast?  (rule 1, line 10)\n"
            "      rain => umbrella = take it\n"
            "      dry => not walked\n"
            "  clear => not walked\n");
  const ToolRun dot = RunTool({"explore", rules, "--format=dot"});
  EXPECT_EQ(dot.Out.rfind("digraph \"consultations of ", 0), 0u);
  EXPECT_NE(dot.Out.find("n0 [shape=box, label=\"sky\""), std::string::npos) << dot.Out;
  EXPECT_NE(dot.Out.find("n0 -> n1 [label=\"grey\"];"), std::string::npos) << dot.Out;
  EXPECT_NE(dot.Out.find("label=\"umbrella = take it\""), std::string::npos) << dot.Out;
}

TEST(ExploreCommand, JsonHoldsTheFindingsAndTheSummary) {
  const ToolRun run = RunTool({"explore", Fixtures + "missing-catch-all.rules", "--format=json"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Out.rfind("{\"findings\": [", 0), 0u) << run.Out;
  EXPECT_NE(run.Out.find("\"line\":6,\"column\":4,\"severity\":\"warning\",\"code\":\"asked-derived\""),
            std::string::npos)
      << run.Out;
  EXPECT_NE(run.Out.find("\"message\":\"asked after noise = grind, when = pedalling\""), std::string::npos);
  EXPECT_NE(run.Out.find("\"summary\": {\"paths\":6,\"complete\":true,\"results\":2,"
                         "\"questions\":{\"least\":1,\"median\":2,\"most\":3}"),
            std::string::npos)
      << run.Out;
}

struct UsageCase {
  const char* Name;
  std::vector<std::string> Arguments;
  int ExitCode;
  const char* Says;  // on standard error
};

TEST(ExploreCommand, ExitCodesAndUsage) {
  const std::string car = Examples + "car.rules";
  // Code 2 stands for arguments or files the command cannot work with, 1 for a rule file with a
  // warning or without a goal, 3 for a walk cut short and 0 for none of these. The last row sets
  // its bound at 11, one below the 12 paths of the car rules and so the largest bound that still
  // cuts.
  const UsageCase cases[] = {
      {"no rule file", {"explore"}, 2, "no rule file given"},
      {"two rule files", {"explore", car, car}, 2, "one rule file at a time"},
      {"unknown option", {"explore", car, "--fast"}, 2, "unknown option --fast"},
      {"cover without cases", {"explore", car, "--cover"}, 2, "--cover chooses the paths of --cases"},
      {"no paths", {"explore", car, "--max-paths", "0"}, 2, "--max-paths takes a number of paths from 1"},
      {"seconds not a number", {"explore", car, "--max-seconds", "soon"}, 2, "--max-seconds takes a number"},
      {"a format it does not know", {"explore", car, "--format=svg"}, 2, "--format is text, json or dot"},
      {"tree as json", {"explore", car, "--tree", "--format=json"}, 2, "--tree prints text"},
      {"no such file", {"explore", "no-such.rules"}, 2, "no-such.rules: No such file or directory"},
      {"a rule file that ends the program", {"explore", std::string(QUIMBREL_FIXTURES) + "/check/no-goal.rules"}, 1,
       "no goal statement"},
      {"a case file that cannot be written", {"explore", car, "--cases", "/no-such-folder/car.cases"}, 2,
       "cannot write the case file /no-such-folder/car.cases"},
      {"a warning", {"explore", Fixtures + "catch-all-first.rules"}, 1, ""},
      {"clean", {"explore", car}, 0, ""},
      {"cut short", {"explore", car, "--max-paths", "11"}, 3, ""},
  };
  for (const UsageCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const ToolRun run = RunTool(c.Arguments);
    EXPECT_EQ(run.ExitCode, c.ExitCode) << run.Err;
    EXPECT_NE(run.Err.find(c.Says), std::string::npos) << run.Err;
  }
  const ToolRun help = RunTool({"explore", "--help"});
  EXPECT_EQ(help.ExitCode, 0);
  EXPECT_NE(help.Out.find("exit codes:"), std::string::npos);
  EXPECT_NE(RunTool({"--help"}).Out.find("explore"), std::string::npos);
}

}  // namespace
