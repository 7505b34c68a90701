// Statements swallowed by the one before: the mistake is told where it was made, and what
// the reader then made of the rest is its knock-on.
#include <algorithm>

#include "kbtool/check/checks.h"
#include "kbtool/common/statement_names.h"
#include "reader/keywords.h"
#include "reader/scanner.h"

namespace {

bool IsStatementKeyword(const TracedToken& t) { return StatementOpenedBy(t.Text).has_value(); }

// The words of Tokens[From, To) as the reader joins them; beyond Shown of them, " ...".
std::string Words(const std::vector<TracedToken>& tokens, std::size_t from, std::size_t to,
                  std::size_t shown = 8) {
  // A run longer than the limit is cut: ten tokens with the default limit give eight words and "
  // ...". Callers that look the result up as a name or value pass a limit no smaller than the run,
  // so the dots never become part of it.
  std::string text;
  for (std::size_t i = from; i < to && i < from + shown; ++i)
    text += (text.empty() ? "" : " ") + tokens[i].Text;
  return to > from + shown ? text + " ..." : text;
}

// Matches by position, not by text, because the same word can occur more than once in a value.
// Gives tokens.size() when no token starts there.
std::size_t IndexOf(const std::vector<TracedToken>& tokens, const TracedToken& t) {
  std::size_t i = 0;
  while (i < tokens.size() &&
         (tokens[i].At.Line != t.At.Line || tokens[i].At.Column != t.At.Column))
    ++i;
  return i;
}

// Just after Token: where a missing full stop belonged.
Position After(const TracedToken& token) {
  // A token "red" at column 10 gives column 13, on the same line.
  return {token.At.Line, token.At.Column + static_cast<std::int32_t>(token.Text.size())};
}

// Where the name before Value[Equals] begins: the longest run of words before it that
// names an attribute of the file, or else the word just before.
std::size_t NameStart(const KbCopy& kb, const std::vector<TracedToken>& value, std::size_t equals) {
  // The search covers runs of six words down to two; the single word just before the "=" is the
  // fallback and is not looked up.
  constexpr std::size_t LongestName = 6;
  // Equals must be at least 1, or this unsigned subtraction wraps; both callers test for that
  // first.
  std::size_t start = equals - 1;
  // Going from the farthest word inwards makes the longest known name win. In "red soil type ="
  // Equals is 3: "red soil type" is tried, then "soil type", and if that names an attribute the
  // result is 1; otherwise it is 2, at "type".
  for (std::size_t from = equals >= LongestName ? equals - LongestName : 0; from + 1 < equals;
       ++from) {
    if (!kb.Find(Words(value, from, equals, LongestName))) continue;
    start = from;
    break;
  }
  return start;
}

// Where the finding is to be placed, and its wording.
struct Swallowing {
  Position At;
  std::string Message;
};

// The first suspicious token picks the wording: a stray word in a premise, the start of another
// statement, or an "=" that belongs to a further clause. The clause must have an odd value with at
// least one suspicious token, which the caller checks before the call.
Swallowing Describe(const KbCopy& kb, const RuleCopy& r, const ClauseCopy& c, bool conclusion) {
  const ClauseTrace::OddValue& odd = *kb.OddOf(c);
  const std::vector<TracedToken>& value = odd.Value;
  const std::vector<TracedToken>& suspicious = odd.Suspicious;
  const std::string rule = "rule " + std::to_string(r.Number);
  const std::string of = "the value of " + Quoted(c.Name);
  // This may be a later token than the first suspicious one, so a message about a stray word or an
  // "=" can also name the statement that was run over.
  const auto keyword = std::find_if(suspicious.begin(), suspicious.end(), IsStatementKeyword);
  // The statement that the value took in, if it took one.
  const std::string statement =
      keyword == suspicious.end() ? "" : StatementAtLine(keyword->Text, keyword->At.Line);
  const TracedToken& first = suspicious.front();
  if (!conclusion && first.Text != "=" && !IsStatementKeyword(first))
    return {first.At, Quoted(first.Text) + " is no keyword (a misspelt \"then\"?): " + of + " in " +
                          rule + " runs on to the next \"then\"" +
                          (statement.empty() ? "" : ", over " + statement)};
  const std::size_t at = IndexOf(value, first);
  // The finding goes to the end of the token before, where the missing word or stop belonged, or
  // to the token itself when the value begins with it.
  if (first.Text != "=") {
    // A statement begins inside the value: the one before lost its end.
    const Position where = at > 0 ? After(value[at - 1]) : first.At;
    const std::string lost = conclusion ? "has no full stop" : "has no \"then\"";
    return {where, rule + " " + lost + ": " + StatementAtLine(first.Text, first.At.Line) +
                       " is read as part of " + of};
  }
  // For "colour = red size = big" the value holds red, size, = and big, so the "=" is at 2 and the
  // name starts at 1: the message says what is missing before "size" and that the value runs on
  // over "size = big".
  const std::size_t name = at > 0 ? NameStart(kb, value, at) : at;
  // The quoted stretch ends at a full stop, at the next statement's keyword or at the end of the
  // value, so a swallowed statement is named apart from it.
  std::size_t end = at + 1;
  while (end < value.size() && value[end].Text != "." && !IsStatementKeyword(value[end])) ++end;
  const std::string lost = conclusion ? "an \"&\" or its full stop" : "\"then\" or an \"&\"";
  return {value[name].At, rule + " lacks " + lost + " before " + Quoted(Words(value, name, at)) +
                              ": " + of + " runs on over " + Quoted(Words(value, name, end)) +
                              (statement.empty() ? "" : " and " + statement)};
}

}  // namespace

