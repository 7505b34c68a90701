// quimbrel-kb run: a consultation with answers given by value, its result as the result
// screen words it, and what explains it.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <variant>

#include "inference/solver.h"
#include "kb/records.h"
#include "kbtool/arguments.h"
#include "kbtool/case_files.h"
#include "kbtool/commands.h"
#include "kbtool/consultation_by_value.h"
#include "kbtool/explanations.h"
#include "kbtool/json_writer.h"
#include "kbtool/knowledge_base.h"
#include "kbtool/rule_file_errors.h"
#include "kbtool/terminal_question.h"
#include "platform/cp437.h"

namespace {

constexpr int RuleFileExitCode = 1;
constexpr int MissingAnswerExitCode = 3;
constexpr int BadAnswerExitCode = 4;

const char* const Help = R"(usage: quimbrel-kb run FILE [OPTIONS]

Holds a consultation of the knowledge base FILE with the program's own solver, in the
program's order of questions, the questions answered by value.

options:
  --answers ANSWERS         answers from a file of "name = value" lines
  --answer 'NAME = VALUE'   one answer; of two for one name the later counts
  --strict                  an answer that the consultation never asks is an error
  --reasoning               the fired rules too, in firing order
  --why-not 'NAME = VALUE'  why the consultation did not reach that value
  --how                     how it reached each of the goal's values
  --format=text|json        plain text (the default) or one JSON object
  --record CASES            append the consultation to the case file CASES
  --name NAME               the recorded case's name (default: the result)

A question without an answer is asked on the command line when standard input is a
terminal; otherwise the run stops there.

exit codes:
  0  the consultation reached its result
  1  the rule file cannot be used
  2  usage
  3  a question had no answer
  4  a bad answer (with --strict also an answer never asked)
)";

struct RunOptions {
  std::string File;
  std::vector<Answer> Answers;
  std::vector<Answer> WhyNot;
  bool Strict = false, Reasoning = false, How = false, Json = false;
  std::string Record, CaseName;
};

void Complain(const std::string& message) {
  std::fprintf(stderr, "quimbrel-kb run: %s\n", message.c_str());
}

int UsageError(const std::string& message) {
  Complain(message);
  std::fputs("try 'quimbrel-kb run --help'\n", stderr);
  return UsageExitCode;
}

std::optional<Answer> AnswerArgument(const std::string& option, const std::string& text) {
  std::optional<Answer> answer = ParseAnswer(HostToCp437(text));
  if (answer) answer->Origin = option;
  return answer;
}

// The options, or the exit code that ends the run before it begins.
std::variant<RunOptions, int> ParseOptions(int argc, char** argv) {
  RunOptions o;
  Arguments args(argc, argv);
  std::vector<std::string> files;
  while (!args.Done() && args.Error.empty()) {
    if (args.Flag("--help") || args.Flag("-h")) {
      std::fputs(Help, stdout);
      return 0;
    } else if (std::optional<std::string> path = args.Option("--answers")) {
      AnswersFile answers = ReadAnswersFile(*path);
      if (!answers.Error.empty()) return UsageError(answers.Error);
      o.Answers.insert(o.Answers.end(), answers.Answers.begin(), answers.Answers.end());
    } else if (std::optional<std::string> text = args.Option("--answer")) {
      std::optional<Answer> answer = AnswerArgument("--answer", *text);
      if (!answer) return UsageError("--answer takes 'NAME = VALUE', not '" + *text + "'");
      o.Answers.push_back(*answer);
    } else if (std::optional<std::string> text = args.Option("--why-not")) {
      std::optional<Answer> target = AnswerArgument("--why-not", *text);
      if (!target) return UsageError("--why-not takes 'NAME = VALUE', not '" + *text + "'");
      o.WhyNot.push_back(*target);
    } else if (std::optional<std::string> format = args.Option("--format")) {
      if (*format != "text" && *format != "json")
        return UsageError("--format is text or json, not '" + *format + "'");
      o.Json = *format == "json";
    } else if (std::optional<std::string> cases = args.Option("--record")) {
      o.Record = *cases;
    } else if (std::optional<std::string> name = args.Option("--name")) {
      o.CaseName = *name;
    } else if (args.Flag("--strict")) {
      o.Strict = true;
    } else if (args.Flag("--reasoning")) {
      o.Reasoning = true;
    } else if (args.Flag("--how")) {
      o.How = true;
    } else if (args.IsOption()) {
      return UsageError("unknown option " + args.Take());
    } else {
      files.push_back(args.Take());
    }
  }
  if (!args.Error.empty()) return UsageError(args.Error);
  if (files.size() != 1)
    return UsageError(files.empty() ? "no rule file given" : "one rule file at a time");
  o.File = files.front();
  return o;
}

