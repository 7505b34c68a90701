// Rule files with and without an answers statement: the menu the screen program shows on
// the headless back end, the values run offers for the same question, and what check
// finds, for each.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "inference/rule_run.h"
#include "kbtool/check/checks.h"
#include "tool_process.h"

namespace {

using namespace keys;

// Soil is asked first; w needs it.
const std::string Head = "goal (w)\nprompt (soil) = How is the soil?\n";
const std::string Rules = "if soil = dry then w = yes.\nif soil = damp then w = no.\n";

struct MenuCase {
  const char* Name;
  std::string File;
  std::vector<std::string> Before;  // values of the questions before, on their menus
  std::string Asked;                // whose menu is shown
  std::vector<std::string> Menu;
  std::vector<std::string> Findings;  // "LINE:COLUMN severity code", notes as findings
};

const MenuCase Cases[] = {
    {"no answers statement: the values of the rules, in their order", Head + Rules, {}, "soil", {"dry", "damp"}, {}},
    {"before the rules: the listed values in their order",
     Head + "answers (soil) = soggy & damp & dry.\n" + Rules,
     {},
     "soil",
     {"soggy", "damp", "dry"},
     {"1:7 warning asked-derived", "0:0 note asked-derived", "3:18 note unused-answer"}},
    {"after the rules: the same",
     Head + Rules + "answers (soil) = soggy & damp & dry.\n",
     {},
     "soil",
     {"soggy", "damp", "dry"},
     {"1:7 warning asked-derived", "0:0 note asked-derived", "5:18 note unused-answer"}},
    {"values the rules name and the list lacks are no answers",
     Head + "answers (soil) = damp & dry.\n" + Rules + "if soil = Damp then w = no.\nif soil = mud then w = no.\n",
     {},
     "soil",
     {"damp", "dry"},
     {"6:11 warning unlisted-value", "3:10 note unlisted-value", "7:11 warning unlisted-value",
      "3:10 note unlisted-value"}},
    {"a repeated value is offered once",
     Head + "answers (soil) = damp & dry & damp.\n" + Rules,
     {},
     "soil",
     {"damp", "dry"},
     {"3:31 warning repeated-answer", "3:18 note repeated-answer"}},
    {"a second statement for one attribute replaces the first",
     Head + "answers (soil) = dry & damp & soggy.\n" + Rules + "answers (soil) = damp & dry.\n",
     {},
     "soil",
     {"damp", "dry"},
     {"6:1 warning duplicate-answers", "3:1 note duplicate-answers"}},
    {"a list of one value",
     Head + "answers (soil) = dry.\n" + Rules,
     {},
     "soil",
     {"dry"},
     {"3:10 warning single-answer", "5:11 warning unlisted-value", "3:10 note unlisted-value",
      "5:25 warning unreached-result", "5:1 note unreached-result"}},
    {"a derived attribute asked when no rule holds offers its list",
     Head + "answers (soil) = dry & I cannot tell.\nanswers (thirst) = none & a little & a lot.\n"
            "if soil = dry then thirst = a lot.\nif thirst = a lot then w = water.\nif thirst = none then w = wait.\n"
            "if thirst = a little then w = a drop.\n",
     {"I cannot tell"},
     "thirst",
     {"none", "a little", "a lot"},
     {"3:24 note unused-answer", "6:4 warning asked-derived", "0:0 note asked-derived",
      "7:13 warning unconcluded-value", "8:13 warning unconcluded-value"}},
    {"a derived attribute's conclusion that its list lacks",
     Head + "answers (w) = water & wait.\nanswers (soil) = dry & damp & wet & frozen.\n"
            "if soil = dry then w = water.\nif soil = damp then w = wait.\nif soil = wet then w = drain it.\n",
     {"frozen"},
     "w",
     {"water", "wait"},
     {"1:7 warning asked-derived", "0:0 note asked-derived", "4:37 note unused-answer", "7:24 warning unlisted-conclusion",
      "3:10 note unlisted-conclusion"}},
    {"a list for an attribute that no rule names",
     Head + Rules + "answers (colour) = red & blue.\n",
     {},
     "soil",
     {"dry", "damp"},
     {"5:10 warning unused-answers"}},
    {"a rule that only fills a menu",
     Head + Rules + "if soil = soggy then filler = x.\n",
     {},
     "soil",
     {"dry", "damp", "soggy"},
     {"1:7 warning asked-derived", "0:0 note asked-derived", "5:1 warning filler-rule"}},
};

std::string Trimmed(std::string row) { return row.substr(0, row.find_last_not_of(' ') + 1); }

// The menu rows of the question on Screen, without their numbers.
std::vector<std::string> MenuOn(const Screen& s) {
  std::vector<std::string> values;
  for (int k = 1; k <= 15; ++k) {
    const std::string row = Trimmed(WindowRow(s, k + 3)), number = " " + std::to_string(k) + " - ";
    if (row.rfind(number, 0) != 0) break;
    values.push_back(row.substr(number.size()));
  }
  return values;
}

// The screen program, each question before answered on its menu.
std::vector<std::string> ScreenMenu(const MenuCase& c) {
  Script script;
  for (const std::string& value : c.Before) {
    const std::vector<std::string> menu = MenuOn(RunRules(c.File, script).Final);
    const auto at = std::find(menu.begin(), menu.end(), value);
    if (at == menu.end()) return {"no row for " + value};
    script = script + Pick(static_cast<int>(at - menu.begin()) + 1);
  }
  return MenuOn(RunRules(c.File, script).Final);
}

// What run says of the question it has no answer for.
std::string RunsValues(const MenuCase& c, const std::string& file) {
  std::vector<std::string> args = {"run", file};
  // The asked attribute of each question before: the one whose menu holds the value.
  for (const std::string& value : c.Before) args.insert(args.end(), {"--answer", "soil = " + value});
  const ToolRun r = RunTool(args);
  EXPECT_EQ(r.ExitCode, 3) << r.Err;
  const std::size_t at = r.Err.find("; its values are: ");
  return at == std::string::npos ? r.Err : r.Err.substr(at + 18, r.Err.find('\n', at) - at - 18);
}

std::vector<std::string> Summary(const FileFindings& findings) {
  static const char* const Names[] = {"error", "warning", "note"};
  std::vector<std::string> lines;
  for (const Finding& f : findings.Found) {
    lines.push_back(std::to_string(f.At.Line) + ":" + std::to_string(f.At.Column) + " " +
                    Names[static_cast<int>(f.Level)] + " " + std::string(f.Code));
    for (const Note& n : f.Notes())
      lines.push_back(std::to_string(n.At.Line) + ":" + std::to_string(n.At.Column) + " note " + std::string(n.Code));
  }
  return lines;
}

TEST(AnswersStatement, MenuOnTheScreenValuesOfRunAndFindingsOfCheck) {
  for (const MenuCase& c : Cases) {
    SCOPED_TRACE(c.Name);
    const std::string file = TempFile("menu.rules", c.File);
    std::string listed;
    for (const std::string& v : c.Menu) listed += (listed.empty() ? "" : ", ") + v;
    EXPECT_EQ(ScreenMenu(c), c.Menu);
    EXPECT_EQ(RunsValues(c, file), listed);
    EXPECT_EQ(Summary(CheckRuleFile(file)), c.Findings);
  }
}

}  // namespace

