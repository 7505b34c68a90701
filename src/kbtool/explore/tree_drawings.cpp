/*
 * Draws a finished Walk in two forms. For the text form, VisitTree keeps its own stack of open
 * questions and calls back for each question and each answer; the callbacks print rows at once, so
 * the order of visiting is the order of the output. The Graphviz form needs no such order: it runs
 * over Walk::Nodes by index, first for the nodes and then for the edges, and that index names the
 * node in the graph. AskedBy and ResultText supply the wording that both forms share.
 */
#include "kbtool/explore/tree_drawings.h"

#include <functional>
#include <utility>
#include <vector>

#include "kbtool/common/dot.h"
#include "kbtool/explore/walk_findings.h"
#include "platform/cp437.h"

namespace {

// Visits the tree depth first, answers in menu order, without the stack's depth: Question
// for each question, Answer for each of its answers with the node it leads to (-1 when
// not walked).
void VisitTree(const Walk& walk, const std::function<void(std::int32_t node)>& question,
               const std::function<void(std::int32_t node, std::int32_t answer, std::int32_t child)>& answer) {
  if (walk.Nodes.empty()) return;
  std::vector<std::pair<std::int32_t, std::size_t>> path;  // a question and its next answer
  auto enter = [&](std::int32_t node) {
    // Ends and typed-answer questions are not put on the path; the caller sees them as the child
    // handed to the answer callback.
    if (!walk.Nodes[node].IsQuestion()) return;
    question(node);
    path.emplace_back(node, 0);
  };
  enter(0);
  while (!path.empty()) {
    auto& [node, next] = path.back();
    const std::vector<std::int32_t>& children = walk.Nodes[node].Children;
    if (next == children.size()) {
      path.pop_back();
      continue;
    }
    // The count moves on before enter runs, because its emplace_back may move the pairs that node
    // and next refer to; neither may be used after that call. The reference children stays good,
    // as it points into the walk.
    const auto a = static_cast<std::int32_t>(next++);
    const std::int32_t child = children[static_cast<std::size_t>(a)];
    answer(node, a, child);
    // Comes after the answer callback, so that an answer's row stands above the question it leads
    // to.
    if (child >= 0) enter(child);
  }
}

// "rule 7, line 20; no rule for it held".
std::string AskedBy(const KbCopy& kb, const Walk& walk, const WalkNode& node) {
  std::string text = node.AskingRule == 0 ? "the goal" : "rule " + std::to_string(node.AskingRule);
  // Rule numbers start at 1 and the vector at 0, so rule 7 is kb.Rules[6]. A number beyond the
  // copy's rules is still named, but without a line.
  if (node.AskingRule > 0 && static_cast<std::size_t>(node.AskingRule) <= kb.Rules.size())
    text += ", line " + std::to_string(kb.Rules[static_cast<std::size_t>(node.AskingRule) - 1].At.Line);
  if (walk.Attributes[node.Attribute].Derived) text += "; no rule for it held";
  if (!node.IsQuestion()) text += "; a typed answer, the walk ends here";
  return text;
}

std::string Indent(std::int32_t steps) { return std::string(static_cast<std::size_t>(steps) * 2, ' '); }

std::string QuestionRow(const KbCopy& kb, const Walk& walk, std::int32_t n) {
  const WalkNode& node = walk.Nodes[n];
  // A question takes two steps of two spaces for each answer before it, and its answers one step
  // more: at depth 1 the question stands at 4 spaces and its answers at 6.
  return Indent(2 * node.Depth) + Cp437ToUtf8(walk.Attributes[node.Attribute].Name) + "?  (" + AskedBy(kb, walk, node) + ")";
}

std::string EndText(const Walk& walk, std::int32_t n) {
  const WalkNode& node = walk.Nodes[n];
  return "=> " + ResultText(walk, walk.Ends[node.End]);
}

}  // namespace

