#include "inference/questions.h"

#include <algorithm>

#include "inference/popup.h"
#include "inference/solver.h"
#include "platform/bios.h"
#include "platform/console.h"
#include "screen/keyboard.h"
#include "screen/windows.h"

namespace {

constexpr std::uint8_t HighlightAttr = MainBackground + 16 * MainForeground;
constexpr int PageRows = 15;
constexpr int WindowColumns = 75;
const Text InstructionStart = "Enter a number between 0 and ";
const Text InstructionEnd = ", or highlight your answer and press <ENTER>";

// The back key: Backspace, or Left as ReadMenuKey gives it.
constexpr std::uint8_t BackspaceKey = 0x08, LeftKey = 0x4B + 128;
constexpr std::uint32_t TicksInASecond = 18;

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
  // Each row is cut at the window's edge: a longer one would run into the next row.
  for (int k = 1; k <= shown; ++k, node = values.Next(node)) {
    const Text row = NumberText(first + k) + " - " + static_cast<TextItem*>(node)->GetText();
    WriteInMenuArea(2, k + 3, row.Copy(0, WindowColumns - 1));
  }
  ShowInstruction(shown + 5, count);
  return shown;
}

// The number of the value whose text is Answer (from 1); 0 when none has it.
int NumberOf(const NodeList& values, const Text& answer) {
  int k = 1;
  for (ListNode* node = values.First(); node; node = values.Next(node), ++k)
    if (static_cast<TextItem*>(node)->GetText() == answer) return k;
  return 0;
}

// The value number being typed. A digit within a second of the one before joins it to
// make a longer number, as long as a value has that number; otherwise it starts anew.
class TypedNumber {
 public:
  // The number with Digit typed; -1 when no value of the Count has it.
  int Add(int digit, int count) {
    const std::uint32_t now = BiosTimerTicks();
    const bool joins = Value >= 0 && now - Typed <= TicksInASecond && Value * 10 + digit <= count;
    Value = joins ? Value * 10 + digit : digit;
    Typed = now;
    return Value <= count ? Value : -1;
  }
  void Clear() { Value = -1; }

 private:
  int Value = -1;
  std::uint32_t Typed = 0;
};

// The values one page of the menu shows: numbers First + 1 to First + Shown.
struct MenuPage {
  int First = 0, Shown = 0;
  bool Holds(int number) const { return number > First && number <= First + Shown; }
  // The menu row of value Number; the explanation is row 1.
  std::uint8_t RowOf(int number) const { return static_cast<std::uint8_t>(number - First + 1); }
};

// The first value (from 0) of the page that shows value Number.
int PageStart(int number, int pageSize) { return number > 0 ? (number - 1) / pageSize * pageSize : 0; }

std::uint8_t SelectFromPage(const MenuPage& page, std::uint8_t startRow, const MenuKeyFilter& filter) {
  return SelectFromMenu(2, 4, 62, static_cast<std::uint8_t>(page.Shown + 3), HighlightAttr, MainAttr,
                        static_cast<std::uint8_t>(page.Shown + 1), startRow, filter);
}

Text ChooseValue(const Text& name, const Attribute* attr, std::int32_t askingRule,
                 const QuestionHistory& history) {
  const NodeList& values = attr->LegalValues;
  const int count = CountOf(values);
  const int pageSize = PageSize(count);
  int lit = history.LastAnswer ? NumberOf(values, *history.LastAnswer) : 0;  // the value to light
  MenuPage page{PageStart(lit, pageSize)};
  TypedNumber typed;
  for (;;) {
    page.Shown = ShowMenuPage(values, page.First, count);
    const auto rows = static_cast<std::uint8_t>(page.Shown + 1);
    // Results beyond the menu's own: a number on another page, and the back key.
    const auto otherPage = static_cast<std::uint8_t>(rows + 3), back = static_cast<std::uint8_t>(rows + 4);
    auto filter = [&](std::uint8_t key) -> MenuKeyAction {
      if (key >= '0' && key <= '9') {
        const int number = typed.Add(key - '0', count);
        if (number < 0) return {};
        if (number == 0) return {MenuKeyAction::MoveBar, 1};
        if (page.Holds(number)) return {MenuKeyAction::MoveBar, page.RowOf(number)};
        lit = number;
        return {MenuKeyAction::EndMenu, otherPage};
      }
      typed.Clear();
      if (history.HasPrevious && (key == BackspaceKey || key == LeftKey)) return {MenuKeyAction::EndMenu, back};
      return {};
    };
    const std::uint8_t startRow = page.Holds(lit) ? page.RowOf(lit) : 1;
    lit = 0;
    std::uint8_t choice = SelectFromPage(page, startRow, filter);
    while (choice == 1) {
      ShowAskingRule(askingRule);
      typed.Clear();
      choice = SelectFromPage(page, 1, filter);
    }
    if (choice == 0) return ValueAt(values, 0);
    if (choice <= rows) return ValueAt(values, page.First + choice - 2);
    if (choice == back) throw BackToPreviousQuestion{};
    if (choice == otherPage) page.First = PageStart(lit, pageSize);
    if (choice == rows + 1 && page.First > 0) page.First -= pageSize;
    if (choice == rows + 2 && page.First + pageSize < count) page.First += pageSize;
    ClearWindow();
    ShowQuestion(name, attr);
  }
}

}  // namespace

Text AskValue(const Text& name, std::int32_t askingRule) { return AskValueWithHistory(name, askingRule, {}); }

Text AskValueWithHistory(const Text& name, std::int32_t askingRule, const QuestionHistory& history) {
  ClearWindow();
  const Attribute* attr = FindAttribute(name, false);
  ShowQuestion(name, attr);
  if (!attr || attr->LegalValues.IsEmpty()) return ReadLine();
  return ChooseValue(name, attr, askingRule, history);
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
