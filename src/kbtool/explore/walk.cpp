/*
 * Builds the tree of consultations by running one consultation after another, each from its start.
 * Walker::Run alternates WalkOnePath, which repeats the answers held in Answers and then takes the
 * first menu entry at each new question, with NextPath, which moves the deepest answer that can
 * still move. Both work on Questions and Answers, two stacks of equal length that describe the
 * current path. Run moves the filled Walk out, so a Walker serves for one run. ConsultPath later
 * repeats a recorded path from the answers that Walk::AnswersTo reads back.
 */
#include "kbtool/explore/walk.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <unordered_map>

#include "kb/records.h"
#include "reader/loader.h"

namespace {

using Clock = std::chrono::steady_clock;

class Walker {
 public:
  explicit Walker(const WalkBounds& bounds) {
    W.Goal = std::string(GoalName.View());
    W.Bounds = bounds;
    // One slot more than there are rules, so that a rule number is an index as it stands. The
    // knowledge base must be loaded before a Walker is made.
    W.Rules.resize(static_cast<std::size_t>(RuleCount) + 1);
  }

  Walk Run() {
    const Clock::time_point start = Clock::now();
    for (;;) {
      WalkOnePath();
      // Asked before the bounds, so a walk that finishes exactly at its bound still counts as
      // complete: with MaxPaths 3 and a tree of 3 paths, the loop ends here and Cut is not called.
      if (!NextPath()) break;
      if (W.Ends.size() >= W.Bounds.MaxPaths) {
        Cut("paths");
        break;
      }
      // The clock is read between consultations, so a long one can overrun the bound.
      if (W.Bounds.MaxSeconds > 0 && Seconds(start) >= W.Bounds.MaxSeconds) {
        Cut("seconds");
        break;
      }
    }
    W.Seconds = Seconds(start);
    return std::move(W);
  }

 private:
  static double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
  }

  void Cut(const char* bound) {
    W.Complete = false;
    W.CutBy = bound;
  }

  // One consultation: the answers of the path so far, then the first answer of every
  // question met beyond it.
  void WalkOnePath() {
    std::size_t asked = 0;
    std::int32_t typedStop = -1;
    // With Answers holding {1, 0} at the start, questions 0 and 1 are replayed and question 2 is
    // new. Its answer is pushed, so question 3 finds Answers just as long as its depth and is new
    // as well.
    const Consultation c = ConsultByValue([&](const Question& q) -> std::optional<std::string> {
      const std::size_t depth = asked++;
      if (depth < Answers.size()) return Replayed(q, depth);
      const std::int32_t node = NewNode(AttributeOf(q), q.AskingRule);
      const AskedAttribute& attribute = W.Attributes[W.Nodes[node].Attribute];
      // The node is kept but not pushed on Questions, so NextPath does not look for further
      // answers to it.
      if (attribute.Menu.empty()) {
        typedStop = node;
        return std::nullopt;
      }
      Questions.push_back(node);
      Answers.push_back(0);
      return attribute.Menu.front();
    }, FailedTries::PremisesOnly);
    // A typed-answer question is its own end node and so carries both an Attribute and an End;
    // other paths get a separate node without an attribute.
    const std::int32_t end = typedStop >= 0 ? typedStop : NewNode(-1, 0);
    W.Nodes[end].End = static_cast<std::int32_t>(W.Ends.size());
    W.Ends.push_back({.Node = end,
                      .Result = typedStop >= 0 ? -1 : ResultOf(c.GoalValues),
                      .Fired = c.Fired,
                      .StoppedAtTypedAnswer = typedStop >= 0});
    Record(c);
  }

  // Adds no node, so the questions that paths have in common stand once in the tree.
  std::optional<std::string> Replayed(const Question& q, std::size_t depth) const {
    const WalkNode& node = W.Nodes[Questions[depth]];
    const AskedAttribute& attribute = W.Attributes[node.Attribute];
    // The solver is deterministic: the same answers meet the same questions.
    if (attribute.Name != q.Name) throw std::logic_error("the walk met another question on its way back");
    return attribute.Menu[Answers[depth]];
  }

  // A node after the path so far.
  std::int32_t NewNode(std::int32_t attribute, std::int32_t askingRule) {
    const auto index = static_cast<std::int32_t>(W.Nodes.size());
    WalkNode node{.Depth = static_cast<std::int32_t>(Answers.size()), .Attribute = attribute, .AskingRule = askingRule};
    if (!Questions.empty()) {
      node.Parent = Questions.back();
      node.Answer = Answers.back();
      // NextPath has already moved Answers.back() on, so the first new node of a path lands in the
      // slot of the answer now being tried. The parent is reached by index because push_back may
      // move the nodes.
      W.Nodes[node.Parent].Children[node.Answer] = index;
    }
    // Slots stay at -1 until a path goes through them, which is how a walk cut short shows the
    // answers it did not reach.
    if (attribute >= 0) node.Children.assign(W.Attributes[attribute].Menu.size(), -1);
    W.Nodes.push_back(std::move(node));
    return index;
  }

