// quimbrel-kb check in a real terminal: findings in colour, unless NO_COLOR says no.
#include <gtest/gtest.h>

#include <string>

#include "pty_terminal.h"

namespace {

const std::string Cycle = QUIMBREL_SOURCE_DIR "/tests/fixtures/check/cycle.rules";

bool IsIndexed(const VTermColor& colour, int index) {
  return VTERM_COLOR_IS_INDEXED(&colour) && colour.indexed.idx == index;
}

TEST(CheckEndToEnd, FindingsAreInColourOnATerminalAndPlainWithNoColor) {
  for (bool noColour : {false, true}) {
    SCOPED_TRACE(noColour ? "NO_COLOR=1" : "colour");
    Launch launch{.Program = QUIMBREL_KB_BINARY, .Args = {"check", Cycle}, .Columns = 400};
    if (noColour) launch.Env.push_back("NO_COLOR=1");
    PtyTerminal t(launch);
    ASSERT_TRUE(t.WaitForEnd()) << Dump(t);
    const std::string row = t.Row(1);
    const std::size_t warning = row.find(" warning: ");
    ASSERT_NE(warning, std::string::npos) << row;
    const int column = static_cast<int>(warning) + 2;  // the "w", counted from 1
    EXPECT_EQ(t.Cell(1, 1).attrs.bold, !noColour);                    // the location
    EXPECT_EQ(t.Cell(column, 1).attrs.bold, !noColour);               // the severity
    EXPECT_EQ(IsIndexed(t.Cell(column, 1).fg, 5), !noColour);         // in magenta
    EXPECT_EQ(t.Row(3), "       | ^");
    EXPECT_EQ(IsIndexed(t.Cell(10, 3).fg, 2), !noColour);             // a green caret
    EXPECT_TRUE(t.PenIsPlain());
  }
}

}  // namespace
