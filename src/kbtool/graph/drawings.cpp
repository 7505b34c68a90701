#include "kbtool/graph/drawings.h"

#include <algorithm>
#include <vector>

#include "kbtool/common/dependencies.h"
#include "kbtool/common/dot.h"
#include "platform/cp437.h"

namespace {

// "rule 3" over "line 12"; DOT's own line break, which no text of the file can hold.
std::string RuleLabel(const RuleCopy& r) {
  return std::string("\"rule ") + std::to_string(r.Number) + "\\nline " + std::to_string(r.At.Line) + "\"";
}

// Node names: "a" and an attribute's index, "r" and a rule's number.
std::string NodeName(char kind, int n) {
  std::string name(1, kind);
  name += std::to_string(n);
  return name;
}
std::string AttributeNode(int a) { return NodeName('a', a); }
std::string RuleNode(const RuleCopy& r) { return NodeName('r', r.Number); }

// What a drawing holds: the attributes and rules below one attribute, or all of them.
struct Part {
  std::vector<bool> Attributes, Rules;
};

Part PartBelow(const KbCopy& kb, int from) {
  Part part{std::vector<bool>(kb.Attributes.size(), from < 0), std::vector<bool>(kb.Rules.size(), from < 0)};
  if (from < 0) return part;
  std::vector<int> stack{from};
  part.Attributes[from] = true;
  while (!stack.empty()) {
    const int a = stack.back();
    stack.pop_back();
    for (int r : kb.Attributes[a].ConcludedBy) {
      if (part.Rules[r]) continue;
      part.Rules[r] = true;
      for (const ClauseCopy& c : kb.Rules[r].Premises) {
        if (part.Attributes[c.Attribute]) continue;
        part.Attributes[c.Attribute] = true;
        stack.push_back(c.Attribute);
      }
    }
  }
  return part;
}

// An attribute's question and the menu it offers, on lines of their own (DOT's own line
// break, which no text of the file can hold); a derived attribute's list is its menu
// should it be asked. Empty when there is neither.
std::string Tooltip(const AttributeCopy& attribute) {
  std::string tooltip;
  const auto addLine = [&](const std::string& cp437) {
    tooltip += (tooltip.empty() ? "" : "\\n") + DotString(cp437).substr(1);
    tooltip.pop_back();  // the closing quote
  };
  if (attribute.HasPrompt) addLine(attribute.Prompt + "?");
  if (!attribute.Concluded || attribute.Listed) {
    std::string answers;
    for (const KeptText& v : attribute.LegalValues) answers += (answers.empty() ? "" : ", ") + v;
    addLine("answers: " + (answers.empty() ? std::string("typed") : answers));
  }
  return tooltip.empty() ? "" : "\"" + tooltip + "\"";
}

void WriteAttributeNodes(const KbCopy& kb, const Reach& reach, const Part& part, std::FILE* to) {
  for (std::size_t a = 0; a < kb.Attributes.size(); ++a) {
    if (!part.Attributes[a]) continue;
    const AttributeCopy& attribute = kb.Attributes[a];
    std::string style;
    if (static_cast<int>(a) == kb.GoalAttribute) {
      style = "shape=doubleoctagon, style=filled, fillcolor=\"#ffe8a0\"";
    } else if (attribute.Concluded) {
      style = "shape=box, style=\"rounded,filled\", fillcolor=\"#dde8ff\"";
    } else {
      style = "shape=ellipse, style=filled, fillcolor=\"#e4f4dc\"";
    }
    if (const std::string tooltip = Tooltip(attribute); !tooltip.empty()) style += ", tooltip=" + tooltip;
    if (!reach.Attributes[a]) style += ", color=grey, fontcolor=grey";
    std::fprintf(to, "  %s [label=%s, %s];\n", AttributeNode(static_cast<int>(a)).c_str(),
                 DotString(attribute.Name).c_str(), style.c_str());
  }
}

// A rule of the part concludes attributes outside it too; only its edges into the part
// are drawn.
void WriteRules(const KbCopy& kb, const Reach& reach, const Part& part, std::FILE* to) {
  std::vector<std::size_t> drawnFor(kb.Attributes.size(), kb.Rules.size());  // the last rule with an edge to it
  for (std::size_t i = 0; i < kb.Rules.size(); ++i) {
    if (!part.Rules[i]) continue;
    const RuleCopy& r = kb.Rules[i];
    const std::string grey = reach.Rules[i] ? "" : ", color=grey, fontcolor=grey";
    std::fprintf(to, "  %s [label=%s, shape=box, fontsize=9, margin=\"0.04,0.02\", tooltip=%s%s];\n",
                 RuleNode(r).c_str(), RuleLabel(r).c_str(),
                 DotString(RuleText(r)).c_str(), grey.c_str());
    for (const ClauseCopy& c : r.Conclusions) {
      if (!part.Attributes[c.Attribute] || drawnFor[c.Attribute] == i) continue;
      drawnFor[c.Attribute] = i;
      std::fprintf(to, "  %s -> %s [label=%s, dir=back%s];\n", AttributeNode(c.Attribute).c_str(), RuleNode(r).c_str(),
                   DotString(c.Value).c_str(), grey.c_str());
    }
    for (const ClauseCopy& c : r.Premises)
      std::fprintf(to, "  %s -> %s [label=%s%s];\n", RuleNode(r).c_str(), AttributeNode(c.Attribute).c_str(),
                   DotString(c.Value).c_str(), grey.c_str());
  }
}

// One row of the tree: an attribute or a rule, at a depth.
struct TreeRow {
  bool IsRule = false;
  int Index = 0;
  int Depth = 0;
};

// Deeper rows stay at this indentation and tell their depth, so that a long chain of
// rules gives lines of bounded length.
constexpr int DeepestIndent = 30;

std::string Indent(int depth) {
  std::string indent(static_cast<std::size_t>(std::min(depth, DeepestIndent)) * 2, ' ');
  if (depth > DeepestIndent) indent += "(depth " + std::to_string(depth) + ") ";
  return indent;
}

void WriteAttributeRow(const KbCopy& kb, int a, int depth, bool again, std::FILE* to) {
  const AttributeCopy& attribute = kb.Attributes[a];
  std::string text = attribute.Name;
  if (a == kb.GoalAttribute) text += ": the goal";
  if (again) {
    text += " (see above)";
  } else if (!attribute.Concluded && a != kb.GoalAttribute) {
    text += attribute.HasPrompt ? ": asked \"" + attribute.Prompt + "?\"" : ": asked";
  }
  std::fprintf(to, "%s%s\n", Indent(depth).c_str(), Cp437ToUtf8(text).c_str());
}

void WriteRuleRow(const RuleCopy& r, int depth, bool again, std::FILE* to) {
  if (again) {
    std::fprintf(to, "%srule %d, line %d (see above)\n", Indent(depth).c_str(), r.Number, r.At.Line);
    return;
  }
  std::fprintf(to, "%srule %d, line %d: %s\n", Indent(depth).c_str(), r.Number, r.At.Line,
               Cp437ToUtf8(RuleText(r)).c_str());
}

}  // namespace

