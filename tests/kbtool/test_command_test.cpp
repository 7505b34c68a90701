// quimbrel-kb test as a process: case files, their failures, a real regression and its
// update, workers, coverage, and every exit code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tool_process.h"

namespace {

const std::string Umbrella = "examples/umbrella.rules";
const std::string Fixtures = "tests/fixtures/kbtool/";
// FileText reads in the test's own process, whose directory may be another one, so the examples
// need the full path there. The tool itself gets relative paths.
const std::string Source = std::string(QUIMBREL_SOURCE_DIR) + "/";

// One unreadable case file ends the command before any case is reported: standard output stays
// empty and the exit code is 2.
TEST(TestCommand, ACaseFileThatCannotBeReadIsAUsageError) {
  // Message follows directly after the file name and a colon. It begins with a line number where
  // the fault has a line, and with a blank where it concerns the file as a whole.
  const struct {
    const char* File;
    std::string Message;
  } cases[] = {
      {"answer-before-case.cases", "1: a case file begins each case with \"case: NAME\""},
      {"unnamed.cases", "1: a case needs a name: case: NAME"},
      {"fired-words.cases", "3: expect-fired: takes rule numbers, as in: expect-fired: 3 12 7"},
      {"mixed-order.cases", "4: a case takes either expect: or expect-ordered: lines, not both"},
      {"not-an-answer.cases", "2: not an answer: \"the sky is clear\" (write name = value)"},
      {"expect-without-value.cases", "3: not an expectation: write expect: name = value"},
      {"missing.cases", " No such file or directory"},
      {"no-case.cases", " holds no case: each case begins with \"case: NAME\""},
      {"unclosed-comment.cases",
       "2: a comment opened on this line is never closed: the rest of the file is part of it"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    const ToolRun r = RunTool({"test", Umbrella, Fixtures + c.File});
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, "quimbrel-kb test: " + Fixtures + c.File + ":" + c.Message +
                         "\ntry 'quimbrel-kb test --help'\n");
  }
}

// Mistakes on the command line give 2 and point to --help. A rule file that is missing or has no
// goal gives 1 without that hint, because the command line itself was in order.
TEST(TestCommand, UsageAndARuleFileThatCannotBeUsed) {
  const struct {
    const char* Name;
    std::vector<std::string> Args;
    int ExitCode;
    std::string Err;
  } cases[] = {
      {"no case file",
       {"test", Umbrella},
       2,
       "quimbrel-kb test: give a rule file and at least one case file\ntry 'quimbrel-kb test "
       "--help'\n"},
      {"no processes",
       {"test", Umbrella, "examples/umbrella.cases", "-j", "0"},
       2,
       "quimbrel-kb test: -j takes a number of processes from 1, not '0'\ntry 'quimbrel-kb test "
       "--help'\n"},
      {"an unknown option",
       {"test", Umbrella, "examples/umbrella.cases", "--fast"},
       2,
       "quimbrel-kb test: unknown option --fast\ntry 'quimbrel-kb test --help'\n"},
      {"a rule file that does not exist",
       {"test", "missing.rules", "examples/umbrella.cases"},
       1,
       "quimbrel-kb test: missing.rules: No such file or directory\n"},
      {"a rule file without a goal",
       {"test", "tests/fixtures/no-goal.rul", "examples/umbrella.cases"},
       1,
       "tests/fixtures/no-goal.rul: error: no goal statement: the program ends with \"No goal "
       "statement found!\" "
       "[no-goal]\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const ToolRun r = RunTool(c.Args);
    EXPECT_EQ(r.ExitCode, c.ExitCode);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, c.Err);
  }
}

// One passing case and seven that each fail in their own way share a file. Failed cases are a
// result and not an error of the tool, so the report goes to standard output, standard error stays
// empty and the exit code is 1.
TEST(TestCommand, EachWayACaseFailsShowsItsDifference) {
  const ToolRun r = RunTool({"test", Umbrella, Fixtures + "umbrella-failures.cases"});
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_EQ(r.Err, "");
  const std::string at = Fixtures + "umbrella-failures.cases:";
  EXPECT_EQ(
      r.Out,
      "ok   " + at + "2: passes\n" + "FAIL " + at +
          "6: another value\n"
          "    expected: umbrella = take it\n"
          "    actual:   umbrella = leave it at home\n" +
          "FAIL " + at +
          "10: a missing answer\n"
          "    no answer for forecast (asked by rule 1, line 10); its values are: rain, dry\n" +
          "FAIL " + at + "14: a value the menu does not offer\n" + "    " + at +
          "15: bad answer sky = cloudy: not one of sky's values: grey, clear\n" + "FAIL " + at +
          "18: not the goal\n"
          "    expect: sky is not the goal; the goal is umbrella\n" +
          "FAIL " + at +
          "22: nothing expected\n"
          "    nothing expected: add expect: umbrella = VALUE, or run with --update\n" +
          "FAIL " + at +
          "25: other questions\n"
          "    expected asked: sky, forecast\n"
          "    actual asked:   sky\n" +
          "FAIL " + at +
          "31: other rules\n"
          "    expected fired: 2\n"
          "    actual fired:   3\n"
          "8 cases: 1 ok, 7 failed\n");
}

// The goal ends with two values. The first case passes whatever order they are written in; the
// second fails although it names the same two, because their order on the result line counts
// there.
TEST(TestCommand, ValuesInAnyOrderUnlessTheCaseAsksForTheResultLinesOrder) {
  const ToolRun r = RunTool({"test", "examples/drinks.rules", Fixtures + "drinks-order.cases"});
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_EQ(r.Out, "ok   " + Fixtures + "drinks-order.cases:1: any order\n" + "FAIL " + Fixtures +
                       "drinks-order.cases:6: the result line's order\n" +
                       "    expected: drink = sparkling elderflower, iced tea\n"
                       "    actual:   drink = iced tea, sparkling elderflower\n"
                       "2 cases: 1 ok, 1 failed\n");
}

// One rule of the car example edited: the battery that the dashboard finds weak counts
// as good. Only the case that goes through that rule fails, and --update takes its new result.
TEST(TestCommand, CatchesAnEditedRuleAndUpdateTakesTheNewResult) {
  // The test edits copies in the temporary directory, so the example files stay as they are for
  // other tests.
  std::string rules = FileText(Source + "examples/car.rules");
  const std::string weak = "if power = weak then battery = flat.";
  // Stops the test if the example no longer holds this rule word for word; replacing at npos would
  // throw instead.
  ASSERT_NE(rules.find(weak), std::string::npos);
  rules.replace(rules.find(weak), weak.size(), "if power = weak then battery = good.");
  const std::string edited = TempFile("edited-car.rules", rules);
  const std::string original = FileText(Source + "examples/car.cases");
  const std::string cases = TempFile("edited-car.cases", original);

  const ToolRun failing = RunTool({"test", edited, cases});
  EXPECT_EQ(failing.ExitCode, 1);
  // The edit changes the end of the chain: rules 9 and 3 fire where 8 and 2 did. The second case
  // reports its value alone. The two failures are looked for as one piece of text, so they must
  // follow each other with no passing case between them.
  const std::string expected =
      "FAIL " + cases +
      ":22: flat battery\n"
      "    expected: advice = charge the battery or start the car with jump leads\n"
      "    actual:   advice = have the starter motor or its relay checked\n"
      "    expected fired: 13 21 18 8 2\n"
      "    actual fired:   13 21 18 9 3\n"
      "FAIL " +
      cases +
      ":31: flat battery, weak power\n"
      "    expected: advice = charge the battery or start the car with jump leads\n"
      "    actual:   advice = have the starter motor or its relay checked\n";
  EXPECT_NE(failing.Out.find(expected), std::string::npos) << failing.Out;
  EXPECT_NE(failing.Out.find("9 cases: 7 ok, 2 failed\n"), std::string::npos) << failing.Out;

  // A case that --update rewrites counts as updated and not as failed, so the exit code is 0
  // although two results differed.
  const ToolRun update = RunTool({"test", edited, cases, "--update"});
  EXPECT_EQ(update.ExitCode, 0);
  EXPECT_NE(update.Out.find("9 cases: 7 ok, 0 failed, 2 updated\n"), std::string::npos)
      << update.Out;
  // The expected file is the original with just two passages replaced. Comparing it whole shows
  // that the update left every other byte alone.
  std::string updated = original;
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"  expect: advice = charge the battery or start the car with jump leads\n  "
            "expect-asked: cranking\n"
            "  expect-asked: dashboard\n  expect-fired: 13 21 18 8 2\n",
            "  expect: advice = have the starter motor or its relay checked\n  expect-asked: "
            "cranking\n"
            "  expect-asked: dashboard\n  expect-fired: 13 21 18 9 3\n"},
           {"  dashboard = dim or flickering\n  expect: advice = charge the battery or start the "
            "car with jump leads\n",
            "  dashboard = dim or flickering\n  expect: advice = have the starter motor or its "
            "relay checked\n"}}) {
    // The search starts at the flat battery case so that the same lines in an earlier case are not
    // taken. If that heading is missing, the start is npos, nothing is found and the assertion
    // below stops the test.
    const std::size_t at = updated.find(from, updated.find("case: flat battery"));
    ASSERT_NE(at, std::string::npos) << from;
    updated.replace(at, from.size(), to);
  }
  EXPECT_EQ(FileText(cases), updated);

  // Run again without --update, the rewritten file has to pass: the 7 cases that were right and
  // the 2 that were updated.
  const ToolRun passing = RunTool({"test", edited, cases});
  EXPECT_EQ(passing.ExitCode, 0);
  EXPECT_NE(passing.Out.find("9 cases: 9 ok, 0 failed\n"), std::string::npos) << passing.Out;
}

