// What run shows besides the questions and the result: the reasoning, why-not and how,
// the same as one JSON object, and a consultation recorded as a case.
#include <gtest/gtest.h>

#include <string>

#include "tool_process.h"

namespace {

// The paths are relative because RunTool starts the tool in the source directory when it is given
// no directory, and the tool repeats a path just as it was typed, as the "file" member of the JSON
// tests shows.
const std::string Fault = "tests/fixtures/kbtool/fault.rules";
const std::string Umbrella = "examples/umbrella.rules";

// The single answer sound = clicks makes rule 1 fail and rule 2 fire. That settles fault, so rules
// 3 and 4 are never tried. The five why-not questions draw different explanations from this one
// run: a failed premise, a rule that came too late, a value that was reached, a value no rule
// concludes, and an attribute the search never needed.
TEST(RunOutput, ReasoningWhyNotAndHow) {
  // The sections come out as reasoning, why not, how, although --how stands before --why-not here.
  // The why-not answers keep the order of the command line, and fault=switch, typed without
  // blanks, is shown with them.
  const ToolRun r =
      RunTool({"run", Fault, "--answer", "sound = clicks", "--reasoning", "--how", "--why-not",
               "fault = battery", "--why-not", "fault=switch", "--why-not", "fault = starter",
               "--why-not", "lights = dim", "--why-not", "colour = blue"});
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_EQ(r.Err, "");
  EXPECT_EQ(r.Out,
            "What is the value of sound?\n"
            "  sound = clicks\n"
            "Result ==> fault = starter\n"
            "\n"
            "reasoning:\n"
            "  rule 2, line 3:\n"
            "    If sound = clicks\n"
            "    Then fault = starter.\n"
            "\n"
            "why not fault = battery:\n"
            "  rule 1, line 2: failed at sound = silent: sound was clicks\n"
            "  rule 4, line 5: never tried: rule 2, line 3 settled fault first\n"
            "\n"
            "why not fault = switch:\n"
            "  rule 3, line 4: never tried: rule 2, line 3 settled fault first\n"
            "\n"
            "why not fault = starter:\n"
            "  it was reached\n"
            "\n"
            "why not lights = dim:\n"
            "  no rule concludes it\n"
            "\n"
            "why not colour = blue:\n"
            "  rule 5, line 6: never tried: colour was not needed\n"
            "\n"
            "how fault = starter:\n"
            "  fault = starter  (rule 2, line 3)\n"
            "    sound = clicks  (answered)\n");
}

// A premise on an attribute whose search is still under way: a cycle.
TEST(RunOutput, WhyNotShowsWhatTheAttributeHeldWhenTheRuleWasTried) {
  // The goal a needs b by rule 1, and rule 2 for b needs a again. As a is still being searched it
  // has no value, so rule 2 fails instead of going round for ever. Rule 3 then asks for c, which
  // is n, so rule 4 gives b = n, rule 1 fails, and a itself is asked.
  const std::string rules = TempFile("cycle.rules",
                                     "goal (a)\n"
                                     "if b = y then a = y.\n"
                                     "if a = y then b = y.\n"
                                     "if c = y then b = n.\n"
                                     "if c = n then b = n.\n");
  // The run ends with a = y, the very premise rule 2 failed at. The why-not must report what a
  // held when the rule was tried, not what it held at the end.
  const ToolRun r = RunTool(
      {"run", rules, "--answer", "c = n", "--answer", "a = y", "--why-not", "b = y", "--how"});
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_EQ(r.Out,
            "What is the value of c?\n"
            "  c = n\n"
            "What is the value of a?\n"
            "  a = y\n"
            "Result ==> a = y\n"
            "\n"
            "why not b = y:\n"
            "  rule 2, line 3: failed at a = y: a had no value\n"
            "\n"
            "how a = y:\n"
            "  a = y  (answered)\n");
}

// When no rule settles the goal it is asked; why-not says so.
TEST(RunOutput, WhyNotOfAGoalThatWasAsked) {
  // Rule 3 plays no part in the search for g, but it is what makes 2 one of the values of a. With
  // a = 2 both rules for g fail, and the tool falls back on asking for g.
  const std::string rules = TempFile("asked-goal.rules",
                                     "goal (g)\n"
                                     "if a = 1 then g = yes.\n"
                                     "if a = 1 then g = no.\n"
                                     "if a = 2 then b = 1.\n");
  // The why-not lists rule 1 alone, since rule 2 concludes g = no and so could not have given yes.
  const ToolRun r = RunTool({"run", rules, "--answer", "a = 2", "--answer", "g = no", "--why-not",
                             "g = yes", "--reasoning"});
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_EQ(r.Out,
            "What is the value of a?\n"
            "  a = 2\n"
            "What is the value of g?\n"
            "  g = no\n"
            "Result ==> g = no\n"
            "\n"
            "reasoning:\n"
            "  The conclusion was without rules. Check your rule file for incompleteness.\n"
            "\n"
            "why not g = yes:\n"
            "  rule 1, line 2: failed at a = 1: a was 2\n"
            "  g was asked and answered no\n");
}

// The whole object is compared as text, so the order of the members and the single line end after
// it are fixed too. Rule 1 settles umbrella, which leaves rules 2 and 3 untried with rule 1 as
// their "settled_by".
TEST(RunOutput, JsonHoldsTheSameFacts) {
  const ToolRun r = RunTool({"run", Umbrella, "--answer", "sky = grey", "--answer",
                             "forecast = rain", "--reasoning", "--how", "--why-not",
                             "umbrella = leave it at home", "--format=json"});
  EXPECT_EQ(r.ExitCode, 0);
  // In "how", an answered fact has a null "by" and an empty "from", while a concluded one names
  // its rule and nests the facts it came from. Line breaks inside a rule's text are escaped, so
  // the object stays on one line.
  EXPECT_EQ(r.Out,
            "{\"file\":\"examples/umbrella.rules\","
            "\"questions\":["
            "{\"attribute\":\"sky\",\"question\":\"What does the sky look "
            "like?\",\"asked_by\":{\"rule\":1,\"line\":10},"
            "\"values\":[\"grey\",\"clear\"],\"answer\":\"grey\"},"
            "{\"attribute\":\"forecast\",\"question\":\"What does the forecast "
            "say?\",\"asked_by\":{\"rule\":1,"
            "\"line\":10},\"values\":[\"rain\",\"dry\"],\"answer\":\"rain\"}],"
            "\"result\":{\"line\":\"Result ==> umbrella = take "
            "it\",\"attribute\":\"umbrella\",\"values\":[\"take it\"]},"
            "\"reasoning\":[{\"rule\":1,\"line\":10,\"text\":\"If sky = grey & \\nforecast = "
            "rain\\nThen umbrella = take "
            "it.\"}],"
            "\"why_not\":[{\"attribute\":\"umbrella\",\"value\":\"leave it at "
            "home\",\"reached\":false,\"rules\":["
            "{\"rule\":2,\"line\":11,\"tried\":false,\"settled_by\":{\"rule\":1,\"line\":10}},"
            "{\"rule\":3,\"line\":12,\"tried\":false,\"settled_by\":{\"rule\":1,\"line\":10}}]}],"
            "\"how\":[{\"attribute\":\"umbrella\",\"value\":\"take "
            "it\",\"answered\":false,\"by\":{\"rule\":1,\"line\":10},"
            "\"from\":[{\"attribute\":\"sky\",\"value\":\"grey\",\"answered\":true,\"by\":null,"
            "\"from\":[]},"
            "{\"attribute\":\"forecast\",\"value\":\"rain\",\"answered\":true,\"by\":null,\"from\":"
            "[]}]}]}\n");
}

// Rule 1 needs forecast once sky is grey, and no answer is given for it, so the consultation stops
// with exit code 3. The object then has "unanswered" where a finished run has "result"; the
// question already answered is still listed.
TEST(RunOutput, JsonOfAConsultationThatStopped) {
  const ToolRun r = RunTool({"run", Umbrella, "--answer", "sky = grey", "--format=json"});
  EXPECT_EQ(r.ExitCode, 3);
  EXPECT_EQ(
      r.Out,
      "{\"file\":\"examples/umbrella.rules\",\"questions\":["
      "{\"attribute\":\"sky\",\"question\":\"What does the sky look "
      "like?\",\"asked_by\":{\"rule\":1,\"line\":10},"
      "\"values\":[\"grey\",\"clear\"],\"answer\":\"grey\"}],"
      "\"unanswered\":{\"attribute\":\"forecast\",\"question\":\"What does the forecast say?\","
      "\"asked_by\":{\"rule\":1,\"line\":10},\"values\":[\"rain\",\"dry\"]}}\n");
  // Standard error is JSON as well in this format, and it carries the open question with the same
  // members as "unanswered".
  EXPECT_EQ(r.Err,
            "{\"stop\":\"no answer\",\"question\":{\"attribute\":\"forecast\",\"question\":\"What does the "
            "forecast say?\",\"asked_by\":{\"rule\":1,\"line\":10},\"values\":[\"rain\",\"dry\"]}}\n");
}

// A value may hold a comma: the text quotes it, JSON keeps it one string.
TEST(RunOutput, AValueWithACommaStaysOneValue) {
  // The rule file has "thin, worn", yet both formats show a blank before the comma: that is the
  // form in which the tool gives the value.
  const std::string rules = TempFile("comma.rules", "goal (advice)\n"
                                                    "prompt (pads) = How thick are the pads?\n"
                                                    "if pads = thin, worn then advice = fit new pads.\n"
                                                    "if pads = thick then advice = ride on.\n");
  // No answer is given, so each run stops at pads and lists its values on standard error. The text
  // form puts quotes round the value with the comma and leaves thick bare.
  EXPECT_NE(RunTool({"run", rules}).Err.find("its values are: \"thin , worn\", thick\n"), std::string::npos);
  EXPECT_NE(RunTool({"run", rules, "--format=json"}).Err.find("\"values\":[\"thin , worn\",\"thick\"]"),
            std::string::npos);
}

// Two runs without --name take the case name from the result, and the second adds (2) because that
// name is already in the file. The third run gives its own name.
TEST(RunOutput, RecordAppendsTheConsultationAsACaseThatPasses) {
  // The file ends without a line end, so the first recording has to add one before its blank line,
  // or the new case would continue the line of the comment.
  const std::string cases =
      TempFile("recorded.cases", "! recorded by hand, no line end after this !");
  for (int i = 0; i < 2; ++i) {
    const ToolRun r = RunTool({"run", Umbrella, "--answer", "sky = clear", "--record", cases});
    EXPECT_EQ(r.ExitCode, 0);
  }
  const ToolRun named = RunTool({"run", Umbrella, "--answer", "sky = grey", "--answer",
                                 "forecast = rain", "--record", cases, "--name", "rain"});
  // The notice goes to standard error, apart from the consultation on standard output.
  EXPECT_EQ(named.Err, "quimbrel-kb run: recorded the case \"rain\" in " + cases + "\n");
  EXPECT_EQ(FileText(cases),
            "! recorded by hand, no line end after this !\n"
            "\n"
            "case: leave it at home\n"
            "  sky = clear\n"
            "  expect: umbrella = leave it at home\n"
            "\n"
            "case: leave it at home (2)\n"
            "  sky = clear\n"
            "  expect: umbrella = leave it at home\n"
            "\n"
            "case: rain\n"
            "  sky = grey\n"
            "  forecast = rain\n"
            "  expect: umbrella = take it\n");
  // Exit code 0 here shows that the test command can read what run recorded and that the three
  // cases pass.
  const ToolRun test = RunTool({"test", Umbrella, cases});
  EXPECT_EQ(test.ExitCode, 0);
}

}  // namespace