void WriteDot(const KbCopy& kb, const std::string& title, const DotLayout& layout, std::FILE* to) {
  const Reach reach = WalkFromGoal(kb);
  const Part part = PartBelow(kb, layout.From);
  std::fprintf(to, "digraph %s {\n", DotString(title).c_str());
  std::fprintf(to,
               "  graph [rankdir=%s, fontname=\"Helvetica\", nodesep=0.25, ranksep=0.35];\n"
               "  node [fontname=\"Helvetica\", fontsize=11];\n"
               "  edge [fontname=\"Helvetica\", fontsize=9, color=\"#555555\"];\n",
               layout.RankDir.c_str());
  WriteAttributeNodes(kb, reach, part, to);
  WriteRules(kb, reach, part, to);
  const int top = layout.From >= 0 ? layout.From : kb.GoalAttribute;
  if (top >= 0) std::fprintf(to, "  { rank=source; %s; }\n", AttributeNode(top).c_str());
  std::fputs("}\n", to);
}

void WriteTree(const KbCopy& kb, int from, std::FILE* to) {
  const int root = from >= 0 ? from : kb.GoalAttribute;
  if (root < 0) {
    std::fprintf(to, "%s: the goal, asked: no rule names it\n", Cp437ToUtf8(kb.Goal).c_str());
  } else {
    // Each attribute and each rule is unfolded where it first comes; later rows refer to
    // it, so that what the tree writes grows with the file and not with its paths.
    std::vector<bool> shownAttributes(kb.Attributes.size()), shownRules(kb.Rules.size());
    std::vector<int> namedBy(kb.Attributes.size(), -1);  // the rule whose premises last named it
    std::vector<TreeRow> stack{{false, root, 0}};
    while (!stack.empty()) {
      const TreeRow row = stack.back();
      stack.pop_back();
      if (row.IsRule) {
        const RuleCopy& r = kb.Rules[row.Index];
        const bool again = shownRules[row.Index];
        WriteRuleRow(r, row.Depth, again, to);
        if (again) continue;
        shownRules[row.Index] = true;
        std::vector<int> named;
        for (const ClauseCopy& c : r.Premises) {
          if (namedBy[c.Attribute] == row.Index) continue;
          namedBy[c.Attribute] = row.Index;
          named.push_back(c.Attribute);
        }
        for (auto it = named.rbegin(); it != named.rend(); ++it) stack.push_back({false, *it, row.Depth + 1});
        continue;
      }
      const bool again = shownAttributes[row.Index];
      WriteAttributeRow(kb, row.Index, row.Depth, again, to);
      if (again) continue;
      shownAttributes[row.Index] = true;
      const std::span<const int> rules = kb.Attributes[row.Index].ConcludedBy;
      for (auto it = rules.rbegin(); it != rules.rend(); ++it) stack.push_back({true, *it, row.Depth + 1});
    }
  }
  if (from >= 0) return;
  const Reach reach = WalkFromGoal(kb);
  bool heading = false;
  for (std::size_t i = 0; i < kb.Rules.size(); ++i) {
    if (reach.Rules[i]) continue;
    if (!heading) std::fputs("not reached from the goal:\n", to);
    heading = true;
    WriteRuleRow(kb.Rules[i], 1, false, to);
  }
}