std::string Clause(const std::string& name, const std::string& value) {
  return Cp437ToUtf8(name) + " = " + Cp437ToUtf8(value);
}

std::string Located(const Answer& a, const char* severity, const std::string& message) {
  return a.Origin + ": " + severity + ": " + message;
}

bool AnswersAreGood(const RunOptions& o) {
  bool good = true;
  for (const Answer& a : o.Answers) {
    if (std::string message = BadAnswerMessage(a); !message.empty()) {
      std::fprintf(stderr, "%s\n", Located(a, "error", message).c_str());
      good = false;
    }
  }
  return good;
}

bool WhyNotTargetsExist(const RunOptions& o) {
  for (const Answer& target : o.WhyNot) {
    if (!FindAttribute(Text(target.Name), false)) {
      UsageError("--why-not: the knowledge base has no attribute " + Cp437ToUtf8(target.Name));
      return false;
    }
  }
  return true;
}

// Warns of each answer that the consultation never asked for; false when one is an error.
bool AllAnswersAsked(const RunOptions& o, const Consultation& c) {
  std::set<std::string> asked;
  for (const Question& q : c.Asked) asked.insert(q.Name);
  bool all = true;
  for (const Answer& a : o.Answers) {
    if (asked.count(a.Name)) continue;
    all = false;
    const std::string message = FindAttribute(Text(a.Name), false)
                                    ? Cp437ToUtf8(a.Name) + " is never asked in this consultation"
                                    : "the knowledge base has no attribute " + Cp437ToUtf8(a.Name);
    std::fprintf(stderr, "%s\n", Located(a, o.Strict ? "error" : "warning", message).c_str());
  }
  return all || !o.Strict;
}

struct Report {
  const RunOptions& Options;
  const RuleLines& Lines;
  const Consultation& C;
  std::vector<WhyNot> WhyNots;
  std::vector<Derivation> How;
};

void AddDerivationText(std::string& out, const Derivation& d, const RuleLines& lines, int depth) {
  out += std::string(2 * depth, ' ') + Clause(d.Name, d.Value);
  out += d.Answered ? "  (answered)"
         : d.Rule   ? "  (" + RuleAndLine(d.Rule, lines) + ")"
                    : "  (see above)";
  out += "\n";
  for (const Derivation& from : d.From) AddDerivationText(out, from, lines, depth + 1);
}

std::string WhatItHeld(const std::string& name, const std::vector<std::string>& values) {
  return values.empty() ? Cp437ToUtf8(name) + " had no value"
                        : Cp437ToUtf8(name) + " was " + ListedValues(values);
}

void AddWhyNotText(std::string& out, const WhyNot& w, const RuleLines& lines) {
  out += "why not " + Clause(w.Name, w.Value) + ":\n";
  if (w.Reached) {
    out += "  it was reached\n";
    return;
  }
  if (w.Rules.empty()) out += "  no rule concludes it\n";
  for (const RuleOutcome& r : w.Rules) {
    out += "  " + RuleAndLine(r.Rule, lines) + ": ";
    if (r.Tried)
      out += "failed at " + Clause(r.Attribute, r.Value) + ": " +
             WhatItHeld(r.Attribute, r.ValuesThen);
    else if (r.SettledBy)
      out += "never tried: " + RuleAndLine(r.SettledBy, lines) + " settled " + Cp437ToUtf8(w.Name) +
             " first";
    else
      out += "never tried: " + Cp437ToUtf8(w.Name) + " was not needed";
    out += "\n";
  }
  if (w.Asked)
    out += "  " + Cp437ToUtf8(w.Name) + " was asked and answered " + Cp437ToUtf8(w.Answer) + "\n";
}

