#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/startup.h"
#include "platform/headless/headless.h"
#include "platform/web/menu_taps.h"

namespace {

const Key UpKey{0, 0x48}, DownKey{0, 0x50}, EnterKey{0x0D, 0x1C};
using Keys = std::vector<Key>;

// The screens of the car example: its first question with the bar on the explanation
// row (rows from 0: the menu is rows 4 to 7), with the bar moved down two rows, with the
// explanation open, and the welcome screen.
std::vector<Screen> CarScreens() {
  HeadlessSetup setup;
  setup.Args = {std::string(QUIMBREL_SOURCE_DIR) + "/examples/car.rules"};
  using namespace keys;
  RunResult r = RunHeadless(setup, {Snap(), Down(), Down(), Snap(), Home(), Enter(), Snap()}, ProgramMain);
  HeadlessSetup none;
  RunResult welcome = RunHeadless(none, {Snap()}, ProgramMain);
  r.Snapshots.push_back(welcome.Snapshots.at(0));
  return r.Snapshots;
}

TEST(MenuTaps, ATapOnAMenuRowMovesTheBarThereAndChoosesIt) {
  const std::vector<Screen> screens = CarScreens();
  ASSERT_EQ(screens.size(), 4u);
  const Screen &atExplanation = screens[0], &barOnRow2 = screens[1], &explanation = screens[2], &welcome = screens[3];
  ASSERT_NE(atExplanation.Row(5).find("0 - explanation"), std::string::npos);
  struct Case {
    const char* Name;
    const Screen& On;
    int Row;
    Keys Want;
  } cases[] = {
      {"the bar's own row", atExplanation, 4, {EnterKey}},
      {"the last row", atExplanation, 7, {DownKey, DownKey, DownKey, EnterKey}},
      {"above the bar", barOnRow2, 4, {UpKey, UpKey, EnterKey}},
      {"below the bar", barOnRow2, 7, {DownKey, EnterKey}},
      {"the blank row above the menu", atExplanation, 3, {}},
      {"the question", atExplanation, 2, {}},
      {"the blank row below the menu", atExplanation, 8, {}},
      {"the instruction", atExplanation, 9, {}},
      {"the status line", atExplanation, 24, {}},
      {"the menu under the explanation", explanation, 5, {}},
      {"the explanation's own rows", explanation, 8, {}},
      {"a screen without a menu", welcome, 17, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(MenuTapKeys(c.On.Cells, c.Row), c.Want) << c.Name;
}

}  // namespace
