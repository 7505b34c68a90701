/*
 * Renders a finished or stopped consultation as indented text or as one JSON object. Both reports
 * follow the same order: the questions asked, the result, the fired rules, the why-not answers and
 * the derivations, and both end early when a question stayed unanswered. The helpers above them
 * each write one kind of item, in a text and a JSON variant, and derivations are written
 * recursively. Names and values arrive in code page 437 and are converted to UTF-8 as they are
 * written. Rule numbers are paired with their lines in the rule file through RuleLines.
 */
#include "kbtool/run/consultation_report.h"

#include "inference/display.h"
#include "kbtool/common/json_writer.h"
#include "platform/cp437.h"

namespace {

std::string NameValue(const std::string& name, const std::string& value) {
  return Cp437ToUtf8(name) + " = " + Cp437ToUtf8(value);
}

// Writes one node and then its premises one level deeper, two spaces a level: a goal value at
// depth 1 is indented by two, its premises by four. A node neither answered nor given a rule is
// shown as "see above", the mark Derive leaves where a cycle closes.
void AddDerivationText(std::string& out, const Derivation& d, const RuleLines& lines, int depth) {
  out += std::string(2 * depth, ' ') + NameValue(d.Name, d.Value);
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

// For each rule one of three things is said: the premise it failed at, the rule that settled the
// attribute before it, or that the attribute was not needed.
void AddWhyNotText(std::string& out, const WhyNot& w, const RuleLines& lines) {
  out += "why not " + NameValue(w.Name, w.Value) + ":\n";
  if (w.Reached) {
    out += "  it was reached\n";
    return;
  }
  if (w.Rules.empty()) out += "  no rule concludes it\n";
  for (const RuleOutcome& r : w.Rules) {
    out += "  " + RuleAndLine(r.Rule, lines) + ": ";
    if (r.Tried)
      out += "failed at " + NameValue(r.Attribute, r.Value) + ": " +
             WhatItHeld(r.Attribute, r.ValuesThen);
    else if (r.SettledBy)
      out += "never tried: " + RuleAndLine(r.SettledBy, lines) + " settled " + Cp437ToUtf8(w.Name) +
             " first";
    else
      out += "never tried: " + Cp437ToUtf8(w.Name) + " was not needed";
    out += "\n";
  }
  // Not printed for a reached value, which has returned above.
  if (w.Asked)
    out += "  " + Cp437ToUtf8(w.Name) + " was asked and answered " + Cp437ToUtf8(w.Answer) + "\n";
}

// Rule 0 stands for no rule and becomes null, so the key before it always gets a value: a question
// that is itself the goal has "asked_by": null.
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

// Answered is false for the question the run stopped at, which leaves the "answer" key out instead
// of writing an empty one.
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
  // Present even for a leaf, where it is an empty array.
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
  // Unlike the text form, a reached value still gets its "rules" array, empty because
  // ExplainWhyNot returns before filling it, and its "answer" if the attribute was asked.
  j.Key("reached").Bool(w.Reached).Key("rules").BeginArray();
  for (const RuleOutcome& r : w.Rules) {
    j.BeginObject()
        .Key("rule")
        .Number(r.Rule)
        .Key("line")
        .Number(lines.LineOf(r.Rule))
        .Key("tried")
        .Bool(r.Tried);
    // The keys depend on "tried": a tried rule has "failed_premise" and "values_then", an untried
    // one "settled_by", null when nothing settled the attribute.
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

}  // namespace

std::string TextReport(const ConsultationReport& r) {
  std::string out;
  for (const Question& q : r.C.Asked)
    out += Cp437ToUtf8(q.Wording) + "\n  " + NameValue(q.Name, q.Answer) + "\n";
  // A stopped consultation has no result line to print; the caller reports the open question
  // separately on standard error.
  if (r.C.Unanswered) return out;
  out += Cp437ToUtf8(r.C.ResultLine) + "\n";
  if (r.Reasoning) {
    out += "\nreasoning:\n";
    if (r.C.Fired.empty()) out += "  " + Cp437ToUtf8(std::string(NoRulesFiredText.View())) + "\n";
    for (std::int32_t rule : r.C.Fired) {
      out += "  " + RuleAndLine(rule, r.Lines) + ":\n";
      for (const std::string& row : RuleRows(rule)) out += "    " + row + "\n";
    }
  }
  // The inner += yields out itself, so the blank line is added before the explanation is appended.
  for (const WhyNot& w : r.WhyNots) AddWhyNotText(out += "\n", w, r.Lines);
  for (const Derivation& d : r.How) {
    out += "\nhow " + NameValue(d.Name, d.Value) + ":\n";
    AddDerivationText(out, d, r.Lines, 1);
  }
  return out;
}

std::string JsonReport(const ConsultationReport& r) {
  JsonWriter j;
  j.BeginObject().Key("file").String(r.File).Key("questions").BeginArray();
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
  if (r.Reasoning) {
    j.Key("reasoning").BeginArray();
    for (std::int32_t rule : r.C.Fired) {
      std::string text;
      // Rows are joined by line feeds without one at the end: rows "a" and "b" give "a\nb".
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
  // The key is left out when nothing was asked about, whereas "how" below follows its option and
  // may be an empty array.
  if (!r.WhyNots.empty()) {
    j.Key("why_not").BeginArray();
    for (const WhyNot& w : r.WhyNots) WriteWhyNot(j, w, r.Lines);
    j.EndArray();
  }
  if (r.ShowHow) {
    j.Key("how").BeginArray();
    for (const Derivation& d : r.How) WriteDerivation(j, d, r.Lines);
    j.EndArray();
  }
  return j.EndObject().Json() + "\n";
}

std::string NoAnswerJson(const Question& q, const RuleLines& lines) {
  JsonWriter j;
  j.BeginObject().Key("stop").String("no answer").Key("question");
  WriteQuestion(j, q, lines, false);
  // No line feed at the end, unlike JsonReport: the caller prints one.
  return j.EndObject().Json();
}
