/*
 * Checks the line that shows an attribute with its values. Each case starts a new headless machine
 * and resets the knowledge base, asserts its values in order, then compares the window's first row
 * and the cursor.
 */
#include "inference/display.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "inference/rule_run.h"
#include "inference/solver.h"
#include "kb/index.h"
#include "platform/console.h"

namespace {

struct ValuesCase {
  std::vector<const char*> Asserted;  // in order of assertion
  std::string Line;
};

// Asserting red, blue, red shows "blue, red": a value already held is neither repeated nor moved
// to the front.
TEST(ShowValues, NameAndValuesMostRecentFirst) {
  const ValuesCase cases[] = {
      {{}, "colour = undefined"},
      {{"red"}, "colour = red"},
      {{"red", "blue"}, "colour = blue, red"},
      {{"red", "blue", "red"}, "colour = blue, red"},
      {{"red", "", "blue"}, "colour = blue, , red"},
      {{""}, "colour = "},
  };
  for (const ValuesCase& c : cases) {
    HeadlessPC pc;
    AttributeList.Init();
    RuleList.Init();
    kb_index::Reset();
    Attribute* colour = FindAttribute("colour", true);
    for (const char* v : c.Asserted) AssertValue("colour", v);
    SetTextWindow(3, 3, 77, 22);
    ShowValues(colour);
    Screen s = pc.Shot();
    EXPECT_EQ(WindowRow(s, 1), Padded(c.Line));
    // The line end puts the cursor on the next row.
    EXPECT_EQ(s.CursorColumn, 3);
    EXPECT_EQ(s.CursorRow, 4);
  }
}

}  // namespace
