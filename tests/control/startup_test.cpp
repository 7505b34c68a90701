#include <gtest/gtest.h>

#include "control/startup.h"
#include "platform/headless/headless.h"

namespace {

RunResult RunQuimbrel(const HeadlessSetup& setup, const Script& script = {}) {
  return RunHeadless(setup, script, ProgramMain);
}

TEST(Startup, NormalEndLeavesOnlyTheGoodbyeLine) {
  RunResult r = RunQuimbrel({});
  ASSERT_EQ(r.Failure, "");
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_EQ(r.Final.Row(1), "Goodbye from Quimbrel" + std::string(59, ' '));
  for (int y = 2; y <= 25; ++y) EXPECT_EQ(r.Final.Row(y), std::string(80, ' ')) << y;
  for (int y = 1; y <= 25; ++y)
    for (int x = 1; x <= 80; ++x) ASSERT_EQ(r.Final.Attr(x, y), 0x07) << x << "," << y;
  EXPECT_EQ(r.Final.CursorColumn, 1);
  EXPECT_EQ(r.Final.CursorRow, 2);
}

}  // namespace