std::string TextReport(const Report& r) {
  std::string out;
  for (const Question& q : r.C.Asked)
    out += Cp437ToUtf8(q.Wording) + "\n  " + Clause(q.Name, q.Answer) + "\n";
  if (r.C.Unanswered) return out;
  out += Cp437ToUtf8(r.C.ResultLine) + "\n";
  if (r.Options.Reasoning) {
    out += "\nreasoning:\n";
    if (r.C.Fired.empty()) out += "  no rule fired\n";
    for (std::int32_t rule : r.C.Fired) {
      out += "  " + RuleAndLine(rule, r.Lines) + ":\n";
      for (const std::string& row : RuleRows(rule)) out += "    " + row + "\n";
    }
  }
  for (const WhyNot& w : r.WhyNots) AddWhyNotText(out += "\n", w, r.Lines);
  for (const Derivation& d : r.How) {
    out += "\nhow " + Clause(d.Name, d.Value) + ":\n";
    AddDerivationText(out, d, r.Lines, 1);
  }
  return out;
}

void WriteRule(JsonWriter& j, std::int32_t rule, const RuleLines& lines) {
  if (!rule) {
    j.Null();
    return;
  }
  j.BeginObject().Key("rule").Number(rule).Key("line").Number(lines.LineOf(rule)).EndObject();
}

void WriteStrings(JsonWriter& j, const std::vector<std::string>& texts) {
  j.BeginArray();
  for (const std::string& t : texts) j.String(Cp437ToUtf8(t));
  j.EndArray();
}

void WriteQuestion(JsonWriter& j, const Question& q, const RuleLines& lines, bool answered) {
  j.BeginObject()
      .Key("attribute")
      .String(Cp437ToUtf8(q.Name))
      .Key("question")
      .String(Cp437ToUtf8(q.Wording));
  j.Key("asked_by");
  WriteRule(j, q.AskingRule, lines);
  j.Key("values");
  WriteStrings(j, q.Values);
  if (answered) j.Key("answer").String(Cp437ToUtf8(q.Answer));
  j.EndObject();
}

void WriteDerivation(JsonWriter& j, const Derivation& d, const RuleLines& lines) {
  j.BeginObject()
      .Key("attribute")
      .String(Cp437ToUtf8(d.Name))
      .Key("value")
      .String(Cp437ToUtf8(d.Value));
  j.Key("answered").Bool(d.Answered).Key("by");
  WriteRule(j, d.Rule, lines);
  j.Key("from").BeginArray();
  for (const Derivation& from : d.From) WriteDerivation(j, from, lines);
  j.EndArray().EndObject();
}

void WriteWhyNot(JsonWriter& j, const WhyNot& w, const RuleLines& lines) {
  j.BeginObject()
      .Key("attribute")
      .String(Cp437ToUtf8(w.Name))
      .Key("value")
      .String(Cp437ToUtf8(w.Value));
  j.Key("reached").Bool(w.Reached).Key("rules").BeginArray();
  for (const RuleOutcome& r : w.Rules) {
    j.BeginObject()
        .Key("rule")
        .Number(r.Rule)
        .Key("line")
        .Number(lines.LineOf(r.Rule))
        .Key("tried")
        .Bool(r.Tried);
    if (r.Tried) {
      j.Key("failed_premise").BeginObject().Key("attribute").String(Cp437ToUtf8(r.Attribute));
      j.Key("value").String(Cp437ToUtf8(r.Value)).EndObject().Key("values_then");
      WriteStrings(j, r.ValuesThen);
    } else {
      j.Key("settled_by");
      WriteRule(j, r.SettledBy, lines);
    }
    j.EndObject();
  }
  j.EndArray();
  if (w.Asked) j.Key("answer").String(Cp437ToUtf8(w.Answer));
  j.EndObject();
}