// Three cases show what an update may touch. The first has its wrong value and its wrong question
// both corrected, the second gains the expect: line it lacked, and the third already passes and
// stays the same.
TEST(TestCommand, UpdateKeepsCommentsAndTheKindsOfExpectation) {
  // The comment opens behind an expectation and runs on over the next line, in the middle of the
  // lines that are to be rewritten.
  const std::string cases = TempFile("update.cases",
                                     "! before the cases !\n"
                                     "case: clear\n"
                                     "  sky = clear\n"
                                     "  expect: umbrella = take it   ! wrong on purpose\n"
                                     "    and the comment goes on !\n"
                                     "  expect-asked: forecast\n"
                                     "\n"
                                     "case: rain, nothing expected yet\n"
                                     "  sky = grey\n"
                                     "  forecast = rain\n"
                                     "\n"
                                     "case: stays as it is\n"
                                     "  sky = grey\n"
                                     "  forecast = dry\n"
                                     "  expect: umbrella = leave it at home\n");
  const ToolRun r = RunTool({"test", Umbrella, cases, "--update"});
  EXPECT_EQ(r.ExitCode, 0);
  // The new expectations come together and the comment follows them on lines of its own, with its
  // text whole. Only the kinds of expectation a case had are written back: the first keeps
  // expect-asked:, now sky since forecast was never asked, and the third gets none.
  EXPECT_EQ(FileText(cases),
            "! before the cases !\n"
            "case: clear\n"
            "  sky = clear\n"
            "  expect: umbrella = leave it at home\n"
            "  expect-asked: sky\n"
            "  ! wrong on purpose\n"
            "    and the comment goes on !\n"
            "\n"
            "case: rain, nothing expected yet\n"
            "  sky = grey\n"
            "  forecast = rain\n"
            "  expect: umbrella = take it\n"
            "\n"
            "case: stays as it is\n"
            "  sky = grey\n"
            "  forecast = dry\n"
            "  expect: umbrella = leave it at home\n");
  EXPECT_EQ(RunTool({"test", Umbrella, cases}).ExitCode, 0);
}