void CheckSwallowedStatements(const KbCopy& kb, FileFindings& findings) {
  for (const RuleCopy& r : kb.Rules) {
    for (const ClauseRun* clauses : {&r.Premises, &r.Conclusions}) {
      for (const ClauseCopy& c : *clauses) {
        const ClauseTrace::OddValue* oddValue = kb.OddOf(c);
        if (!oddValue) continue;
        const ClauseTrace::OddValue& odd = *oddValue;
        const Position valueAt = kb.TraceOf(c).ValueAt();
        // Tested apart from the suspicious tokens, so one value can give both findings.
        if (odd.FullStop) {
          Finding& f =
              findings.Add(*odd.FullStop, Severity::Warning, "value-full-stop",
                           "this full stop inside a value is a token of its own: the value of " +
                               Quoted(c.Name) + " in rule " + std::to_string(r.Number) + " is " +
                               Quoted(c.Value) +
                               ", as the menu shows it (write the number in words, or "
                               "without a full stop)");
          f.SetAbout({AboutValue(c.Name, c.Value)});
        }
        // Describe and the code below take the first suspicious token, so an empty list must stop
        // here.
        if (odd.Suspicious.empty()) continue;
        // The address of the run being walked tells premises from conclusions, which lack
        // different words.
        const Swallowing s = Describe(kb, r, c, clauses == &r.Conclusions);
        Finding& f = findings.Add(s.At, Severity::Warning, "swallowed-statement", s.Message);
        // The note is left out when it would point to the same place as the finding.
        if (s.At.Line != valueAt.Line || s.At.Column != valueAt.Column)
          f.AddNote(valueAt, "the value of " + Quoted(c.Name) + " in rule " +
                                       std::to_string(r.Number) + " begins here");
        // The spoilt lines run from the start of the rule to the last line of the value. The
        // subjects named in the value's tokens are only part of the list: the rule, its attribute
        // and the value meant are added below.
        f.Spoils = std::make_shared<Finding::Spoilt>(Finding::Spoilt{
            .FromLine = r.At.Line, .ToLine = odd.LastLine, .About = AboutNamedIn(odd.Value)});
        std::vector<std::string>& about = f.Spoils->About;
        about.push_back(AboutRule(r.Number));
        about.push_back(AboutAttribute(c.Name));
        // The value meant: the words before the first that begins the next clause.
        std::size_t meant = IndexOf(odd.Value, odd.Suspicious.front());
        // Before an "=" stands the next clause's name, which is no part of the value meant: in
        // "red size = big" the index goes back from 2 to 1, leaving "red".
        if (meant > 0 && odd.Suspicious.front().Text == "=")
          meant = NameStart(kb, odd.Value, meant);
        // With no words before the suspicious part there is no value to name. Passing the count as
        // the limit too keeps a long value whole.
        if (meant > 0) about.push_back(AboutValue(c.Name, Words(odd.Value, 0, meant, meant)));
      }
    }
  }
}

// Works from the load trace instead of the rules. A prompt that swallowed nothing is skipped,
// which also makes taking its first swallowed token valid.
void CheckSwallowingPrompts(const LoadTrace& trace, FileFindings& findings) {
  for (const StatementTrace& p : trace.Prompts) {
    if (p.Swallowed.empty()) continue;
    Finding& f = findings.Add(
        p.At, Severity::Warning, "swallowed-statement",
        "prompt for " + Quoted(p.Name) + " has no \"?\": its text runs on to the \"?\" at line " +
            std::to_string(p.EndAt.Line) + ", over " +
            StatementAtLine(p.Swallowed.front().Text, p.Swallowed.front().At.Line) + ", " +
            Quoted(Words(p.Swallowed, 0, p.Swallowed.size())));
    f.AddNote(p.Swallowed.front().At, "the swallowed statement begins here");
    // Covers the lines from the prompt to the "?" that finally ended it.
    f.Spoils = std::make_shared<Finding::Spoilt>(Finding::Spoilt{
        .FromLine = p.At.Line, .ToLine = p.EndAt.Line, .About = AboutNamedIn(p.Swallowed)});
  }
}

void CheckSwallowingAnswers(const LoadTrace& trace, FileFindings& findings) {
  for (const AnswersTrace& list : trace.Answers) {
    // Starts as an index no value has, so the first suspicious word is not skipped. Only the value
    // told last is remembered: entries for values 0, 0, 2 give two findings, and this relies on
    // the entries of one value standing together.
    std::size_t told = list.Values.size();  // one finding a value: its first such word
    for (const auto& [value, word, meant] : list.Suspicious) {
      if (value == told) continue;
      told = value;
      const std::string what = "a value listed for " + Quoted(list.Name) + " holds " + Quoted(word.Text) + ": ";
      Finding& f = findings.Add(word.At, Severity::Warning, "swallowed-statement",
                                what + (IsStatementKeyword(word)
                                            ? StatementAtLine(word.Text, word.At.Line) +
                                                  " is read as part of it (is a full stop missing?)"
                                            : "is an \"&\" or a full stop missing before it?"));
      f.AddNote(list.Values[value].At, "the value begins here");
      // Each finding carries the lines and swallowed tokens of the whole list, not just those of
      // its own value.
      f.Spoils = std::make_shared<Finding::Spoilt>(Finding::Spoilt{
          .FromLine = list.At.Line, .ToLine = list.EndAt.Line, .About = AboutNamedIn(list.Swallowed)});
      f.Spoils->About.push_back(AboutAttribute(list.Name));
      if (!meant.empty()) f.Spoils->About.push_back(AboutValue(list.Name, meant));
    }
  }
}