std::string JsonReport(const Report& r) {
  JsonWriter j;
  j.BeginObject().Key("file").String(r.Options.File).Key("questions").BeginArray();
  for (const Question& q : r.C.Asked) WriteQuestion(j, q, r.Lines, true);
  j.EndArray();
  if (r.C.Unanswered) {
    j.Key("unanswered");
    WriteQuestion(j, *r.C.Unanswered, r.Lines, false);
    return j.EndObject().Json() + "\n";
  }
  j.Key("result").BeginObject().Key("line").String(Cp437ToUtf8(r.C.ResultLine));
  j.Key("attribute").String(Cp437ToUtf8(r.C.Goal)).Key("values");
  WriteStrings(j, r.C.GoalValues);
  j.EndObject();
  if (r.Options.Reasoning) {
    j.Key("reasoning").BeginArray();
    for (std::int32_t rule : r.C.Fired) {
      std::string text;
      for (const std::string& row : RuleRows(rule)) text += (text.empty() ? "" : "\n") + row;
      j.BeginObject()
          .Key("rule")
          .Number(rule)
          .Key("line")
          .Number(r.Lines.LineOf(rule))
          .Key("text")
          .String(text);
      j.EndObject();
    }
    j.EndArray();
  }
  if (!r.WhyNots.empty()) {
    j.Key("why_not").BeginArray();
    for (const WhyNot& w : r.WhyNots) WriteWhyNot(j, w, r.Lines);
    j.EndArray();
  }
  if (r.Options.How) {
    j.Key("how").BeginArray();
    for (const Derivation& d : r.How) WriteDerivation(j, d, r.Lines);
    j.EndArray();
  }
  return j.EndObject().Json() + "\n";
}

// The recorded case's name: the one given, or the result's values; made unique in the file.
std::string RecordedName(const RunOptions& o, const Consultation& c) {
  std::string name = o.CaseName.empty() ? ListedValues(c.GoalValues) : o.CaseName;
  if (name.empty()) name = "consultation";
  std::set<std::string> taken;
  for (const TestCase& t : ReadCaseFile(o.Record).Cases) taken.insert(t.Name);
  std::string unique = name;
  for (int n = 2; taken.count(unique); ++n) unique = name + " (" + std::to_string(n) + ")";
  return unique;
}

bool RecordCase(const RunOptions& o, const Consultation& c) {
  const std::string name = RecordedName(o, c);
  std::string before;
  if (std::optional<SourceText> existing = ReadSourceText(o.Record);
      existing && !existing->Raw.empty())
    before = "\n";
  std::ofstream out(o.Record, std::ios::app | std::ios::binary);
  out << before;
  for (const std::string& line : CaseLines(name, c)) out << line << "\n";
  out.flush();
  if (!out) {
    Complain("cannot write the case file " + o.Record);
    return false;
  }
  std::fprintf(stderr, "quimbrel-kb run: recorded the case \"%s\" in %s\n", name.c_str(),
               o.Record.c_str());
  return true;
}

int HoldConsultation(const RunOptions& o, const RuleLines& lines) {
  if (!AnswersAreGood(o)) return BadAnswerExitCode;
  if (!WhyNotTargetsExist(o)) return UsageExitCode;
  std::map<std::string, std::string> given;
  for (const Answer& a : o.Answers) given[a.Name] = a.Value;
  const bool onTerminal = isatty(STDIN_FILENO);
  const Consultation c = ConsultByValue([&](const Question& q) -> std::optional<std::string> {
    if (auto it = given.find(q.Name); it != given.end()) return it->second;
    if (onTerminal) return AskOnTerminal(q, lines);
    return std::nullopt;
  });
  Report report{o, lines, c, {}, {}};
  if (!c.Unanswered) {
    for (const Answer& target : o.WhyNot)
      report.WhyNots.push_back(ExplainWhyNot(c, target.Name, target.Value));
    if (o.How) report.How = ExplainHow(c);
  }
  std::fputs((o.Json ? JsonReport(report) : TextReport(report)).c_str(), stdout);
  std::fflush(stdout);
  if (c.Unanswered) {
    Complain(NoAnswerMessage(*c.Unanswered, lines));
    return MissingAnswerExitCode;
  }
  if (!AllAnswersAsked(o, c)) return BadAnswerExitCode;
  if (!o.Record.empty() && !RecordCase(o, c)) return UsageExitCode;
  return 0;
}

}  // namespace

int RunCommand(int argc, char** argv) {
  std::variant<RunOptions, int> parsed = ParseOptions(argc, argv);
  if (const int* code = std::get_if<int>(&parsed)) return *code;
  const RunOptions& o = std::get<RunOptions>(parsed);
  if (const std::string reason = UnreadableReason(o.File); !reason.empty()) {
    Complain(o.File + ": " + reason);
    return RuleFileExitCode;
  }
  RuleLines lines;
  int code = 0;
  const LoadOutcome outcome =
      WithKnowledgeBase(o.File, &lines, [&] { code = HoldConsultation(o, lines); });
  if (outcome.ExitCode != 0) {
    PrintRuleFileErrors(o.File, stderr);
    return RuleFileExitCode;
  }
  return code;
}
