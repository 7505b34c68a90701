/*
 * Runs whole consultations with scripted keys and checks the question screen: its menu of values,
 * the explanation pop-up, paging, typed digits and typed answers. Each test builds a small rule
 * text, hands it to RunRules with a script, and then examines the screens kept by Snap steps or
 * the result row read by a Do step. Snapshots are numbered in script order, so a Snap put in the
 * middle shifts the index of those after it. ExpectWindow and WindowRow count rows from the top of
 * the consultation window, whose row 1 is screen row 3.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "inference/rule_run.h"

namespace {

const std::string Instruction1 =
    "Enter a number between 0 and 1, or highlight your answer and press <ENTER>";

// A rule per value: picking v<k> for s fires rule k, and the result names it as r<k>.
std::string ValueRules(int count) {
  // The rules stand in the order of their values, so v<k> gets number k in the menu and the result
  // r<k> tells which row was chosen.
  std::string rules = "goal (g)\n";
  for (int k = 1; k <= count; ++k)
    rules += "if s = v" + std::to_string(k) + " then g = r" + std::to_string(k) + ".\n";
  return rules;
}

// The text is 75 characters long for a two-digit count, exactly the window's width, and 76 for a
// three-digit one. That one character is why menus of a hundred values and more are laid out
// differently.
std::string Instruction(int count) {
  return "Enter a number between 0 and " + std::to_string(count) +
         ", or highlight your answer and press <ENTER>";
}

// The rows and attributes of the question screen, every cell of the consultation window.
void ExpectWindow(const Screen& s, const std::vector<std::string>& rows, int barRow) {
  // Rows past the end of the list must be blank, so leftovers of an earlier page or question also
  // fail here.
  for (int y = 1; y <= 20; ++y)
    EXPECT_EQ(WindowRow(s, y), Padded(y <= int(rows.size()) ? rows[y - 1] : "")) << "row " << y;
  EXPECT_EQ(BarRows(s), std::vector<int>{barRow + 2});
  // The bar covers columns 3 to 63 of its row; the rest of that row, and every other row, must
  // have the window's plain attribute.
  for (int y = 3; y <= 22; ++y)
    for (int x = 3; x <= 77; ++x)
      if (y != barRow + 2 || x > 63) {
        // ASSERT leaves only this helper at the first wrong cell, which avoids up to 1500
        // messages; the calling test goes on.
        ASSERT_EQ(s.Attr(x, y), 0x17) << x << "," << y;
      }
}

TEST(Question, MenuOfOneValue) {
  RunResult r = RunRules("if s = only then g = ok.\ngoal (g)\n",
                         Script{keys::Snap()} + Pick(1) + Finish());
  // An ASSERT, because a run that failed may have kept no snapshot, and indexing the empty vector
  // would be undefined.
  ASSERT_EQ(r.Failure, "");
  const Screen& s = r.Snapshots[0];
  ExpectWindow(s, {"What is the value of s?", "", " 0 - explanation", " 1 - only", "", Instruction1}, 3);
  EXPECT_FALSE(s.CursorVisible);
  EXPECT_EQ(s.Char(1, 1), 0xC9);
  EXPECT_EQ(s.Attr(1, 1), 0x1F);
}

TEST(Question, ExplanationAsOftenAsChosenWithTheBarBackOnRowOne) {
  RunResult r = RunRules("if s = only then g = ok.\ngoal (g)\n",
                         Script{keys::Snap(), keys::Enter(), keys::Snap(), keys::Char('x'),
                                keys::Snap(), keys::Enter(), keys::Snap(), keys::Esc(),
                                keys::Snap()} +
                             Pick(1) + Finish());
  ASSERT_EQ(r.Failure, "");
  ASSERT_EQ(r.Snapshots.size(), 5u);
  // Shots 1 and 3 are taken with the pop-up open, after each Enter on the explanation row; 0, 2
  // and 4 show the question.
  for (int shot : {1, 3}) {
    const Screen& p = r.Snapshots[shot];
    EXPECT_EQ(PopupRow(p, 1), Padded("I am asking you this question in order to solve the rule:", 66));
    EXPECT_EQ(PopupRow(p, 2), Padded("If s = only", 66));
    EXPECT_EQ(PopupRow(p, 3), Padded("Then g = ok.", 66));
    for (int y = 4; y <= 8; ++y) EXPECT_EQ(PopupRow(p, y), std::string(66, ' '));
    EXPECT_EQ(PopupRow(p, 9), Padded("Press any key to continue ", 66));
    // The top border runs from column 6 to 75: two corners and 68 line characters make the 70
    // columns.
    EXPECT_EQ(p.Text(6, 75, 6), "\u250C" + [] { std::string s; for (int i = 0; i < 68; ++i) s += "\u2500"; return s; }() + "\u2510");
    // Frame and inside share one attribute, so the whole rectangle is tested without exceptions.
    for (int y = 6; y <= 18; ++y)
      for (int x = 6; x <= 75; ++x) ASSERT_EQ(p.Attr(x, y), 0x20) << x << "," << y;
  }
  // Closed, the pop-up gives back the question screen as it was, the bar on row 1.
  for (int shot : {2, 4}) EXPECT_EQ(r.Snapshots[shot].All(), r.Snapshots[0].All());
  // The menu's first row is window row 3, which is screen row 5. Esc closes the pop-up like any
  // other key here and does not answer the question.
  for (int shot : {2, 4}) EXPECT_EQ(BarRows(r.Snapshots[shot]), std::vector<int>{5});
}

TEST(Question, TheGoalAskedAtOnceExplainsItself) {
  // Both rules only test g and none concludes it, so g is asked without a rule behind the
  // question. Its menu still has the values x and z that the premises name.
  RunResult r = RunRules("if g = x then h = y.\nif g = z then h = w.\ngoal (g)\n",
                         Script{keys::Snap(), keys::Enter(), keys::Snap(), keys::Char(' ')} +
                             Pick(2) + Script{keys::Snap()} + Finish());
  ASSERT_EQ(r.Failure, "");
  EXPECT_EQ(WindowRow(r.Snapshots[0], 1), Padded("What is the value of g?"));
  EXPECT_EQ(WindowRow(r.Snapshots[0], 5), Padded(" 2 - z"));
  const Screen& p = r.Snapshots[1];
  EXPECT_EQ(PopupRow(p, 1), Padded("This question is the goal of the consultation.", 66));
  for (int y = 2; y <= 8; ++y) EXPECT_EQ(PopupRow(p, y), std::string(66, ' '));
  EXPECT_EQ(PopupRow(p, 9), Padded("Press any key to continue ", 66));
  EXPECT_EQ(WindowRow(r.Snapshots[2], 1), Padded("Result ==> g = z"));
}

// One answer given at a menu made by ValueRules(Values). Keys must end with the key that gives the
// answer, since the tests append the reading of the result straight after it; Result is the text
// that follows "Result ==> ".
struct AnswerCase {
  const char* Name;
  int Values;
  Script Keys;
  std::string Result;
};

// Twenty values make pages of 15 and 5, so PgDn and then the second value gives 15 + 2 = r17. With
// 120 values a page holds 14: the ninth and last starts at 8 * 14 + 1 = 113, and its eighth value
// is r120. The nine PgDn keys there are one more than needed, and the extra one changes nothing.
TEST(Question, AnswersFromTheMenu) {
  const AnswerCase cases[] = {
      {"Esc takes the first value", 3, {keys::Down(), keys::Down(), keys::Esc()}, "g = r1"},
      {"Enter on a value row", 3, Pick(3), "g = r3"},
      {"Home and End", 3, {keys::End(), keys::Up(), keys::Home(), keys::Down(), keys::Enter()}, "g = r1"},
      {"PgDn with one page", 3, Script{keys::Down(), keys::PgDn()} + Pick(2), "g = r2"},
      {"PgUp with one page", 15, Script{keys::PgUp()} + Pick(15), "g = r15"},
      {"PgDn turns to the second page", 20, Script{keys::PgDn()} + Pick(2), "g = r17"},
      {"PgDn on the last page stays", 20, Script{keys::PgDn(), keys::PgDn()} + Pick(5), "g = r20"},
      {"PgUp turns back", 20, Script{keys::PgDn(), keys::PgUp()} + Pick(15), "g = r15"},
      {"PgUp on the first page stays", 20, Script{keys::PgUp()} + Pick(1), "g = r1"},
      {"the bar stops at the page's last value", 20, Script{keys::PgDn()} + Pick(9), "g = r20"},
      {"Esc on a later page takes the first value", 20, {keys::PgDn(), keys::Down(), keys::Esc()}, "g = r1"},
      {"the explanation keeps the page", 20,
       Script{keys::PgDn(), keys::Enter(), keys::Char(' ')} + Pick(1), "g = r16"},
      {"pages of fourteen from a hundred values", 120, Script{keys::PgDn()} + Pick(2), "g = r16"},
      {"the last of many pages", 120, Script(9, keys::PgDn()) + Pick(8), "g = r120"},
  };
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Filled by the Do step once the answer is given. If the run never gets that far it stays
    // empty and the comparison fails.
    std::string result;
    RunResult r = RunRules(ValueRules(c.Values),
                           c.Keys + Script{keys::Do([&](Machine& m) {
                             result = WindowRow(Screen::Of(m), 1);
                           })} + Finish());
    ASSERT_EQ(r.Failure, "");
    EXPECT_EQ(result, Padded("Result ==> " + c.Result));
  }
}

// Digits typed at a question: a row's number moves the bar there, Enter chooses.
TEST(Question, DigitsMoveTheBarToTheirValue) {
  // Digits join into one number while they come at most 18 ticks apart and the number exists. With
  // 20 values, 1 and 7 give 17, but after 19 ticks, or with Home between them, the 7 counts alone.
  // With 15 values there is no 17, so the 7 counts alone again.
  const Step one = keys::Char('1'), two = keys::Char('2'), three = keys::Char('3'), seven = keys::Char('7');
  const AnswerCase cases[] = {
      {"a digit, then Enter", 3, {three, keys::Enter()}, "g = r3"},
      {"a digit no value has does nothing", 3, {keys::Down(), seven, keys::Enter()}, "g = r1"},
      {"0 moves to the explanation row", 3,
       {keys::Down(), keys::Char('0'), keys::Enter(), keys::Char(' '), two, keys::Enter()}, "g = r2"},
      {"the bar moves on from a digit", 3, {one, keys::Down(), keys::Enter()}, "g = r2"},
      {"Esc after a digit is still the first value", 3, {three, keys::Esc()}, "g = r1"},
      {"two digits within a second", 20, {one, seven, keys::Enter()}, "g = r17"},
      {"two digits eighteen ticks apart", 20, {one, keys::Ticks(18), two, keys::Enter()}, "g = r12"},
      {"two digits a second apart", 20, {one, keys::Ticks(19), seven, keys::Enter()}, "g = r7"},
      {"a two-digit number no value has: the second digit alone", 15, {one, seven, keys::Enter()}, "g = r7"},
      {"another key between the digits", 20, {one, keys::Home(), seven, keys::Enter()}, "g = r7"},
      {"a digit on the first page from the second", 20, {keys::PgDn(), three, keys::Enter()}, "g = r3"},
      {"three digits from a hundred values on", 120, {one, one, keys::Char('5'), keys::Enter()}, "g = r115"},
  };
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string result;
    RunResult r = RunRules(ValueRules(c.Values), c.Keys + Script{keys::Do([&](Machine& m) {
                                                   result = WindowRow(Screen::Of(m), 1);
                                                 })} + Finish());
    ASSERT_EQ(r.Failure, "");
    EXPECT_EQ(result, Padded("Result ==> " + c.Result));
  }
}

// Expected rows of a page showing values First to Last out of Count. The instruction names the
// whole count, not the page's last number, and is added as a single row, so callers with a hundred
// values or more must split it themselves.
std::vector<std::string> Page(int count, int first, int last) {
  std::vector<std::string> rows = {"What is the value of s?", "", " 0 - explanation"};
  for (int k = first; k <= last; ++k) rows.push_back(" " + std::to_string(k) + " - v" + std::to_string(k));
  rows.push_back("");
  rows.push_back(Instruction(count));
  return rows;
}

TEST(Question, ScreensOfLongValueLists) {
  {
    SCOPED_TRACE("ten and more values take two digits; the bar keeps its width");
    // The values start on window row 4, so End puts the bar for value 12 on row 15.
    RunResult r = RunRules(ValueRules(12), Script{keys::End(), keys::Snap()} + Pick(0) + Finish());
    ASSERT_EQ(r.Failure, "");
    ExpectWindow(r.Snapshots[0], Page(12, 1, 12), 15);
  }
  {
    SCOPED_TRACE("fifteen values: the instruction line fills the last row and nothing scrolls");
    RunResult r = RunRules(ValueRules(15),
                           Script{keys::Snap(), keys::PgDn(), keys::Snap()} + Pick(1) + Finish());
    ASSERT_EQ(r.Failure, "");
    // Question, blank, explanation, 15 values, blank and instruction add up to 20 rows, the full
    // height of the window.
    ExpectWindow(r.Snapshots[0], Page(15, 1, 15), 3);
    EXPECT_EQ(r.Snapshots[1].All(), r.Snapshots[0].All());
    // Row 23 lies just below the window; its line must be unbroken.
    for (int x = 2; x <= 79; ++x) ASSERT_EQ(r.Snapshots[0].Char(x, 23), 0xCD) << x;
  }
  {
    SCOPED_TRACE("long values on a full page: nothing scrolls, the bar picks what it shows");
    std::string rules = "goal (g)\n";
    // Fifteen values, a to o, each of 230 characters: uncut, each would need four rows of the
    // window.
    for (char c = 'a'; c < 'a' + 15; ++c)
      rules += "if v = " + std::string(230, c) + "\nthen g = " + std::string(1, c) + ".\n";
    RunResult r = RunRules(rules, Script{keys::Down(), keys::Snap(), keys::Enter(), keys::Snap(),
                                         keys::Char('n'), keys::Char('n')});
    ASSERT_EQ(r.Failure, "");
    const Screen& menu = r.Snapshots[0];
    EXPECT_EQ(WindowRow(menu, 1), Padded("What is the value of v?"));
    // The number's prefix takes 5 of the 75 columns and leaves 70 for the value; from 10 on it
    // takes 6 and leaves 69.
    EXPECT_EQ(WindowRow(menu, 4), " 1 - " + std::string(70, 'a'));
    EXPECT_EQ(WindowRow(menu, 18), " 15 - " + std::string(69, 'o'));  // cut like every row
    EXPECT_EQ(WindowRow(menu, 19), Padded(""));
    EXPECT_EQ(WindowRow(menu, 20), Instruction(15));
    EXPECT_EQ(BarRows(menu), (std::vector<int>{6}));
    for (int x = 2; x <= 79; ++x) ASSERT_EQ(menu.Char(x, 23), 0xCD) << x;
    // The rule's premise holds the full 230 characters, so this result shows that the bar's row
    // stands for the whole value and not for its cut text.
    EXPECT_EQ(WindowRow(r.Snapshots[1], 1), Padded("Result ==> g = a"));
  }
  {
    SCOPED_TRACE("twenty values in two pages");
    RunResult r = RunRules(ValueRules(20),
                           Script{keys::Snap(), keys::PgDn(), keys::Snap(), keys::Down(),
                                  keys::PgDn(), keys::Snap(), keys::PgUp(), keys::Snap()} +
                               Pick(1) + Finish());
    ASSERT_EQ(r.Failure, "");
    ExpectWindow(r.Snapshots[0], Page(20, 1, 15), 3);
    ExpectWindow(r.Snapshots[1], Page(20, 16, 20), 3);
    // Down had moved the bar before this PgDn. On the last page the key keeps the page but takes
    // the bar back to the explanation row.
    ExpectWindow(r.Snapshots[2], Page(20, 16, 20), 3);
    ExpectWindow(r.Snapshots[3], Page(20, 1, 15), 3);
  }
  {
    SCOPED_TRACE("a hundred values and more: the instruction takes two rows");
    RunResult r = RunRules(ValueRules(120), Script{keys::Snap(), keys::PgDn(), keys::Snap()} +
                                                Pick(1) + Finish());
    ASSERT_EQ(r.Failure, "");
    std::vector<std::string> first = Page(120, 1, 14), second = Page(120, 15, 28);
    // The first 75 characters fill row 19 and the closing ">" goes alone to row 20. The extra row
    // is paid for by one value less on each page.
    for (auto* rows : {&first, &second}) {
      rows->back() = Instruction(120).substr(0, 75);
      rows->push_back(Instruction(120).substr(75));
    }
    ExpectWindow(r.Snapshots[0], first, 3);
    ExpectWindow(r.Snapshots[1], second, 3);
  }
}

TEST(Question, ANumberOnAnotherPageShowsThatPage) {
  // The 1 moves the bar to value 1 on row 4. The 7 makes it 17, second on the page that starts at
  // 16, so row 5. After the pause the 4 stands alone and brings back the first page, with the bar
  // on row 7.
  RunResult r = RunRules(ValueRules(20), Script{keys::Char('1'), keys::Snap(), keys::Char('7'), keys::Snap(),
                                                keys::Ticks(19), keys::Char('4'), keys::Snap()} +
                                             Pick(0) + Finish());
  ASSERT_EQ(r.Failure, "");
  ExpectWindow(r.Snapshots[0], Page(20, 1, 15), 4);
  ExpectWindow(r.Snapshots[1], Page(20, 16, 20), 5);
  ExpectWindow(r.Snapshots[2], Page(20, 1, 15), 7);
}

TEST(Question, EveryMenuRowIsCutAtTheWindowsEdge) {
  RunResult r = RunRules("goal (g)\nif v = " + std::string(100, 'a') + " then g = a.\nif v = short then g = b.\n",
                         Script{keys::Snap()} + Pick(2) + Finish());
  ASSERT_EQ(r.Failure, "");
  ExpectWindow(r.Snapshots[0],
               {"What is the value of v?", "", " 0 - explanation", " 1 - " + std::string(70, 'a'), " 2 - short", "",
                Instruction(2)},
               3);
}

TEST(Question, LongQuestionWrapsAndTheMenuStillStartsOnRowThree) {
  std::string prompt;
  // Stops at word24 with 104 characters, more than one row and less than two.
  for (int i = 10; prompt.size() < 100; ++i) prompt += (prompt.empty() ? "word" : " word") + std::to_string(i);
  RunResult r = RunRules("prompt (s) = " + prompt + " ?\nif s = a then g = b.\ngoal (g)\n",
                         Script{keys::Snap()} + Pick(1) + Finish());
  ASSERT_EQ(r.Failure, "");
  // The blank before the question mark in the rule text is not shown. The 105 characters split at
  // column 75, inside word20, and the second part takes the row that is blank under a short
  // question.
  const std::string question = prompt + "?";
  ExpectWindow(r.Snapshots[0],
               {question.substr(0, 75), question.substr(75), " 0 - explanation", " 1 - a", "", Instruction1}, 3);
}

struct TypedCase {
  const char* Name;
  Script Keys;
  std::string Echo;
  std::string Result;
};

// No rule mentions x, so there are no values to list and the answer is typed on window row 2. The
// first snapshot comes before Enter and shows the echo, the second shows the result.
TEST(Question, TypedAnswerWhereThereAreNoValues) {
  const TypedCase cases[] = {
      {"as typed, case and blanks kept", keys::Type("Red  Wine"), "Red  Wine", "x = Red  Wine"},
      {"Backspace edits", keys::Type("ab") + Script{keys::Backspace()} + keys::Type("c"), "ac", "x = ac"},
      {"the empty line is an empty value", {}, "", "x = "},
  };
  for (const TypedCase& c : cases) {
    SCOPED_TRACE(c.Name);
    RunResult r = RunRules("goal (x)\n", c.Keys + Script{keys::Snap(), keys::Enter(), keys::Snap()} + Finish());
    ASSERT_EQ(r.Failure, "");
    EXPECT_EQ(WindowRow(r.Snapshots[0], 1), Padded("What is the value of x?"));
    EXPECT_EQ(WindowRow(r.Snapshots[0], 2), Padded(c.Echo));
    EXPECT_FALSE(r.Snapshots[0].CursorVisible);
    EXPECT_EQ(WindowRow(r.Snapshots[1], 1), Padded("Result ==> " + c.Result));
  }
}

TEST(Question, LongRuleScrollsInThePopupLeavingTheLastRowForTheKey) {
  // The heading, eight premises and the conclusion make ten lines for the eight rows above the key
  // prompt. Two scroll away, the heading and p1, so row 1 shows p2.
  std::string rule = "if p1 = a";
  for (int i = 2; i <= 8; ++i) rule += " & p" + std::to_string(i) + " = a";
  // The pop-up is opened at the question for p1; the eight picks then answer p1 to p8, each of
  // which has the single value a.
  RunResult r = RunRules(rule + " then g = ok.\ngoal (g)\n",
                         Script{keys::Enter(), keys::Snap(), keys::Char(' ')} + Pick(1) + Pick(1) +
                             Pick(1) + Pick(1) + Pick(1) + Pick(1) + Pick(1) + Pick(1) + Finish());
  ASSERT_EQ(r.Failure, "");
  const Screen& p = r.Snapshots[0];
  for (int y = 1; y <= 6; ++y) EXPECT_EQ(PopupRow(p, y), Padded("p" + std::to_string(y + 1) + " = a & ", 66));
  EXPECT_EQ(PopupRow(p, 7), Padded("p8 = a", 66));
  EXPECT_EQ(PopupRow(p, 8), Padded("Then g = ok.", 66));
  EXPECT_EQ(PopupRow(p, 9), Padded("Press any key to continue ", 66));
  // The frame stays whole around the scrolled text.
  EXPECT_EQ(p.Char(6, 8), 0xB3);
  EXPECT_EQ(p.Char(75, 16), 0xB3);
  EXPECT_EQ(p.Char(6, 18), 0xC0);
}

}  // namespace
