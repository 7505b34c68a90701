// Characters that the screen's code page lacks: the screen shows the stand-in in their
// place, in every name, value and prompt that holds one.
#include <algorithm>
#include <string>
#include <vector>

#include "kbtool/check/checks.h"
#include "platform/cp437.h"

namespace {

// A part of the file that the screen shows, from where it begins.
struct ShownPart {
  Position At;
  std::string What;  // "the value \"x\" of \"y\"", without the text as shown
  std::string Text;  // as read, stand-ins included
};

bool Before(const Position& a, const Position& b) {
  return a.Line != b.Line ? a.Line < b.Line : a.Column < b.Column;
}

std::vector<ShownPart> PartsOf(const LoadTrace& trace, const KbCopy& kb) {
  std::vector<ShownPart> parts;
  for (const RuleCopy& rule : kb.Rules) {
    for (const auto* clauses : {&rule.Premises, &rule.Conclusions}) {
      for (const ClauseCopy& c : *clauses) {
        parts.push_back({kb.TraceOf(c).NameAt(), "the name", c.Name});
        parts.push_back({kb.TraceOf(c).ValueAt(), "the value of " + Quoted(c.Name), c.Value});
      }
    }
  }
  for (const StatementTrace& prompt : trace.Prompts) {
    const AttributeCopy* attr = kb.Find(prompt.Name);
    const bool shown = attr && attr->HasPrompt && attr->PromptAt.Line == prompt.At.Line &&
                       attr->PromptAt.Column == prompt.At.Column;
    if (shown && attr->Prompt.View().find(StandInChar) != std::string::npos) {
      parts.push_back({prompt.At, "the question for " + Quoted(prompt.Name), attr->Prompt + "?"});
    } else {
      parts.push_back({prompt.At, "the name", prompt.Name});
    }
  }
  if (!kb.Goal.empty()) parts.push_back({kb.GoalAt, "the goal", kb.Goal});
  std::stable_sort(parts.begin(), parts.end(), [](const ShownPart& a, const ShownPart& b) { return Before(a.At, b.At); });
  return parts;
}

std::string CharacterText(char32_t c) {
  std::string s;
  AppendUtf8(s, c);
  return s;
}

// "€" or "к", "о" and "т": the characters, each once, in the order met.
std::string CharactersText(const std::vector<char32_t>& characters) {
  std::string text;
  for (std::size_t i = 0; i < characters.size(); ++i) {
    if (i > 0) text += i + 1 == characters.size() ? " and " : ", ";
    text += "\"" + CharacterText(characters[i]) + "\"";
  }
  return text;
}

}  // namespace

void CheckCodePage(const LoadTrace& trace, const KbCopy& kb, FileFindings& findings) {
  if (trace.StandIns.empty()) return;
  const std::vector<ShownPart> parts = PartsOf(trace, kb);
  // Each part that the screen shows with stand-ins, told once however often the file
  // names it: where it first stands, and the characters it lacks.
  struct Told {
    Position At;
    std::vector<char32_t> Characters;
  };
  std::vector<std::pair<const ShownPart*, Told>> told;
  for (const StoodIn& s : trace.StandIns) {
    auto after = std::upper_bound(parts.begin(), parts.end(), s.At,
                                  [](const Position& at, const ShownPart& p) { return Before(at, p.At); });
    if (after == parts.begin()) continue;
    const ShownPart& part = *(after - 1);
    // In a comment, between statements or in a prompt that a later one replaced: never shown.
    if (part.Text.find(StandInChar) == std::string::npos) continue;
    auto same = std::find_if(told.begin(), told.end(), [&](const auto& t) {
      return t.first->What == part.What && t.first->Text == part.Text;
    });
    if (same == told.end()) {
      told.push_back({&part, {s.At, {}}});
      same = told.end() - 1;
    }
    std::vector<char32_t>& characters = same->second.Characters;
    if (std::find(characters.begin(), characters.end(), s.Character) == characters.end()) characters.push_back(s.Character);
  }
  for (const auto& [part, t] : told) {
    const bool one = t.Characters.size() == 1;
    findings.Add(t.At, Severity::Warning, "code-page",
                 CharactersText(t.Characters) + (one ? " is" : " are") + " not in the screen's code page (437): " +
                     part->What + " is shown as " + Quoted(part->Text) + ", with " + Quoted(std::string(1, StandInChar)) +
                     (one ? " in its place" : " in their places"));
  }
}