namespace {

// Each finding's words: what is wrong, and what the program does because of it.
TEST(AnswersStatement, CheckSaysWhatEachListDoes) {
  const std::string file = TempFile("lists.rules",
                                    "goal (w)\n"
                                    "prompt (soil) = How is the soil?\n"
                                    "answers (soil) = damp & dry & damp.\n"
                                    "if soil = dry then w = yes.\n"
                                    "if soil = Damp then w = no.\n"
                                    "answers (soil) = damp & dry & bone dry.\n"
                                    "answers (colour) = red.\n"
                                    "answers (w) = yes & no.\n"
                                    "if soil = bone dry then w = maybe.\n"
                                    "prompt (leaves) = How do the leaves look?\n"
                                    "if soil = damp & leaves = firm then w = no.\n"
                                    "if leaves = limp then note = x.\n");
  std::vector<std::string> messages;
  for (const Finding& f : CheckRuleFile(file).Found) {
    messages.push_back(std::string(f.Code) + ": " + std::string(f.Message()));
    for (const Note& n : f.Notes()) messages.push_back("  " + n.Message);
  }
  EXPECT_EQ(messages,
            (std::vector<std::string>{
                "asked-derived: no rule for the goal \"w\" held, so the user is asked \"What is the value of w?\"",
                "  asked after soil = damp, leaves = limp",
                "repeated-answer: \"damp\" is listed twice for \"soil\": the menu shows it once, where it is listed first",
                "  it is listed first here",
                "unlisted-value: \"Damp\" is not among the answers listed for \"soil\" (did you mean \"damp\"?): rule 2 "
                "never holds",
                "  the answers for \"soil\" are listed here",
                "duplicate-answers: second answers statement for \"soil\": it replaces the list at line 3",
                "  the list it replaces is here",
                "unused-answers: the answers for \"colour\" are never offered: no rule names \"colour\"",
                "unlisted-conclusion: \"maybe\" is not among the values listed for \"w\": rule 3 still concludes it, but "
                "were \"w\" asked, its menu would not offer it",
                "  the values of \"w\" are listed here",
                "filler-rule: rule 5 is never tried (the goal \"w\" depends on nothing it concludes), and only puts "
                "\"limp\" in the menu of \"leaves\": if that is what it is for, say so with \"answers (leaves) = firm & "
                "limp.\" instead",
            }));
}

}  // namespace