// However the cases are shared out, the report must have the same lines in the same order, with
// the same totals and coverage. One process sets the standard, and the files include failing cases
// so that their details are compared as well.
TEST(TestCommand, WorkersGiveTheSameReportAsOneProcess) {
  const std::vector<std::string> files = {Fixtures + "umbrella-failures.cases",
                                          "examples/umbrella.cases"};
  std::vector<std::string> one = {"test", Umbrella, "-j", "1", "--coverage"};
  one.insert(one.end(), files.begin(), files.end());
  const ToolRun alone = RunTool(one);
  // The number is joined to -j here and stands apart in the run above, so both ways of writing it
  // are used.
  for (const char* jobs : {"-j2", "-j3", "-j8", "-j64"}) {
    SCOPED_TRACE(jobs);
    std::vector<std::string> many = {"test", Umbrella, jobs, "--coverage"};
    many.insert(many.end(), files.begin(), files.end());
    const ToolRun r = RunTool(many);
    EXPECT_EQ(r.ExitCode, alone.ExitCode);
    EXPECT_EQ(r.Out, alone.Out);
  }
}

// The one case fires rule 1 and answers grey and rain, which makes 1 of 3 rules and 2 of the 4
// values grey, clear, rain and dry. What is left uncovered is listed but does not fail the
// command: the exit code is 0.
TEST(TestCommand, CoverageListsTheRulesNoCaseFiredAndTheValuesNoCaseAnswered) {
  const std::string cases = TempFile("partial.cases",
                                     "case: grey and rain\n"
                                     "  sky = grey\n"
                                     "  forecast = rain\n"
                                     "  expect: umbrella = take it\n");
  const ToolRun r = RunTool({"test", Umbrella, cases, "--coverage"});
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_EQ(r.Out, "ok   " + cases + ":1: grey and rain\n" +
                       "1 case: 1 ok, 0 failed\n"
                       "coverage: 1 of 3 rules fired, 2 of 4 values answered\n"
                       "  never fired: rule 2, line 11\n"
                       "  never fired: rule 3, line 12\n"
                       "  never answered: sky = clear\n"
                       "  never answered: forecast = dry\n");
}

}  // namespace
