// The tool and the screen program agree: the same answers, given by value to the tool and
// as menu keys to the program on the headless back end, give the same questions in the
// same order, the same result line and the same fired rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "inference/display.h"
#include "inference/rule_run.h"
#include "kbtool/common/answers.h"
#include "kbtool/test/case_files.h"
#include "kbtool/common/consultation_by_value.h"
#include "kbtool/common/knowledge_base.h"
#include "tool_process.h"

namespace {

using namespace keys;

std::string Example(const char* name) {
  return FileText(std::string(QUIMBREL_SOURCE_DIR) + "/examples/" + name);
}

std::string WrittenRules(const std::string& rules) { return TempFile("agreement.rules", rules); }

Consultation ByValue(const std::string& rules, const std::vector<Answer>& parsed) {
  std::map<std::string, std::string> given;
  for (const Answer& a : parsed) given[a.Name] = a.Value;
  Consultation c;
  RuleLines lines;
  const LoadOutcome loaded = WithKnowledgeBase(WrittenRules(rules), &lines, [&] {
    for (const Answer& a : parsed) EXPECT_EQ(BadAnswerMessage(a), "");
    c = ConsultByValue([&](const Question& q) -> std::optional<std::string> {
      auto it = given.find(q.Name);
      return it == given.end() ? std::nullopt : std::optional<std::string>(it->second);
    });
  });
  EXPECT_EQ(loaded.ExitCode, 0);
  return c;
}

std::string Trimmed(std::string row) { return row.substr(0, row.find_last_not_of(' ') + 1); }

// What the screen program showed and did for one consultation.
struct OnScreen {
  std::vector<std::string> Questions;
  std::vector<std::vector<std::string>> Menus;  // each question's values, empty when typed
  std::string ResultLine;
  std::vector<int> Fired;
  std::string Failure;
};

// The values of the menu on Screen, in its order; none for a typed answer.
std::vector<std::string> MenuOn(const Screen& s) {
  std::vector<std::string> values;
  if (Trimmed(WindowRow(s, 3)) != " 0 - explanation") return values;
  for (int k = 1; k <= 15; ++k) {
    const std::string row = Trimmed(WindowRow(s, k + 3)), number = " " + std::to_string(k) + " - ";
    if (row.rfind(number, 0) != 0) break;
    values.push_back(row.substr(number.size()));
  }
  return values;
}

// The keys that answer the question on Screen with Value: its menu row, or the typed text.
Script Answering(const Screen& s, const std::string& value) {
  const std::vector<std::string> menu = MenuOn(s);
  if (menu.empty()) return Type(value) + Script{Enter()};
  const auto row = std::find(menu.begin(), menu.end(), value);
  return row == menu.end() ? Script{} : Pick(static_cast<int>(row - menu.begin()) + 1);
}

// Runs the program, adding the keys for one screen at a time: each run ends where the
// script does, and the screen there says what the next keys must be. Answers[i] answers
// the i-th question.
OnScreen Headless(const std::string& rules, const std::vector<Question>& answers) {
  OnScreen seen;
  Script script;
  for (int round = 0; round < 40; ++round) {
    RunResult r = RunRules(rules, script);
    if (r.Failure.empty()) {
      seen.Failure = "the program ended before its result";
      return seen;
    }
    const Screen& s = r.Final;
    if (Trimmed(WindowRow(s, 1)).rfind(std::string(ResultLabel.View()), 0) == 0) {
      seen.ResultLine = Trimmed(WindowRow(s, 1));
      RunResult end = RunRules(
          rules, script + Script{Do([&](Machine&) { seen.Fired = FiredNumbers(); })} + Finish());
      if (end.ExitCode != 0) seen.Failure = "no normal end: " + end.Failure;
      return seen;
    }
    if (Trimmed(WindowRow(s, 19)) == "Press any key to continue") {  // the introduction
      script = script + Script{Enter()};
      continue;
    }
    const std::size_t asked = seen.Questions.size();
    seen.Questions.push_back(Trimmed(WindowRow(s, 1)));
    seen.Menus.push_back(MenuOn(s));
    if (asked >= answers.size()) {
      seen.Failure = "a question the tool did not ask: " + seen.Questions.back();
      return seen;
    }
    Script keys = Answering(s, answers[asked].Answer);
    if (keys.empty()) {
      seen.Failure = "no menu row for " + answers[asked].Answer;
      return seen;
    }
    script = script + keys;
  }
  seen.Failure = "too many screens";
  return seen;
}

void ExpectAgreement(const std::string& rules, const std::vector<Answer>& answers) {
  const Consultation tool = ByValue(rules, answers);
  ASSERT_FALSE(tool.Unanswered) << tool.Unanswered->Name;
  const OnScreen screen = Headless(rules, tool.Asked);
  ASSERT_EQ(screen.Failure, "");
  std::vector<std::string> toolQuestions;
  std::vector<std::vector<std::string>> toolMenus;
  for (const Question& q : tool.Asked) {
    toolQuestions.push_back(q.Wording);
    toolMenus.push_back(q.Values);
  }
  EXPECT_EQ(screen.Questions, toolQuestions);
  EXPECT_EQ(screen.Menus, toolMenus);
  EXPECT_EQ(screen.ResultLine, tool.ResultLine);
  EXPECT_EQ(screen.Fired, std::vector<int>(tool.Fired.begin(), tool.Fired.end()));
}

TEST(Agreement, TheToolAndTheScreenProgramGiveTheSameConsultation) {
  const struct {
    const char* Name;
    std::string Rules;
    std::vector<std::string> Answers;
  } cases[] = {
      {"car: empty tank",
       Example("car.rules"),
       {"cranking = it turns over normally", "fuel gauge = empty"}},
      {"car: loose terminals",
       Example("car.rules"),
       {"cranking = nothing or a click", "dashboard = dark", "terminals = loose or corroded"}},
      {"car: flooded engine",
       Example("car.rules"),
       {"cranking = it turns over normally", "fuel gauge = not empty", "smell = strong",
        "tries = many times"}},
      {"drinks: introduction, two goal values", Example("drinks.rules"), {"alcohol = no"}},
      {"drinks: red with friends",
       Example("drinks.rules"),
       {"alcohol = yes", "main course = chicken", "sauce = tomato", "company = a few friends"}},
      {"umbrella", Example("umbrella.rules"), {"sky = grey", "forecast = dry"}},
      {"chain",
       "goal (a1)\nif a2 = y then a1 = y.\nif a3 = y then a2 = y.\nif a4 = y then a3 = y.\n"
       "if a4 = n then a1 = n.\n",
       {"a4 = y"}},
      {"chain that ends in the goal being asked",
       "goal (a1)\nif a2 = y then a1 = y.\nif a3 = y then a2 = y.\nif a3 = n then a2 = n.\nif a2 = "
       "m then a1 = n.\n",
       {"a3 = n", "a1 = n"}},
      {"fan",
       "goal (g)\nif k = k1 then g = one.\nif k = k2 then g = two.\nif k = k3 then g = three.\n"
       "if k = k4 then g = four.\nif k = k5 then g = five.\n",
       {"k = k4"}},
      {"several goal values",
       "goal (g)\nif x = a then g = p & g = q & g = r.\nif x = b then g = s.\n",
       {"x = a"}},
      {"a cycle",
       "goal (a)\nif b = y then a = y.\nif a = y then b = y.\nif c = y then b = y.\n",
       {"c = y"}},
      {"a rule that fires twice",
       "goal (y)\nif x = 1 & z = 1 then y = early.\nif w = 1 then x = 1 & y = late.\nif z = 2 then "
       "q = 1.\n",
       {"w = 1", "z = 2"}},
      {"an attribute asked by a rule that fails later",
       "goal (g)\nif a = 1 & b = 1 then g = yes.\nif c = 1 then g = no.\nif a = 2 then c = 2.\n"
       "if b = 2 then d = 2.\n",
       {"a = 1", "b = 2", "c = 1"}},
      {"a prompt for an attribute that a rule could settle",
       "goal (g)\nprompt (name) = Who are you?\nif name = Ann then g = hello.\nif x = 1 then name "
       "= Bob.\nif x = 2 then y = 2.\n",
       {"x = 2", "name = Ann"}},
      {"a goal without rules, typed",
       "goal (g)\nprompt (g) = Say something?\n",
       {"g = anything at all"}},
      {"answers listed before the rules, an answer no rule names",
       "goal (g)\nanswers (k) = k3 & k1 & none of these & k2.\nif k = k1 then g = one.\nif k = k2 then g = two.\n"
       "if k = k3 then g = three.\nif k = k4 then g = four.\n",
       {"k = none of these", "g = two"}},
      {"answers listed after the rules, a derived attribute's list asked",
       "goal (g)\nif k = a then t = hot.\nif t = hot then g = yes.\nif t = cold then g = no.\n"
       "answers (t) = cold & hot & lukewarm.\nanswers (k) = b & a.\n",
       {"k = b", "t = cold"}},
      {"a second list replaces the first, a repeated value once",
       "goal (g)\nanswers (k) = x & y.\nif k = b then g = yes.\nanswers (k) = b & c & b.\nif k = c then g = no.\n",
       {"k = c"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<Answer> answers;
    for (const std::string& line : c.Answers) answers.push_back(ParseAnswer(line).value());
    ExpectAgreement(c.Rules, answers);
  }
}

// Every case of the examples' own case files: every outcome of each example.
TEST(Agreement, EveryCaseOfTheExamples) {
  for (const char* example : {"car", "drinks", "houseplant", "umbrella"}) {
    const std::string rules = Example((std::string(example) + ".rules").c_str());
    const CaseFile file =
        ReadCaseFile(std::string(QUIMBREL_SOURCE_DIR) + "/examples/" + example + ".cases");
    ASSERT_EQ(file.Error, "");
    for (const TestCase& c : file.Cases) {
      SCOPED_TRACE(std::string(example) + ": " + c.Name);
      ExpectAgreement(rules, c.Answers);
    }
  }
}

}  // namespace
