// quimbrel-kb run as a process: its output, every exit code and every message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tool_process.h"

namespace {

// These paths are relative, unlike those of the other tests, because the tool repeats a path in
// its messages just as it was given. The expected text can then be built from the same constants,
// but the tool has to be started in a folder from which they resolve.
const std::string Car = "examples/car.rules";
const std::string Fixtures = "tests/fixtures/";
// The whole standard output of one finished consultation: each question, the answer taken for it
// indented by two spaces, then the result. The cases that differ only in how the answers arrive,
// or in what is said about unused ones, share it.
const std::string EmptyTank =
    "What happens when you turn the key?\n"
    "  cranking = it turns over normally\n"
    "What does the fuel gauge show?\n"
    "  fuel gauge = empty\n"
    "Result ==> advice = fill up the tank\n";

// The exit code tells how far a run came. 0 is a finished consultation, warnings included; 1 a
// rule file that can't be loaded; 2 a wrong command line, an unusable answers file or a case file
// that can't be created; 3 an answer that is missing when its question comes up; 4 an answer that
// is refused. A refused value stops the run before any question is printed, so Out is empty, while
// --strict gives its 4 only after the full consultation. With 3, Out holds the questions answered
// up to then.
TEST(RunCommand, EveryExitCodeAndMessage) {
  // One character more than the 126 a typed answer may hold. The message is expected to quote the
  // value whole, not cut to the limit.
  const std::string longValue(127, 'x');
  // Answers from files and from the command line are gathered before their values are checked:
  // bad-value.answers alone ends with 4, but a later --answer for the same attribute replaces its
  // bad line and the run ends with 0. Complaints name the source, as file and line or as
  // "--answer". In "--answer=fuel gauge=empty" the first "=" ends the option and the next one
  // parts name from value. In the parsing error, column 46 is the full stop: everything after
  // "then" was read as a name still waiting for its "=". The case file is created only after the
  // consultation, so its failure leaves the result printed.
  const struct {
    const char* Name;
    std::vector<std::string> Args;
    int ExitCode;
    std::string Out, Err;
  } cases[] = {
      {"answers from a file, comments and blanks as in rule files",
       {"run", Car, "--answers", Fixtures + "kbtool/car-empty-tank.answers"},
       0,
       EmptyTank,
       ""},
      {"answers on the command line",
       {"run", Car, "--answer", "cranking = it turns over normally", "--answer=fuel gauge=empty"},
       0,
       EmptyTank,
       ""},
      {"a later answer counts, even over a bad one",
       {"run", Car, "--answers", Fixtures + "kbtool/bad-value.answers", "--answer",
        "fuel gauge = empty"},
       0,
       EmptyTank,
       ""},
      {"an answer never asked is a warning",
       {"run", Car, "--answers", Fixtures + "kbtool/unused.answers"},
       0,
       EmptyTank,
       Fixtures + "kbtool/unused.answers:3: warning: smell is never asked in this consultation\n"},
      {"an answer for no attribute is a warning",
       {"run", Car, "--answers", Fixtures + "kbtool/car-empty-tank.answers", "--answer",
        "colour = red"},
       0,
       EmptyTank,
       "--answer: warning: the knowledge base has no attribute colour\n"},
      {"with --strict an answer never asked is an error",
       {"run", Car, "--strict", "--answers", Fixtures + "kbtool/unused.answers"},
       4,
       EmptyTank,
       Fixtures + "kbtool/unused.answers:3: error: smell is never asked in this consultation\n"},
      {"the rule file does not exist",
       {"run", "missing.rules"},
       1,
       "",
       "quimbrel-kb run: missing.rules: No such file or directory\n"},
      {"the rule file is a directory",
       {"run", "examples"},
       1,
       "",
       "quimbrel-kb run: examples: Is a directory\n"},
      // The reasons the program gives, told as check tells them.
      {"a parsing error",
       {"run", Fixtures + "drink-line10.rul"},
       1,
       "",
       Fixtures + "drink-line10.rul:10:46: error: rule starting at line 10: \"=\" expected, not "
                  "\".\" [parse-error]\n"
                  "    10 | if colour = white then drink dry   white wine.\n"
                  "       |                                              ^\n"},
      {"no goal statement",
       {"run", Fixtures + "no-goal.rul"},
       1,
       "",
       Fixtures + "no-goal.rul: error: no goal statement: the program ends with \"No goal "
                  "statement found!\" "
                  "[no-goal]\n"},
      {"a second introduction",
       {"run", Fixtures + "kbtool/second-intro.rules"},
       1,
       "",
       Fixtures +
           "kbtool/second-intro.rules:3:1: error: second introduction: the program ends with "
           "\"Error: "
           "introduction already defined\" [second-intro]\n"
           "     3 | intro = And a second one.\n"
           "       | ^\n" +
           Fixtures +
           "kbtool/second-intro.rules:1:1: note: the first introduction is here [second-intro]\n"
           "     1 | intro = One introduction.\n"
           "       | ^\n"},
      {"no rule file",
       {"run"},
       2,
       "",
       "quimbrel-kb run: no rule file given\ntry 'quimbrel-kb run --help'\n"},
      {"two rule files",
       {"run", Car, Car},
       2,
       "",
       "quimbrel-kb run: one rule file at a time\ntry 'quimbrel-kb run --help'\n"},
      {"an unknown option",
       {"run", Car, "--verbose"},
       2,
       "",
       "quimbrel-kb run: unknown option --verbose\ntry 'quimbrel-kb run --help'\n"},
      {"an option without its value",
       {"run", Car, "--answers"},
       2,
       "",
       "quimbrel-kb run: --answers needs a value\ntry 'quimbrel-kb run --help'\n"},
      {"an answer without =",
       {"run", Car, "--answer", "cranking"},
       2,
       "",
       "quimbrel-kb run: --answer takes 'NAME = VALUE', not 'cranking'\ntry 'quimbrel-kb run "
       "--help'\n"},
      {"an answers file that does not exist",
       {"run", Car, "--answers", "missing.answers"},
       2,
       "",
       "quimbrel-kb run: missing.answers: No such file or directory\ntry 'quimbrel-kb run "
       "--help'\n"},
      {"a line of an answers file that is no answer",
       {"run", Car, "--answers", Fixtures + "kbtool/not-an-answer.answers"},
       2,
       "",
       "quimbrel-kb run: " + Fixtures +
           "kbtool/not-an-answer.answers:2: not an answer: \"fuel gauge is empty\" (write name = "
           "value)\n"
           "try 'quimbrel-kb run --help'\n"},
      {"an unknown format",
       {"run", Car, "--format=xml"},
       2,
       "",
       "quimbrel-kb run: --format is text or json, not 'xml'\ntry 'quimbrel-kb run --help'\n"},
      {"why-not for no attribute",
       {"run", Car, "--why-not", "colour = red"},
       2,
       "",
       "quimbrel-kb run: --why-not: the knowledge base has no attribute colour\ntry 'quimbrel-kb "
       "run --help'\n"},
      {"a case file that cannot be written",
       {"run", "examples/umbrella.rules", "--answer", "sky = clear", "--record",
        "/nonexistent/x.cases"},
       2,
       "What does the sky look like?\n  sky = clear\nResult ==> umbrella = leave it at home\n",
       "quimbrel-kb run: cannot create /nonexistent/x.cases: No such file or directory; nothing "
       "recorded\n"},
      {"a missing answer",
       {"run", Car, "--answer", "cranking = it turns over normally"},
       3,
       "What happens when you turn the key?\n  cranking = it turns over normally\n",
       "quimbrel-kb run: no answer for fuel gauge (asked by rule 23, line 55); its values are: "
       "empty, not empty\n"},
      {"a missing answer, and an answer for a name the knowledge base does not know",
       {"run", Car, "--answer", "cranking = it turns over normally", "--answer", "fuel gage = empty"},
       3,
       "What happens when you turn the key?\n  cranking = it turns over normally\n",
       "quimbrel-kb run: no answer for fuel gauge (asked by rule 23, line 55); its values are: "
       "empty, not empty\n"
       "--answer: warning: the knowledge base has no attribute fuel gage (did you mean \"fuel gauge\"?)\n"},
      {"a missing answer to the goal, typed",
       {"run", Fixtures + "goal.rul"},
       3,
       "",
       "quimbrel-kb run: no answer for g (asked as the goal); it takes any typed value\n"},
      {"a typed answer longer than a line takes",
       {"run", Fixtures + "goal.rul", "--answer", "g = " + longValue},
       4,
       "",
       "--answer: error: g = " + longValue + ": a typed answer holds at most 126 characters\n"},
      {"a bad value in an answers file",
       {"run", Car, "--answers", Fixtures + "kbtool/bad-value.answers"},
       4,
       "",
       Fixtures +
           "kbtool/bad-value.answers:2: error: fuel gauge = half full: not one of fuel gauge's "
           "values: empty, not empty\n"},
      {"a value the menu does not offer",
       {"run", Car, "--answer", "cranking = a bang"},
       4,
       "",
       "--answer: error: cranking = a bang: not one of cranking's values: nothing or a click, a "
       "slow grinding "
       "noise, it turns over normally\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case gets a process of its own, so no answers or loaded rules carry over from the case
    // before.
    const ToolRun r = RunTool(c.Args);
    EXPECT_EQ(r.ExitCode, c.ExitCode);
    // Both streams are compared whole, so one extra or missing line fails the case, and so does a
    // warning that lands among the results instead of on the error stream.
    EXPECT_EQ(r.Out, c.Out);
    EXPECT_EQ(r.Err, c.Err);
  }
}

TEST(RunCommand, HelpNamesEveryExitCode) {
  // Asking for help counts as success even without a rule file, whereas a bare "run" ends with 2.
  const ToolRun r = RunTool({"run", "--help"});
  EXPECT_EQ(r.ExitCode, 0);
  // Each code is looked for with the spaces of its column, two before it and enough after it to
  // make five characters, so a digit inside a sentence of the help doesn't count. 71 and 74 are
  // checked only here, as no case in the table above ends with them. A new exit code needs its
  // entry in this list too.
  for (const char* code : {"  0  ", "  1  ", "  2  ", "  3  ", "  4  ", "  71 ", "  74 "})
    EXPECT_NE(r.Out.find(code), std::string::npos) << code;
}

}  // namespace
