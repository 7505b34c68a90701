// Hostile rule files that load: what their texts do on the consultation's screens.
#include <gtest/gtest.h>

#include <string>

#include "runs.h"

namespace {

using namespace hardening;

// Row Y of the consultation window (screen columns 3 to 77) without its trailing blanks.
std::string WindowRow(const Screen& s, int y) {
  std::string row = s.Text(3, 77, y);
  // On an all-blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is the
  // empty string.
  return row.substr(0, row.find_last_not_of(' ') + 1);
}

TEST(ConsultationScreens, EscapeSequencesAndControlsOfTheRuleFileAreGlyphs) {
  // Cells holds the expected code page bytes from column X rightwards on row Y. Its closing blank
  // also checks that nothing follows the text there.
  struct Row {
    int X, Y;
    std::string Cells;
  };
  struct {
    const char* What;
    // A literal is split, as in "\x1b" "c", where the next character is a hex digit that the
    // escape would otherwise swallow.
    std::string File;
    Script Keys;
    // One inner list for each keys::Snap() in Keys, in the same order.
    std::vector<std::vector<Row>> Shots;
  } cases[] = {
      // The bell leaves no cell; the backspace steps back over the "x".
      {"introduction",
       "intro = \x1b[2J clear\r\n\x1b]0;title\x07 x\x08y.\r\ngoal (g)\r\n",
       {keys::Snap(), keys::Break()},
       {{{3, 3, "\x1b[2J clear "}, {3, 4, "\x1b]0;title y "}}}},
      {"question, menu and explanation",
       "prompt (a) = \x1b[31mRed\x1b[0m or not\x07?\r\nif a = \x1b[5m & a = \x1b" "c\x7f then g = \x1b[0m.\r\n"
       "goal (g)\r\n",
       {keys::Snap(), keys::Enter(), keys::Snap(), keys::Break()},
       {{{3, 3, "\x1b[31mRed\x1b[0m or not? "}, {4, 6, "1 - \x1b[5m "}, {4, 7, "2 - \x1b" "c\x7f "}},
        {{8, 9, "If a = \x1b[5m & "}, {8, 10, "a = \x1b" "c\x7f "}, {8, 11, "Then g = \x1b[0m. "}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TempDir dir;
    dir.Write("rules", c.File);
    RunResult r = RunRules(dir, c.Keys);
    ExpectOrderlyEnd(r, 255);
    // Must stop the test on a mismatch, since the loop below indexes both lists with i.
    ASSERT_EQ(r.Snapshots.size(), c.Shots.size());
    // The last column is inclusive: 11 bytes from column 3 end at 3 + 11 - 1 = 13.
    for (std::size_t i = 0; i < c.Shots.size(); ++i)
      for (const Row& row : c.Shots[i])
        EXPECT_EQ(Cells(r.Snapshots[i], row.X, row.X + static_cast<int>(row.Cells.size()) - 1, row.Y), row.Cells)
            << "row " << row.Y;
  }
}

TEST(ConsultationScreens, HugeFilesThatLoadAskTheirFirstQuestion) {
  std::string premises = "if";
  // Gives "if premise 1 = yes", "& premise 2 = yes" and so on: 10,000 different attributes with
  // one value each, where the other file has one attribute with 100,000 values.
  for (int i = 1; i <= 10000; ++i) premises += (i > 1 ? "& premise " : " premise ") + std::to_string(i) + " = yes\r\n";
  std::string values = "if a = value 1";
  for (int i = 2; i <= 100000; ++i) values += "\r\n& a = value " + std::to_string(i);
  struct {
    const char* What;
    std::string File, Question, ValueRow;
  } cases[] = {
      {"10,000 premises", premises, "What is the value of premise 1?", "1 - yes"},
      {"100,000 legal values", values, "What is the value of a?", "1 - value 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TempDir dir;
    // The shared tail closes the single rule. No prompt is defined, so the question expected is
    // the "What is the value of" form.
    dir.Write("rules", c.File + "\r\nthen g = x.\r\ngoal (g)\r\n");
    RunResult r = RunRules(dir, {keys::Snap(), keys::Break()});
    ExpectOrderlyEnd(r, 255);
    ASSERT_EQ(r.Snapshots.size(), 1u);
    EXPECT_EQ(WindowRow(r.Snapshots[0], 3), c.Question);
    // The leading blank stays because WindowRow cuts only trailing ones.
    EXPECT_EQ(WindowRow(r.Snapshots[0], 5), " 0 - explanation");
    EXPECT_NE(r.Snapshots[0].All().find(c.ValueRow), std::string::npos);
  }
}

}  // namespace