namespace {

// A broken answers statement, as check tells it and as the program reports it.
TEST(AnswersStatement, CheckTellsABrokenStatementWhereTheProgramDoes) {
  const struct {
    const char* Name;
    std::string File;
    std::string Message;  // check's
    std::string Report;   // the program's, row 20 of the loading screen
  } cases[] = {
      {"no parenthesis", "goal (g)\nanswers soil = dry.\n",
       "answers statement starting at line 2: \"(\" expected, not \"soil\"", "Parsing error: ( expected, not \"soil\""},
      {"no equals sign", "goal (g)\nanswers (soil)\ndry & damp.\n",
       "answers statement starting at line 2: \"=\" expected, not \"dry\"", "Parsing error: = expected, not \"dry\""},
      {"no full stop", "goal (g)\nanswers (soil) = dry &\n damp\n",
       "answers statement starting at line 2 has no full stop: it runs to the end of the file",
       "Parsing error: . expected, not \"\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const FileFindings findings = CheckRuleFile(TempFile("broken.rules", c.File));
    ASSERT_FALSE(findings.Found.empty());
    EXPECT_EQ(findings.Found.front().Code, "parse-error");
    EXPECT_EQ(findings.Found.front().Message(), c.Message);
    const RunResult r = RunRules(c.File, {Snap(), Enter()});
    ASSERT_FALSE(r.Snapshots.empty());
    EXPECT_EQ(Trimmed(r.Snapshots[0].Row(20)), c.Report);
  }
}

// A rule that lost its full stop before an answers statement, and an "answer" misspelt.
TEST(AnswersStatement, CheckSeesTheStatementSwallowedOrMisspelt) {
  std::vector<std::string> found;
  for (const Finding& f : CheckRuleFile(TempFile("slips.rules",
                                                 "goal (w)\n"
                                                 "if soil = dry then w = yes\n"
                                                 "answers (soil) = dry.\n"
                                                 "answer (leaves) = firm & limp.\n"
                                                 "if soil = damp then w = no.\n"))
                              .Found) {
    found.push_back(std::string(f.Code) + ": " + std::string(f.Message()));
    for (const Note& note : f.Notes()) found.push_back("  " + std::string(note.Code) + ": " + note.Message);
  }
  // The list read into the rule's value leaves "soil" without a prompt: a knock-on of the rule's mistake.
  EXPECT_EQ(found,
            (std::vector<std::string>{
                "swallowed-statement: rule 1 has no full stop: the answers statement at line 3 is read as part of "
                "the value of \"w\"",
                "  swallowed-statement: the value of \"w\" in rule 1 begins here",
                "  no-prompt: knock-on: \"soil\" is asked but has no prompt: the user sees \"What is the value of "
                "soil?\"",
                "skipped-words: words skipped between statements: \"answer ( leaves ) = firm & limp .\" (is \"answer\" "
                "a misspelt \"answers\"?)",
            }));
}

// An answers statement without its full stop swallows the goal: told though nothing loads.
TEST(AnswersStatement, CheckSeesTheGoalSwallowedByAList) {
  std::vector<std::string> found;
  for (const Finding& f : CheckRuleFile(TempFile("no-stop.rules", "answers (soil) = dry & damp\ngoal (w)\n"
                                                                  "if soil = dry then w = yes.\n"))
                              .Found)
    found.push_back(std::to_string(f.At.Line) + ":" + std::to_string(f.At.Column) + " " + std::string(f.Code) + ": " + std::string(f.Message()));
  EXPECT_EQ(found, (std::vector<std::string>{
                       "0:0 no-goal: no goal statement: the program ends with \"No goal statement found!\"",
                       "2:1 swallowed-statement: a value listed for \"soil\" holds \"goal\": the goal statement at "
                       "line 2 is read as part of it (is a full stop missing?)",
                   }));
}

// A list that lost its full stop and swallowed a prompt and a rule: what follows from it
// are notes under it, the value it meant among them.
TEST(AnswersStatement, ASwallowingListClaimsItsKnockOns) {
  const FileFindings findings = CheckRuleFile(TempFile("swallowing.rules", "goal (w)\nanswers (soil) = dry & damp\n"
                                                                           "prompt (soil) = How is the soil?\n"
                                                                           "if soil = dry then w = yes.\n"
                                                                           "if soil = damp then w = no.\n"));
  std::vector<std::string> warnings, knockOns;
  for (const Finding& f : findings.Found) {
    if (f.Level != Severity::Warning) continue;
    warnings.push_back(std::to_string(f.At.Line) + ":" + std::to_string(f.At.Column) + " " + std::string(f.Code));
    for (const Note& note : f.Notes())
      if (note.Message.rfind("knock-on: ", 0) == 0) knockOns.push_back(std::string(note.Code));
  }
  // The result that the lost value starves is found by the walk, apart from the list's mistake.
  EXPECT_EQ(warnings, (std::vector<std::string>{"3:1 swallowed-statement", "5:25 unreached-result"}));
  EXPECT_EQ(knockOns, (std::vector<std::string>{"asked-derived", "no-prompt", "unlisted-value"}));
}

// Coverage counts a listed answer that no rule names: a case must give it.
TEST(AnswersStatement, CoverageListsTheAnswersNoCaseGave) {
  const std::string cases = TempFile("one.cases", "case: soggy\n  soil feel = soggy\n  expect: watering = leave it alone\n");
  const ToolRun r = RunTool({"test", "examples/houseplant.rules", cases, "--coverage"});
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_NE(r.Out.find("coverage: 2 of 12 rules fired, 1 of 11 values answered\n"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("  never answered: soil feel = I would rather not look\n"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("  never answered: plant = other leafy plant\n"), std::string::npos) << r.Out;
}

}  // namespace
