#include "control/going_back.h"

#include "inference/questions.h"
#include "inference/solver.h"
#include "kb/records.h"
#include "reader/loader.h"

namespace {

// The answers of this consultation in the order given, kept on the program heap like
// every other text, and given back however the solving ends.
class GivenAnswers {
 public:
  GivenAnswers() { List.Init(); }
  ~GivenAnswers() { List.Clear(); }
  GivenAnswers(const GivenAnswers&) = delete;
  GivenAnswers& operator=(const GivenAnswers&) = delete;

  bool IsEmpty() const { return List.IsEmpty(); }
  TextItem* First() const { return static_cast<TextItem*>(List.First()); }
  TextItem* Next(TextItem* answer) const { return static_cast<TextItem*>(List.Next(answer)); }
  void Append(const Text& answer) {
    auto* item = new TextItem;
    item->Init(answer);
    List.Append(item);
  }
  Text RemoveLast() {
    ListNode* last = List.Last;
    const Text answer = static_cast<TextItem*>(last)->GetText();
    List.Remove(last);
    last->Done(255);
    return answer;
  }

 private:
  NodeList List;
};

// Puts the question screen back as the solver's asker however the solving ends.
struct AskerGuard {
  ~AskerGuard() { SetAsker({}); }
};

}  // namespace

void SolveGoalWithWayBack() {
  GivenAnswers given;
  Text lastAnswer;  // the answer to light at the question gone back to
  bool wentBack = false;
  AskerGuard guard;
  for (;;) {
    TextItem* replay = given.First();  // the next answer to give without asking
    SetAsker([&](const Text& name, std::int32_t askingRule) {
      if (replay) {
        const Text answer = replay->GetText();
        replay = given.Next(replay);
        return answer;
      }
      const QuestionHistory history{.HasPrevious = !given.IsEmpty(), .LastAnswer = wentBack ? &lastAnswer : nullptr};
      const Text answer = AskValueWithHistory(name, askingRule, history);
      wentBack = false;
      given.Append(answer);
      return answer;
    });
    try {
      Solve(GoalName, 0);
      return;
    } catch (const BackToPreviousQuestion&) {
      lastAnswer = given.RemoveLast();
      wentBack = true;
      ResetConsultation();
    }
  }
}
