/*
 * Words the result of a consultation and pages through the rules that fired. WordValues hands its
 * text to a sink piece by piece, so the screen and any other sink get the same words.
 */
#include "inference/display.h"

#include "inference/popup.h"
#include "inference/solver.h"
#include "platform/console.h"
#include "screen/keyboard.h"

void ShowValues(const Attribute* attr) {
  WordValues(attr, WriteText);
  WriteLine();
}

void WordValues(const Attribute* attr, const TextSink& write) {
  write(attr->GetName());
  write(" = ");
  const NodeList& values = attr->Values;
  if (values.IsEmpty()) write("undefined");
  for (ListNode* n = values.First(); n; n = values.Next(n)) {
    write(static_cast<TextItem*>(n)->GetText());
    // The node is compared, not its text, so values red and blue give "red, blue" without a
    // trailing comma.
    if (n != values.Last) write(", ");
  }
}

void ShowReasoning() {
  const std::uint8_t saved = OpenPopup();
  if (FiredList.IsEmpty()) {
    WriteLine(NoRulesFiredText);
    ShowContinueLine();
    ReadMenuKey();
  } else {
    FiredList.ForEach([](ListNode* n) { ShowFiredRule(static_cast<FiredRule*>(n)); });
  }
  ClosePopup(saved);
}

void ShowFiredRule(const FiredRule* fired) {
  // Every fired number is a rule's: only rules of RuleList fire.
  if (const Rule* rule = RuleNumbered(fired->Number)) WriteLine(rule->FormatRule());
  ShowContinueLine();
  ReadMenuKey();
  ClearWindow();
}