void WriteWalkTree(const KbCopy& kb, const Walk& walk, std::FILE* to) {
  // VisitTree calls nothing back when the first node is not an open question, so that single row
  // is written here. A typed-answer question has both an Attribute and an End, which tells it from
  // a plain end.
  if (!walk.Nodes.empty() && !walk.Nodes[0].IsQuestion())  // nothing asked, or a typed answer first
    std::fprintf(to, "%s\n", (walk.Nodes[0].Attribute < 0 ? EndText(walk, 0) : QuestionRow(kb, walk, 0)).c_str());
  VisitTree(
      walk, [&](std::int32_t n) { std::fprintf(to, "%s\n", QuestionRow(kb, walk, n).c_str()); },
      [&](std::int32_t n, std::int32_t a, std::int32_t child) {
        const WalkNode& node = walk.Nodes[n];
        std::string row = Indent(2 * node.Depth + 1) + Cp437ToUtf8(walk.Attributes[node.Attribute].Menu[a]);
        // A plain end goes on the answer's own row, and a typed-answer question on a row beneath.
        // An open question adds nothing here, since VisitTree calls the question callback for it
        // next.
        if (child < 0)
          row += " => not walked";
        else if (walk.Nodes[child].End >= 0 && walk.Nodes[child].Attribute < 0)
          row += " " + EndText(walk, child);
        else if (walk.Nodes[child].End >= 0)
          row += "\n" + QuestionRow(kb, walk, child);
        std::fprintf(to, "%s\n", row.c_str());
      });
}

void WriteWalkDot(const KbCopy& kb, const Walk& walk, const std::string& title, std::FILE* to) {
  std::fprintf(to, "digraph %s {\n", DotUtf8String(title).c_str());
  std::fputs("  graph [rankdir=TB, fontname=\"Helvetica\", nodesep=0.2, ranksep=0.4];\n"
             "  node [fontname=\"Helvetica\", fontsize=11];\n"
             "  edge [fontname=\"Helvetica\", fontsize=9, color=\"#555555\"];\n",
             to);
  for (std::size_t i = 0; i < walk.Nodes.size(); ++i) {
    const WalkNode& node = walk.Nodes[i];
    // Tests Attribute and not IsQuestion, so that a typed-answer question is drawn as a box too.
    if (node.Attribute >= 0) {
      const bool derived = walk.Attributes[node.Attribute].Derived;
      std::fprintf(to, "  n%zu [shape=box, label=%s, tooltip=%s%s];\n", i,
                   DotString(walk.Attributes[node.Attribute].Name).c_str(),
                   DotUtf8String(AskedBy(kb, walk, node)).c_str(), derived ? ", color=red, fontcolor=red" : "");
    } else {
      std::fprintf(to, "  n%zu [shape=ellipse, style=filled, fillcolor=\"#eef3fb\", label=%s];\n", i,
                   DotUtf8String(ResultText(walk, walk.Ends[node.End])).c_str());
    }
  }
  for (std::size_t i = 0; i < walk.Nodes.size(); ++i) {
    const WalkNode& node = walk.Nodes[i];
    // Ends and typed-answer questions have no Children, so the menu is read just for questions
    // that have one.
    for (std::size_t a = 0; a < node.Children.size(); ++a) {
      const std::string label = DotString(walk.Attributes[node.Attribute].Menu[a]);
      if (node.Children[a] >= 0) {
        std::fprintf(to, "  n%zu -> n%d [label=%s];\n", i, node.Children[a], label.c_str());
      } else {
        // Each answer not walked gets a placeholder node of its own, named by question and answer:
        // answer 2 of node 5 leads to u5_2.
        std::fprintf(to, "  u%zu_%zu [shape=plaintext, label=\"not walked\"];\n  n%zu -> u%zu_%zu [label=%s];\n", i, a,
                     i, i, a, label.c_str());
      }
    }
  }
  std::fputs("}\n", to);
}
