#include "inference/questions.h"

#include <algorithm>

#include "control/consultation.h"
#include "control/startup.h"
#include "inference/popup.h"
#include "inference/solver.h"
#include "platform/console.h"
#include "screen/keyboard.h"

namespace {

constexpr std::uint8_t HighlightAttr = MainBackground + 16 * MainForeground;
constexpr int PageRows = 15;
constexpr int WindowColumns = 75;
const Text InstructionStart = "Enter a number between 0 and ";
const Text InstructionEnd = ", or highlight your answer and press <ENTER>";

int CountOf(const NodeList& list) {
  int n = 0;
  for (ListNode* node = list.First(); node; node = list.Next(node)) ++n;
  return n;
}

// The legal value at Index (from 0).
Text ValueAt(const NodeList& values, int index) {
  ListNode* node = values.First();
  while (index-- > 0) node = values.Next(node);
  return static_cast<TextItem*>(node)->GetText();
}

int DigitsOf(int n) {
  int digits = 1;
  while (n >= 10) {
    n /= 10;
    ++digits;
  }
  return digits;
}

// A page holds 15 values while the instruction line fits on one row; from a hundred values
// on it takes two, and the page gives up a value row for it.
int PageSize(int count) {
  const int instruction = InstructionStart.Length() + DigitsOf(count) + InstructionEnd.Length();
  return instruction <= WindowColumns ? PageRows : PageRows - 1;
}

constexpr int WindowRows = 20;

// Writes Text from column X of window row Y without ever scrolling: the bar paints fixed
// screen rows, so the menu's rows must stay where they were written. What would pass the
// window's last cell is dropped; in a window one row taller, a full last row stops there.
void WriteInMenuArea(int x, int y, const Text& text) {
  SetTextWindow(3, 3, 77, 23);
  GotoXY(x, y);
  WriteText(text.Copy(0, (WindowRows - y) * WindowColumns + WindowColumns - x + 1));
  SetConsultationWindow();
}

Text NumberText(int n) {
  Text digits = Text::Char(static_cast<char>('0' + n % 10));
  while (n >= 10) {
    n /= 10;
    digits = Text::Char(static_cast<char>('0' + n % 10)) + digits;
  }
  return digits;
}

void ShowInstruction(int row, int count) {
  WriteInMenuArea(1, row, InstructionStart + NumberText(count) + InstructionEnd);
}

// Writes the menu rows of the values from First (from 0) and the instruction line;
// gives the number of values shown.
int ShowMenuPage(const NodeList& values, int first, int count) {
  const int shown = std::min(PageSize(count), count - first);
  GotoXY(2, 3);
  WriteText("0 - explanation");
  ListNode* node = values.First();
  for (int k = 0; k < first; ++k) node = values.Next(node);
  for (int k = 1; k <= shown; ++k, node = values.Next(node)) {
    WriteInMenuArea(2, k + 3,
                    NumberText(first + k) + " - " + static_cast<TextItem*>(node)->GetText());
  }
  ShowInstruction(shown + 5, count);
  return shown;
}

Text ChooseValue(const Text& name, const Attribute* attr, std::int32_t askingRule) {
  const NodeList& values = attr->LegalValues;
  const int count = CountOf(values);
  const int pageSize = PageSize(count);
  int first = 0;
  for (;;) {
    const int shown = ShowMenuPage(values, first, count);
    const auto rows = static_cast<std::uint8_t>(shown + 1);
    std::uint8_t choice;
    while ((choice = SelectFromMenu(2, 4, 62, static_cast<std::uint8_t>(shown + 3), HighlightAttr,
                                    MainAttr, rows, 1)) == 1)
      ShowAskingRule(askingRule);
    if (choice == 0) return ValueAt(values, 0);
    if (choice <= rows) return ValueAt(values, first + choice - 2);
    if (choice == rows + 1 && first > 0) first -= pageSize;
    if (choice == rows + 2 && first + pageSize < count) first += pageSize;
    ClearWindow();
    ShowQuestion(name, attr);
  }
}

}  // namespace

Text AskValue(const Text& name, std::int32_t askingRule) {
  ClearWindow();
  const Attribute* attr = FindAttribute(name, false);
  ShowQuestion(name, attr);
  if (!attr || attr->LegalValues.IsEmpty()) return ReadLine();
  return ChooseValue(name, attr, askingRule);
}

void ShowQuestion(const Text& name, const Attribute* attr) {
  WordQuestion(name, attr, WriteText);
  WriteLine();
}

void WordQuestion(const Text& name, const Attribute* attr, const TextSink& write) {
  if (attr && attr->Prompt) {
    write(GetHeapText(attr->Prompt));
  } else {
    write("What is the value of ");
    write(name);
  }
  write("?");
}

void ShowAskingRule(std::int32_t askingRule) {
  const std::uint8_t saved = OpenPopup();
  // Only rules 1 and on exist: the number of the goal, 0, finds none.
  if (const Rule* rule = RuleNumbered(askingRule)) {
    WriteLine("I am asking you this question in order to solve the rule:");
    WriteLine(rule->FormatRule());
  } else {
    WriteLine("This question is the goal of the consultation.");
  }
  ShowContinueLine();
  ReadKeyCode();
  ClosePopup(saved);
}