  std::int32_t AttributeOf(const Question& q) {
    // The size before the push is the index the new entry will get; for a name already known,
    // emplace changes nothing and gives the earlier index.
    auto [it, fresh] = AttributeByName.emplace(q.Name, static_cast<std::int32_t>(W.Attributes.size()));
    if (fresh) {
      const Attribute* attr = FindAttribute(Text(q.Name), false);
      W.Attributes.push_back({.Name = q.Name, .Wording = q.Wording, .Menu = q.Values, .Derived = attr && attr->Concluded});
    }
    return it->second;
  }

  std::int32_t ResultOf(const std::vector<std::string>& values) {
    std::string key;
    // The line end after each value keeps {"ab"} apart from {"a", "b"}. Order counts: the same
    // values in another order are another result.
    for (const std::string& v : values) (key += v) += '\n';  // no value holds a line end
    auto [it, fresh] = ResultByKey.emplace(std::move(key), static_cast<std::int32_t>(W.Results.size()));
    if (fresh) W.Results.push_back(values);
    return it->second;
  }

  void Record(const Consultation& c) {
    for (std::int32_t rule : c.Fired) W.Rules[static_cast<std::size_t>(rule)].Fired = true;
    for (const FailedTry& failed : c.Failed) {
      // Keeps FailedAt below everything in MoreFailedAt, and that list ascending without repeats.
      // Failures at 2, 0, 2, 1 give FailedAt 2, then 0 with {2}, then no change, then 0 with {1,
      // 2}.
      RuleRecord& record = W.Rules[static_cast<std::size_t>(failed.Rule)];
      std::int32_t premise = failed.Premise;
      if (record.FailedAt < 0) record.FailedAt = premise;
      if (record.FailedAt == premise) continue;
      if (premise < record.FailedAt) {  // the first before joins the others
        // Exchanged by hand, since a bit-field cannot be bound to the references std::swap takes.
        const std::int32_t first = record.FailedAt;
        record.FailedAt = premise;
        premise = first;
      }
      std::vector<int>& more = W.MoreFailedAt[failed.Rule];
      const auto place = std::lower_bound(more.begin(), more.end(), premise);
      if (place == more.end() || *place != premise) more.insert(place, premise);
    }
  }

  // The deepest question with an answer not yet walked takes its next answer; the
  // questions below it go. False when every path is walked.
  bool NextPath() {
    // With answers {0, 1, 1} to menus of 2, 3 and 2 entries, the last has no next and is dropped,
    // and the one above it moves on, giving {0, 2}. The next consultation replays these two and
    // goes on from there.
    while (!Answers.empty()) {
      const WalkNode& node = W.Nodes[Questions.back()];
      if (Answers.back() + 1 < static_cast<std::int32_t>(node.Children.size())) {
        ++Answers.back();
        return true;
      }
      Answers.pop_back();
      Questions.pop_back();
    }
    return false;
  }

  Walk W;
  std::unordered_map<std::string, std::int32_t> AttributeByName, ResultByKey;
  std::vector<std::int32_t> Questions;  // the question nodes of the path, from the first
  std::vector<std::int32_t> Answers;    // the menu index answered at each
};

}  // namespace

// Ascending without a sort, because Walker::Record keeps the first premise below the others.
std::vector<int> Walk::FailedAt(std::int32_t number) const {
  const std::int32_t first = Rules[static_cast<std::size_t>(number)].FailedAt;
  if (first < 0) return {};
  std::vector<int> at{first};
  if (const auto more = MoreFailedAt.find(number); more != MoreFailedAt.end())
    at.insert(at.end(), more->second.begin(), more->second.end());
  return at;
}

std::vector<std::pair<std::int32_t, std::int32_t>> Walk::AnswersTo(std::int32_t node) const {
  std::vector<std::pair<std::int32_t, std::int32_t>> answers;
  // Each node knows the answer that led to it, while the attribute answered is its parent's. The
  // climb gathers them last first, hence the reversal; the question at the node itself is not
  // included.
  for (std::int32_t n = node; Nodes[n].Parent >= 0; n = Nodes[n].Parent)
    answers.emplace_back(Nodes[Nodes[n].Parent].Attribute, Nodes[n].Answer);
  std::reverse(answers.begin(), answers.end());
  return answers;
}

Walk WalkConsultations(const WalkBounds& bounds) { return Walker(bounds).Run(); }

Consultation ConsultPath(const Walk& walk, std::int32_t end) {
  // Answers are given by position, without comparing questions, so the knowledge base that was
  // walked must be the one that stands. On a path that stopped at a typed answer, they run out at
  // that question and nullopt is given there again.
  const auto answers = walk.AnswersTo(walk.Ends[end].Node);
  std::size_t asked = 0;
  return ConsultByValue([&](const Question&) -> std::optional<std::string> {
    if (asked >= answers.size()) return std::nullopt;
    const auto [attribute, answer] = answers[asked++];
    return walk.Attributes[attribute].Menu[answer];
  });
}
