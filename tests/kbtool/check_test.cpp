/*
 * Tests the rule file checks at three levels: the findings that CheckRuleFile returns, the text
 * and exit codes of the check command run through RunTool, and the agreement of both with what the
 * program does when it loads the same file. One table of fixtures serves the first and the last
 * level, and a test compares it with the fixture directory so that neither can grow alone.
 * Findings are reduced to short strings by Summary, or to a ProgramVerdict, before they are
 * compared. Tests of how rules are compared with each other write their own rule files instead.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstdio>
#include <sys/stat.h>
#include <filesystem>
#include <string>
#include <vector>

#include "control/startup.h"
#include "kbtool/check/checks.h"
#include "tool_process.h"
#include "platform/headless/headless.h"

namespace {

// Ends in a slash because fixture names are appended as they are. RunProgram also uses it as the
// working directory, so a name such as "../drink.rul" leads to the same file in both.
const std::string Fixtures = std::string(QUIMBREL_FIXTURES) + "/check/";
const std::string Examples = std::string(QUIMBREL_SOURCE_DIR) + "/examples/";

// "LINE:COLUMN severity code" for every finding, in the order printed, and under each
// "  LINE:COLUMN knock-on code" for each note that tells what it caused.
std::vector<std::string> Summary(const FileFindings& findings) {
  // Indexed by the numeric value of Severity, so the order here must follow the order of its
  // enumerators.
  static const char* const Names[] = {"error", "warning", "note"};
  // Generic because it serves both Finding and Note, which each have a position in At.
  auto at = [](const auto& f) { return std::to_string(f.At.Line) + ":" + std::to_string(f.At.Column); };
  std::vector<std::string> lines;
  for (const Finding& f : findings.Found) {
    lines.push_back(at(f) + " " + Names[static_cast<int>(f.Level)] + " " + std::string(f.Code));
    // Notes without the prefix, such as one that tells where a value begins, are left out of the
    // summary. A change to the "knock-on: " wording in the messages would therefore empty the
    // indented lines of the table.
    for (const Note& note : f.Notes())
      if (note.Message.rfind("knock-on: ", 0) == 0) lines.push_back("  " + at(note) + " knock-on " + std::string(note.Code));
  }
  return lines;
}

// One row of the table: a file name relative to Fixtures and the lines Summary must give for it.
// The positions are those in the fixture, so inserting a line there shifts the numbers in its row.
// A file without a goal has no place for its error and gets 0:0.
struct FixtureCase {
  const char* Fixture;
  std::vector<std::string> Findings;
};

// Each kind of finding, at the line and column where the mistake was made, and what it
// caused elsewhere as its knock-ons. A broken statement's error stands where the program
// notices it, or at the statement's keyword when the file ends inside it; both are told.
const FixtureCase FixtureCases[] = {
    {"clean.rules", {}},
    {"words-in-values.rules", {}},
    {"intro-prose.rules", {}},
    {"missing-full-stop.rules", {"5:54 warning swallowed-statement", "  5:4 knock-on single-answer"}},
    {"missing-then.rules", {"6:19 warning swallowed-statement", "  2:7 knock-on asked-derived"}},
    {"then-missing.rules",
     {"5:22 warning swallowed-statement", "  2:7 knock-on goal-not-concluded", "  5:1 knock-on cycle",
      "  5:12 knock-on unconcluded-value"}},
    {"missing-ampersand.rules", {"5:19 warning swallowed-statement", "  7:21 knock-on single-answer"}},
    {"prompt-question-mark.rules",
     {"3:1 warning swallowed-statement", "  3:1 knock-on screen-fit", "  5:21 knock-on no-prompt"}},
    {"value-full-stop.rules", {"4:16 warning value-full-stop", "5:42 warning value-full-stop"}},
    {"ampersand-in-value.rules", {"4:56 error parse-error"}},
    {"misspelt-keywords.rules", {"5:1 warning skipped-words", "7:1 warning skipped-words", "10:1 warning skipped-words"}},
    {"no-goal.rules", {"0:0 error no-goal", "2:1 warning skipped-words"}},
    {"unclosed-comment.rules", {"5:1 warning unclosed-comment", "  4:4 knock-on single-answer"}},
    {"comment-pairs.rules",
     {"4:1 warning unclosed-comment", "  2:7 knock-on goal-not-concluded", "  6:3 knock-on skipped-words",
      "  8:3 knock-on skipped-words"}},
    {"comment-pairs-realigned.rules",
     {"4:1 warning unclosed-comment", "  2:7 knock-on goal-not-concluded", "  6:3 knock-on skipped-words",
      "  8:3 knock-on skipped-words", "  10:3 knock-on skipped-words"}},
    {"not-equal.rules", {"4:10 warning not-equal", "6:14 error parse-error"}},
    {"long-line.rules", {"5:256 warning long-line"}},
    {"code-page.rules", {"3:34 warning code-page", "5:43 warning code-page", "6:21 warning code-page"}},
    {"intro-full-stop.rules", {"2:34 warning intro-full-stop"}},
    {"intro-to-the-end.rules", {"0:0 error no-goal", "3:1 warning intro-full-stop"}},
    {"goal-not-concluded.rules", {"2:7 warning goal-not-concluded"}},
    {"no-prompt.rules", {"4:21 warning no-prompt"}},
    {"single-answer.rules", {"5:21 warning single-answer"}},
    {"similar-values.rules", {"6:11 warning similar-values", "7:11 warning similar-values"}},
    {"similar-names.rules",
     {"6:4 warning similar-names", "  6:1 knock-on masked-rule", "  6:1 knock-on overlapping-rules",
      "  6:4 knock-on no-prompt", "  6:4 knock-on single-answer"}},
    {"similar-names-unreached.rules",
     {"2:4 warning no-prompt", "2:4 warning single-answer", "3:4 warning similar-names",
      "  3:1 knock-on unreached-rule"}},
    {"did-you-mean.rules",
     {"2:7 warning asked-derived", "4:1 warning unused-prompt", "7:13 warning unconcluded-value",
      "7:32 warning unreached-result"}},
    {"overlapping-rules.rules", {"6:1 warning overlapping-rules"}},
    {"contradictory-premises.rules",
     {"5:19 warning contradictory-premises", "  2:7 knock-on asked-derived", "  5:1 knock-on conflicting-rule",
      "  5:44 knock-on unreached-result"}},
    {"repeated-premise.rules", {"4:18 warning repeated-premise"}},
    {"screen-fit.rules",
     {"3:1 warning screen-fit", "5:30 warning screen-fit", "6:1 warning screen-fit", "7:11 warning screen-fit"}},
    {"ignored.rules", {"8:1 warning unreached-rule"}},
    {"unconcluded-value.rules", {"7:13 warning unconcluded-value", "7:31 warning unreached-result"}},
    {"shadowed-rule.rules", {"7:1 warning shadowed-rule", "7:21 warning single-answer"}},
    {"conflicting-rule.rules", {"7:1 warning conflicting-rule"}},
    {"cycle.rules", {"6:1 warning cycle", "6:4 warning asked-derived"}},
    {"unreached.rules", {"5:1 warning unreached-prompt", "6:1 warning unused-prompt", "10:1 warning unreached-rule"}},
    {"duplicate-goal.rules", {"5:1 warning duplicate-goal"}},
    {"second-intro.rules", {"7:1 error second-intro"}},
    {"prompt-to-the-end.rules", {"5:1 error parse-error"}},
    {"rule-to-the-end.rules", {"7:1 error parse-error"}},
    {"equals-missing.rules", {"6:4 error parse-error"}},
    {"goal-two-words.rules", {"2:14 error parse-error"}},
};

TEST(Check, EachKindOfFindingAtItsLine) {
  for (const FixtureCase& c : FixtureCases) {
    SCOPED_TRACE(c.Fixture);
    // Compares whole lists, so an additional finding or a different order fails as surely as a
    // missing one.
    EXPECT_EQ(Summary(CheckRuleFile(Fixtures + c.Fixture)), c.Findings);
  }
}

// A fixture without a row would go untested, and a row whose file is gone would test nothing
// useful. Comparing the two lists of names catches both, and also a name listed twice.
TEST(Check, EveryFixtureIsInTheTable) {
  std::vector<std::string> listed, present;
  for (const FixtureCase& c : FixtureCases) listed.push_back(c.Fixture);
  for (const auto& entry : std::filesystem::directory_iterator(Fixtures)) present.push_back(entry.path().filename());
  // A directory iterator gives entries in no specified order, so both lists are sorted before they
  // are compared.
  std::sort(listed.begin(), listed.end());
  std::sort(present.begin(), present.end());
  EXPECT_EQ(listed, present);
}

}  // namespace

namespace {

TEST(CheckCommand, PrintsEachFindingWithItsSourceLineAndASummary) {
  const std::string file = Fixtures + "missing-full-stop.rules";
  const ToolRun r = RunTool({"check", file});
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_EQ(r.Out,
            file + ":5:54: warning: rule 1 has no full stop: the rule at line 6 is read as part of the "
                   "value of \"fault\" [swallowed-statement]\n"
                   "     5 | if sound = silent & lights = dim then fault = battery\n"
                   "       |                                                      ^\n" +
                file + ":5:47: note: the value of \"fault\" in rule 1 begins here [swallowed-statement]\n"
                       "     5 | if sound = silent & lights = dim then fault = battery\n"
                       "       |                                               ^\n" +
                file + ":5:4: note: knock-on: \"sound\" is asked with a single answer, \"silent\": the user cannot "
                       "answer otherwise [single-answer]\n"
                       "     5 | if sound = silent & lights = dim then fault = battery\n"
                       "       |    ^\n");
  // The summary goes to standard error, which leaves the findings alone on standard output. It
  // counts the warning but not the two notes below it.
  EXPECT_EQ(r.Err, "0 errors and 1 warning in 1 file\n");
}

// What each new kind of finding says the program will do, in its own words.
TEST(Check, MessagesNameTheEffect) {
  const struct {
    const char* Fixture;
    const char* Says;
  } cases[] = {
      {"then-missing.rules", "rule 2 lacks \"then\" or an \"&\" before \"advice\": the value of \"fault\" runs on over "
                             "\"advice = fit new pads\" and the rule at line 6"},
      {"prompt-question-mark.rules", "prompt for \"sound\" has no \"?\": its text runs on to the \"?\" at line 4, over "
                                     "the prompt statement at line 4"},
      {"not-equal.rules", "\"!\" begins a comment: there is no \"!=\""},
      {"comment-pairs.rules", "it runs to the \"!\" at line 6, which opened the next comment, and the rule at "
                              "line 5 in it is not read"},
      {"value-full-stop.rules", "the value of \"pressure\" in rule 1 is \"4 . 5 bar\""},
      {"value-full-stop.rules", "ends rule 2 after \"pump to 4\", and \"5 bar .\" after it is passed over"},
      {"ampersand-in-value.rules", "this \"&\" ends the value of \"advice\" at \"fit new pads\", so \"bed them in\" "
                                   "is read as an attribute"},
      {"did-you-mean.rules", "no rule names \"mian course\" (did you mean \"main course\"?)"},
      {"did-you-mean.rules", "(did you mean \"white\"?)"},
      {"goal-not-concluded.rules", "(did you mean \"fault\"?)"},
      {"overlapping-rules.rules", "rule 2 and rule 1 both hold when \"noise = squeal & pads = thin\""},
      {"contradictory-premises.rules", "\"pads = thick\" and \"pads = thin\" never both hold"},
      {"repeated-premise.rules", "\"pads = thin\" stands twice in rule 1"},
      {"screen-fit.rules", "the consultation window is 75 columns wide, so the line breaks inside \"are\""},
      {"screen-fit.rules", "the pop-up that shows rules is 66 columns wide"},
      {"screen-fit.rules", "a menu row holds 74, so the user sees only"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Fixture);
    // Several rows name the same fixture, and each runs the tool afresh and looks for one piece of
    // the text. The rows thus pin the wording of a message without fixing the rest of the output,
    // which is shown on failure.
    const ToolRun r = RunTool({"check", Fixtures + c.Fixture});
    EXPECT_NE(r.Out.find(c.Says), std::string::npos) << r.Out;
  }
}

TEST(CheckCommand, ErrorsNameTheStatementAndTheLineTheProgramReports) {
  const std::string file = Fixtures + "prompt-to-the-end.rules";
  const ToolRun r = RunTool({"check", file});
  EXPECT_EQ(r.ExitCode, 1);
  // The error stands at the first line of the statement, because that is where the user has to
  // look, while the program reports the line where the file ends. The note at 8:57 carries that
  // second place, and CheckVerdict takes its line from the first note of such an error.
  EXPECT_NE(r.Out.find(file + ":5:1: error: prompt statement starting at line 5 has no closing \"?\": it runs to the end of "
                              "the file [parse-error]\n"),
            std::string::npos)
      << r.Out;
  EXPECT_NE(r.Out.find(file + ":8:57: note: the file ends here"), std::string::npos) << r.Out;
  EXPECT_EQ(r.Err, "1 error and 0 warnings in 1 file\n");
}

TEST(CheckCommand, JsonHoldsTheSameFindings) {
  const std::string file = Fixtures + "conflicting-rule.rules";
  const ToolRun r = RunTool({"check", "--format=json", file});
  EXPECT_EQ(r.ExitCode, 0);
  // The array is flat: a note is an entry of its own directly after its finding, with the same
  // code and the severity "note". Quotation marks inside a message are escaped, and the finding's
  // entry does not refer to its notes.
  EXPECT_EQ(r.Out, "[\n  {\"file\":\"" + file +
                       "\",\"line\":7,\"column\":1,\"severity\":\"warning\",\"code\":\"conflicting-rule\","
                       "\"message\":\"rule 3 never fires, and conflicts with rule 1: rule 1 comes before it, needs no "
                       "premise that this rule lacks, and concludes \\\"fault = battery\\\" where this rule "
                       "concludes \\\"fault = switch\\\"\"},\n  {\"file\":\"" +
                       file +
                       "\",\"line\":5,\"column\":1,\"severity\":\"note\",\"code\":\"conflicting-rule\","
                       "\"message\":\"rule 1 is here\"}\n]\n");
  // Without findings the output is still a valid JSON document, an empty array and not an empty
  // text.
  EXPECT_EQ(RunTool({"check", "--format=json", Fixtures + "clean.rules"}).Out, "[]\n");
}

// A code-scanning service reads the findings as SARIF 2.1.0: a result a finding, at its
// place, the notes as related locations, a path with blanks as a URI.
TEST(CheckCommand, SarifForCodeScanning) {
  // The blanks in the directory and file names must come out as %20 in the URI, so the fixture is
  // copied to such a path.
  const std::string dir = TempPath("sarif dir");
  std::filesystem::create_directories(dir);
  const std::string file = dir + "/a rule file.rules";
  // The directory and the copy may be left from an earlier run. create_directories accepts an
  // existing directory, and overwrite_existing keeps copy_file from failing on an existing file.
  std::filesystem::copy_file(Fixtures + "conflicting-rule.rules", file, std::filesystem::copy_options::overwrite_existing);
  const ToolRun r = RunTool({"check", "--format=sarif", file});
  EXPECT_EQ(r.ExitCode, 0);
  // The parts are searched for one by one because the URI begins with the path of the temporary
  // directory, which differs between machines. The search ends one part before that path and
  // begins the next after it. Their order in the output is not tested.
  for (const std::string part :
       {"{\"$schema\":\"https://json.schemastore.org/sarif-2.1.0.json\",\"version\":\"2.1.0\",\"runs\":[{\"tool\":"
        "{\"driver\":{\"name\":\"quimbrel-kb\",",
        "\"rules\":[{\"id\":\"conflicting-rule\"}]}},\"results\":[\n  {\"ruleId\":\"conflicting-rule\",\"level\":"
        "\"warning\",\"message\":{\"text\":\"rule 3 never fires",
        "\"locations\":[{\"physicalLocation\":{\"artifactLocation\":{\"uri\":\"",
        "sarif%20dir/a%20rule%20file.rules\"},\"region\":{\"startLine\":7,\"startColumn\":1}}}],"
        "\"relatedLocations\":[{\"id\":0,\"physicalLocation\":",
        "\"region\":{\"startLine\":5,\"startColumn\":1}},\"message\":{\"text\":\"rule 1 is here\"}}]}\n]}]}\n"}) {
    EXPECT_NE(r.Out.find(part), std::string::npos) << part << "\n" << r.Out;
  }
}

// The table sets out the rule for exit codes: 0 for a run with no findings or only warnings, 1 for
// an error or, with --strict, a warning, and 2 when a file cannot be read or the arguments are
// wrong. One bad file among clean ones decides the result for the run.
TEST(CheckCommand, ExitCodes) {
  const struct {
    const char* Name;
    std::vector<std::string> Arguments;
    int ExitCode;
  } cases[] = {
      {"clean", {"check", Fixtures + "clean.rules"}, 0},
      {"warnings only", {"check", Fixtures + "cycle.rules"}, 0},
      {"warnings with --strict", {"check", "--strict", Fixtures + "cycle.rules"}, 1},
      {"clean with --strict", {"check", "--strict", Fixtures + "clean.rules"}, 0},
      {"an error", {"check", Fixtures + "second-intro.rules"}, 1},
      {"an error among clean files", {"check", Fixtures + "clean.rules", Fixtures + "no-goal.rules"}, 1},
      {"a file that does not exist", {"check", Fixtures + "clean.rules", Fixtures + "missing.rules"}, 2},
      {"a directory", {"check", Fixtures}, 2},
      {"no file", {"check"}, 2},
      {"an unknown option", {"check", "--pedantic", Fixtures + "clean.rules"}, 2},
      {"an unknown format", {"check", "--format=xml", Fixtures + "clean.rules"}, 2},
      {"sarif", {"check", "--format=sarif", Fixtures + "clean.rules"}, 0},
      {"a format given apart", {"check", "--format", "json", Fixtures + "clean.rules"}, 0},
      {"help", {"check", "--help"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(RunTool(c.Arguments).ExitCode, c.ExitCode);
  }
}

TEST(CheckCommand, AFileThatCannotBeReadIsNamedOnStandardError) {
  const ToolRun r = RunTool({"check", Fixtures + "missing.rules"});
  EXPECT_EQ(r.Out, "");
  // Looks for the message inside standard error rather than comparing the whole text, as a summary
  // may stand there too. Standard output must stay empty, so that a reader of the findings does
  // not meet the message.
  EXPECT_NE(r.Err.find("quimbrel-kb check: " + Fixtures + "missing.rules: No such file or directory\n"), std::string::npos)
      << r.Err;
}

TEST(CheckCommand, NoColourOutsideATerminal) {
  for (bool noColour : {false, true}) {
    // Set in this process so that the tool inherits it, and removed directly after the run so that
    // later tests do not see it. The last argument replaces a value that is already there.
    if (noColour) setenv("NO_COLOR", "1", 1);
    const ToolRun r = RunTool({"check", Fixtures + "cycle.rules"});
    unsetenv("NO_COLOR");
    // \033 is the escape character that begins a colour sequence, so its absence shows that no
    // colour was written, with the variable or without it.
    EXPECT_EQ(r.Out.find('\033'), std::string::npos) << noColour;
  }
}

TEST(CheckCommand, TheExamplesGiveNoFindingEvenWhenStrict) {
  for (const char* example : {"umbrella.rules", "drinks.rules", "car.rules"}) {
    SCOPED_TRACE(example);
    const ToolRun r = RunTool({"check", "--strict", Examples + example});
    // With --strict a single warning would give 1, so this also fails when a new kind of warning
    // applies to one of the examples.
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(r.Out, "");
  }
}

}  // namespace

namespace {

// What the program itself makes of a file: a whole run on the headless back end, Esc at
// the first key the program waits for, and the break key at the next.
struct ProgramVerdict {
  int ExitCode = -1;
  // Stays None for a file that loads, in which case Report and Line keep their defaults as well.
  LoadFailure::Kind What = LoadFailure::None;
  std::string Report;  // "= expected, not \"&\"" from the parsing-error report
  int Line = 0;        // its "Error occurred at line"
};

ProgramVerdict RunProgram(const std::string& fixture) {
  // The fixture is passed as a relative name and found through the working directory. The script
  // takes the snapshot first, at the first wait for a key, so that it shows the error report
  // before Esc or the break key can change the screen.
  const RunResult r = RunHeadless({.Args = {fixture}, .WorkingDirectory = Fixtures},
                                  Script{keys::Snap(), keys::Esc(), keys::Break()}, ProgramMain);
  // LastLoadFailure is not part of the run's result, so it is read directly after the run and
  // before another one can change it.
  ProgramVerdict v{.ExitCode = r.ExitCode, .What = LastLoadFailure.What};
  // A run that ended without waiting for a key has no screen to read, so the verdict holds just
  // the exit code and the kind of failure.
  if (r.Snapshots.empty()) return v;
  // Screen rows count from 1, and there are 25 of them.
  for (int y = 1; y <= 25; ++y) {
    std::string row = r.Snapshots[0].Row(y);
    // On a row of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole row is
    // erased and matches neither text below.
    row.erase(row.find_last_not_of(' ') + 1);
    if (row.rfind("Parsing error: ", 0) == 0) v.Report = row.substr(15);
    if (row.rfind("Error occurred at line ", 0) == 0) v.Line = std::stoi(row.substr(23));
  }
  return v;
}

// The same, as check tells it.
ProgramVerdict CheckVerdict(const std::string& fixture) {
  const FileFindings findings = CheckRuleFile(Fixtures + fixture);
  // The exit code for a file without errors: the program loads it and runs until the script's
  // break key ends it, which gives 255. The loop replaces it at the first error.
  ProgramVerdict v{.ExitCode = 255};
  for (const Finding& f : findings.Found) {
    // Warnings do not stop the program from loading a file, so they have no part in the verdict.
    if (f.Level != Severity::Error) continue;
    v.ExitCode = 1;
    v.What = f.Code == "no-goal" ? LoadFailure::NoGoalStatement
             : f.Code == "second-intro" ? LoadFailure::SecondIntro
                                        : LoadFailure::ParsingError;
    if (f.Code != "parse-error") break;
    // The position found is that of the blank after the closing quotation mark. The mark is
    // therefore at expected - 1 and the character at expected - 2, which holds as long as the
    // expected token is a single character.
    const std::size_t expected = f.Message().find(" expected, not ");
    if (expected != std::string::npos) {
      // "rule starting at line 5: "=" expected, not "&"": the program writes the character bare.
      v.Report = std::string(f.Message().substr(expected - 2, 1)) + std::string(f.Message().substr(expected));
      v.Line = f.At.Line;
    } else {
      // The file ended inside the statement: the program reports the token "" at the last line.
      v.Report = f.Message();
      // Depends on the note about the end of the file being the first one. The error's own
      // position is the start of the statement, which is not the line the program reports.
      v.Line = f.Notes().empty() ? 0 : f.Notes()[0].At.Line;
    }
    // The first error decides, as the program stops loading there and never reports a second.
    break;
  }
  return v;
}

TEST(CheckAgreement, EveryFixtureAsTheProgramTakesIt) {
  for (const FixtureCase& c : FixtureCases) {
    SCOPED_TRACE(c.Fixture);
    const ProgramVerdict program = RunProgram(c.Fixture), check = CheckVerdict(c.Fixture);
    EXPECT_EQ(check.ExitCode, program.ExitCode);
    // For any other exit code there is no load failure to compare. The exit codes themselves have
    // already been compared.
    if (program.ExitCode != 1) continue;
    EXPECT_EQ(check.What, program.What);
    EXPECT_EQ(check.Line, program.Line);
    // An empty token means that the file ended inside a statement. The two sides word this
    // differently, so only the sense of the message is tested here, while the line was compared
    // above like any other.
    if (program.Report.find("not \"\"") != std::string::npos) {
      EXPECT_NE(check.Report.find("it runs to the end of the file"), std::string::npos) << check.Report;
    } else {
      EXPECT_EQ(check.Report, program.Report);
    }
  }
}

}  // namespace

namespace {

TEST(CheckCommand, AFifoIsNoRuleFileAndHoldsNothingUp) {
  const std::string fifo = TempPath("check.fifo");
  const std::string cases = TempFile("fifo.cases", "case: any\n  expect: x = y\n");
  // Opening a FIFO for reading normally waits until someone opens it for writing, and nobody does
  // here. A command that opened the path without looking at its type would hang. mkfifo fails if
  // the path exists, which is why the test removes it at the end.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::vector<std::vector<std::string>> commands = {
      {"check", fifo}, {"graph", fifo}, {"run", fifo}, {"test", fifo, cases}};
  for (const auto& command : commands) {
    SCOPED_TRACE(command[0]);
    const ToolRun r = RunTool(command);
    // check and graph give 2 for a file they cannot read, while run and test give 1. The message
    // is the same for the four commands.
    EXPECT_EQ(r.ExitCode, command[0] == "check" || command[0] == "graph" ? 2 : 1);
    EXPECT_NE(r.Err.find(fifo + ": not a regular file"), std::string::npos) << r.Err;
  }
  // The checks in the loop are EXPECTs, which do not leave the function, so this is reached even
  // when one of them fails.
  std::remove(fifo.c_str());
}

// Beyond a dozen premises only some of a rule's subsets are looked up: the same set, one
// premise, or all but one.
TEST(Check, RulesWithManyPremisesAreComparedToo) {
  // Builds a premise list with numbered names: for "p" and 2 it gives "p0 = yes & p1 = yes". Equal
  // arguments give equal sets, and different names give sets with nothing in common.
  auto premises = [](const char* name, int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += (i ? " & " : "") + std::string(name) + std::to_string(i) + " = yes";
    return text;
  };
  const std::string file = TempFile("many.rules", "goal (x)\n"
                                                  "if " + premises("p", 14) + " then x = a.\n"
                                                  "if " + premises("p", 14) + " then x = b.\n"
                                                  "if q = yes then y = c.\n"
                                                  "if " + premises("r", 13) + " & q = yes then y = c.\n"
                                                  "if " + premises("s", 13) + " & q = no then y = c.\n");
  std::vector<std::string> found;
  // Keeps the findings that compare rules. "-rule" also matches overlapping-rules, so an overlap
  // would show up in the list, while unreached-rule is left out because it does not come from
  // comparing premises.
  for (const Finding& f : CheckRuleFile(file).Found)
    if (f.Code.find("-rule") != std::string::npos && f.Code != "unreached-rule")
      found.push_back(std::to_string(f.At.Line) + " " + std::string(f.Code));
  EXPECT_EQ(found, (std::vector<std::string>{"3 conflicting-rule", "5 shadowed-rule"}));
}

// Earlier rules that together hold wherever a later rule holds, over the menus of the
// questions they split on; the finding names them and notes each.
TEST(Check, ARuleMaskedBySeveralEarlierRules) {
  const std::string header = "goal (fault)\nprompt (sound) = What does the engine sound like?\n";
  // For a later rule that needs "lights = dim", the first of these holds when sound is "silent"
  // and the second when it is "clicks". Together they cover both values, although neither does so
  // alone. The cases then add a value such as "whine", let a rule conclude sound, or change the
  // order, and the cover no longer holds.
  const std::string covering = "if sound = silent & lights = dim then fault = battery.\n"
                               "if sound = clicks then fault = starter.\n";
  const struct {
    const char* Name;
    std::string Rules;
    std::vector<std::string> Found;  // "LINE code: message" of the rule findings, then "LINE note"
  } cases[] = {
      {"masked by two rules together", covering + "if lights = dim then fault = wiring.\n",
       {"5 masked-rule: rule 3 never fires: rules 1 and 2 come before it and conclude \"fault\" as well, and "
        "whatever the answer to \"sound\", one of them holds wherever this rule holds",
        "3 note", "4 note"}},
      {"not masked when one value is left uncovered",
       covering + "if lights = dim then fault = wiring.\nif sound = whine then fault = belt.\n", {}},
      {"masked by three rules over two questions",
       "if sound = silent & lights = dim then fault = battery.\nif sound = silent & lights = bright then fault = "
       "switch.\nif sound = clicks then fault = starter.\nif fuel = low then fault = fuel.\n",
       {"6 masked-rule: rule 4 never fires: rules 1, 2 and 3 come before it and conclude \"fault\" as well, and "
        "whatever the answer to \"sound\" and \"lights\", one of them holds wherever this rule holds",
        "3 note", "4 note", "5 note"}},
      {"not masked over a derived attribute, which may be asked with any value",
       covering + "if lights = dim then fault = wiring.\nif noise = loud then sound = clicks.\n", {}},
      {"not masked by rules after it",
       "if lights = dim then fault = wiring.\nif sound = clicks then fault = starter.\n"
       "if sound = silent then fault = battery.\n",
       {}},
      {"not masked when an answers statement offers a value no earlier rule needs",
       "answers (sound) = silent & clicks & whine.\n" + covering + "if lights = dim then fault = wiring.\n", {}},
      {"masked over the values an answers statement lists, not the ones the rules name",
       "answers (sound) = silent & clicks.\n" + covering +
           "if sound = whine then fault = belt.\nif lights = dim then fault = wiring.\n",
       {"7 masked-rule: rule 4 never fires: rules 1 and 2 come before it and conclude \"fault\" as well, and "
        "whatever the answer to \"sound\", one of them holds wherever this rule holds",
        "4 note", "5 note"}},
      {"not masked where the earlier rules need other answers than it has",
       covering + "if sound = silent & lights = bright then fault = wiring.\n", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::string> found;
    for (const Finding& f : CheckRuleFile(TempFile("masked.rules", header + c.Rules)).Found) {
      // Findings of other kinds may arise too, since the header has a prompt for sound alone, and
      // they are not what is tested here.
      if (f.Code != "masked-rule" && f.Code != "shadowed-rule" && f.Code != "conflicting-rule") continue;
      found.push_back(std::to_string(f.At.Line) + " " + std::string(f.Code) + ": " + std::string(f.Message()));
      // Each note goes directly after its finding, so the list also shows which earlier rules are
      // named and in which order.
      for (const Note& note : f.Notes()) found.push_back(std::to_string(note.At.Line) + " note");
    }
    EXPECT_EQ(found, c.Found);
  }
}

// A rule of twenty thousand premises, all concluded by one rule, and a later one that
// needs one premise more: the search once looked up every premise set one smaller and
// ran out of memory on such a file.
TEST(Check, ARuleOfTwentyThousandPremisesIsComparedWhole) {
  constexpr int N = 20000;
  std::string premises, conclusions;
  // Each premise has a line of its own. Lines that are too long are a finding of their own, and
  // the expected list below has no room for it.
  for (int i = 1; i <= N; ++i) {
    premises += (i == 1 ? "if p" : "& p") + std::to_string(i) + " = y\n";
    conclusions += (i == 1 ? "then p" : "& p") + std::to_string(i) + " = y\n";
  }
  const std::string file = TempFile("deep.rules", "goal (g)\nif s = y\n" + conclusions + ".\n" + premises +
                                                      "then g = y.\n" + premises + "& s = y then g = y.\n");
  std::vector<std::string> found;
  // Nothing is filtered here, so the list holds the whole result of the check.
  for (const Finding& f : CheckRuleFile(file).Found) found.push_back(std::to_string(f.At.Line) + " " + std::string(f.Code));
  EXPECT_EQ(found, (std::vector<std::string>{"2 no-prompt", "2 single-answer", std::to_string(2 * N + 5) + " shadowed-rule"}));
}

// Each finding of the program's own reader fixtures agrees too.
TEST(CheckAgreement, TheReadersFixturesAsTheProgramTakesThem) {
  // The names go up one directory from Fixtures, which both functions put before them.
  for (const char* fixture : {"../drink.rul", "../drink-line10.rul", "../goal.rul", "../no-goal.rul"}) {
    SCOPED_TRACE(fixture);
    const ProgramVerdict program = RunProgram(fixture), check = CheckVerdict(fixture);
    EXPECT_EQ(check.ExitCode, program.ExitCode);
    EXPECT_EQ(check.What, program.What);
    EXPECT_EQ(check.Line, program.Line);
    // The reports are compared directly, with no exception for a file that ends inside a
    // statement. Such a fixture would fail here, because the two sides word that case differently,
    // and belongs in the table above.
    EXPECT_EQ(check.Report, program.Report);
  }
}

}  // namespace
