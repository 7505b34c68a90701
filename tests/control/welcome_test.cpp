/*
 * Checks the welcome screen and the clock in its status line, first piece by piece and then in
 * whole runs of the program. The piecewise tests make a HeadlessPC, call Welcomed to draw the
 * screen and start the clock, send ticks with RunTicks and read the screen from a Shot. That order
 * matters, since it is ShowWelcome that puts ClockTick into the tick vector. The clock shares the
 * text window, the current attribute and the cursor with the main flow, so several tests check
 * that ticks leave these as they were.
 */
#include "control/welcome.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "control/startup.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/headless/headless.h"

namespace {

// In code page 437 these are the light shade, the dark shade and the solid block.
const char Light = '\xB0', Medium = '\xB2', Full = '\xDB';

// Row Y of the screen as its raw code page 437 bytes.
std::string Bytes(const Screen& s, int y, int x1 = 1, int x2 = 80) {
  std::string row;
  for (int x = x1; x <= x2; ++x) row += static_cast<char>(s.Char(x, y));
  return row;
}

// Spells out a row from pairs of character and count: {{Medium, 9}, {Light, 1}} gives ten
// characters.
std::string Runs(std::vector<std::pair<char, int>> runs) {
  std::string row;
  for (auto [c, n] : runs) row += std::string(n, c);
  return row;
}

// The frame takes 9 + 1 + 1 characters on the left and 1 + 9 on the right, so the interior must be
// 80 - 21 = 59 long. It fills columns 12 to 70, the range that the tests below read.
std::string BoxRow(const std::string& interior) {
  return Runs({{Medium, 9}, {Light, 1}, {Full, 1}}) + interior + Runs({{Full, 1}, {Medium, 9}});
}

HeadlessSetup At(DosDate date, DosTime time) {
  HeadlessSetup setup;
  setup.Now = {date, time};
  return setup;
}

// ShowWelcome as start-up calls it: whole screen as the window, MainAttr current.
Screen Welcomed(HeadlessPC& pc) {
  CurrentAttr = MainAttr;
  ShowWelcome();
  return pc.Shot();
}

// The ticks are delivered by direct calls, so the count is exact and no test waits for real time.
void RunTicks(HeadlessPC& pc, int n) {
  for (int i = 0; i < n; ++i) pc.M.Tick();
}

TEST(Welcome, BannerRowsByteForByte) {
  HeadlessPC pc;
  Screen s = Welcomed(pc);
  const std::string blank(59, ' ');
  // The box spans columns 11 to 71. Its light shadow falls to the left and below: column 10 beside
  // it, then columns 10 to 69 in row 14.
  const std::string expected[16] = {
      Runs({{Medium, 80}}),
      Runs({{Medium, 80}}),
      Runs({{Medium, 10}, {Full, 61}, {Medium, 9}}),
      BoxRow(blank),
      BoxRow(std::string(20, ' ') + "Welcome to Quimbrel" + std::string(20, ' ')),
      BoxRow(blank),
      BoxRow(std::string(23, ' ') + "Version V1.7.1" + std::string(22, ' ')),
      BoxRow(blank),
      BoxRow(blank),
      BoxRow(blank),
      BoxRow("   Help can be found in the accompanying file Syntax.txt   "),
      BoxRow(blank),
      Runs({{Medium, 9}, {Light, 1}, {Full, 61}, {Medium, 9}}),
      Runs({{Medium, 9}, {Light, 60}, {Medium, 11}}),
      Runs({{Medium, 80}}),
      Runs({{Medium, 80}}),
  };
  for (int y = 1; y <= 16; ++y) {
    // Checks the table itself first, so that a miscounted run is not taken for a fault of the
    // screen.
    ASSERT_EQ(expected[y - 1].size(), 80u) << y;
    EXPECT_EQ(Bytes(s, y), expected[y - 1]) << "row " << y;
  }
  // Row 25 is left out here because it holds the date and the clock.
  for (int y = 17; y <= 24; ++y) EXPECT_EQ(Bytes(s, y), std::string(80, ' ')) << "row " << y;
  for (int y = 1; y <= 25; ++y)
    for (int x = 1; x <= 80; ++x) ASSERT_EQ(s.Attr(x, y), 0x17) << x << "," << y;
}

TEST(Welcome, TextLinesSitInsideTheBox) {
  HeadlessPC pc;
  Screen s = Welcomed(pc);
  // The offset counts from column 12, so 20 means that the text begins in column 32.
  EXPECT_EQ(s.Text(12, 70, 5).find("Welcome to Quimbrel"), 20u);
  EXPECT_EQ(s.Text(12, 70, 7).find("Version V1.7.1"), 23u);
  EXPECT_EQ(s.Text(12, 70, 11).find("Help can be found in the accompanying file Syntax.txt"), 3u);
}

TEST(Welcome, StatusLineFieldsAndCursor) {
  HeadlessPC pc(At({1996, 3, 5}, {12, 34, 56, 78}));
  Screen s = Welcomed(pc);
  // The six ranges from here on cover the row without a gap: 15 + 8 + 7 + 39 + 8 + 3 = 80.
  EXPECT_EQ(s.Text(1, 15, 25), "5-MAR-96       ");
  EXPECT_EQ(s.Text(16, 23, 25), "Quimbrel");
  EXPECT_EQ(s.Text(24, 30, 25), " V1.7.1");
  EXPECT_EQ(s.Text(31, 69, 25), std::string(39, ' '));
  EXPECT_EQ(s.Text(70, 77, 25), "12:34:56");
  EXPECT_EQ(s.Text(78, 80, 25), "   ");
  for (int x = 1; x <= 80; ++x) EXPECT_EQ(s.Attr(x, 25), 0x17) << x;
  EXPECT_EQ(s.CursorColumn, 78);
  EXPECT_EQ(s.CursorRow, 25);
}

// The year is its remainder by 100, without padding: 2000 shows as 0 and 2005 as 5, but 2010 as
// 10. The text is therefore 7 to 9 characters long, and the rest of the 15 columns must be blank.
TEST(Welcome, DateHasNoLeadingZeros) {
  const std::pair<DosDate, std::string> cases[] = {
      {{1996, 3, 5}, "5-MAR-96"},    {{1997, 12, 24}, "24-DEC-97"}, {{2000, 1, 1}, "1-JAN-0"},
      {{2005, 7, 31}, "31-JUL-5"},   {{1999, 11, 9}, "9-NOV-99"},   {{2026, 2, 28}, "28-FEB-26"},
      {{2010, 10, 10}, "10-OCT-10"},
  };
  for (const auto& [date, text] : cases) {
    HeadlessPC pc(At(date, {}));
    Screen s = Welcomed(pc);
    EXPECT_EQ(s.Text(1, 15, 25), text + std::string(15 - text.size(), ' ')) << text;
  }
}

// The displayed time gains a second at each 18th tick: 35 ticks give one step, 36 give two.
// Hundredths at the start are dropped, not rounded. In the longest case 65543 / 18 is 3641 whole
// steps, which is 1:00:41.
TEST(Clock, StepsOnceEvery18Ticks) {
  struct Case {
    DosTime start;
    int ticks;
    const char* shown;
  } cases[] = {
      {{12, 34, 56, 99}, 0, "12:34:56"},
      {{12, 34, 56}, 17, "12:34:56"},
      {{12, 34, 56}, 18, "12:34:57"},
      {{12, 34, 56}, 35, "12:34:57"},
      {{12, 34, 56}, 36, "12:34:58"},
      {{9, 5, 3}, 0, "09:05:03"},
      {{9, 59, 59}, 18, "10:00:00"},
      {{0, 0, 0}, 18 * 60, "00:01:00"},
      // An hour of the PC timer (18.2 ticks a second) shows 41 seconds more than an hour.
      {{12, 0, 0}, 65543, "13:00:41"},
  };
  for (const auto& c : cases) {
    HeadlessPC pc(At({}, c.start));
    Welcomed(pc);
    RunTicks(pc, c.ticks);
    Screen s = pc.Shot();
    EXPECT_EQ(s.Text(70, 77, 25), c.shown) << c.ticks << " ticks to " << c.shown;
    // No case crosses midnight, so the date must stay as it was first drawn.
    EXPECT_EQ(s.Text(1, 8, 25), "5-MAR-96");
  }
}

int ForeignTicks = 0;
void ForeignTick() { ++ForeignTicks; }

TEST(Clock, PreviousHandlerRunsOnEveryTick) {
  HeadlessSetup setup;
  setup.TickHandler = ForeignTick;
  HeadlessPC pc(setup);
  Welcomed(pc);
  // ShowWelcome has put its own handler in the vector and kept the one it found, which ClockTick
  // needs in order to pass the tick on.
  EXPECT_EQ(GetIntVec(TimerTickVector), &ClockTick);
  EXPECT_EQ(PreviousTickHandler, &ForeignTick);
  // The counter is global, as a handler takes no arguments, and nothing else sets it back to zero.
  ForeignTicks = 0;
  // Of these 40 ticks only the 18th and the 36th step the clock; the earlier handler must run on
  // the others too.
  RunTicks(pc, 40);
  EXPECT_EQ(ForeignTicks, 40);
}

// What the main flow is doing when the clock passes midnight.
struct Flow {
  const char* name;
  int x1, y1, x2, y2;  // its text window
  std::uint8_t attr;
  int x, y;  // its cursor inside the window
};

TEST(Clock, MidnightRewritesTheDateAndLeavesTheMainFlowAlone) {
  const Flow flows[] = {
      {"consultation", 3, 3, 77, 22, 0x17, 12, 4},
      {"pop-up", 8, 8, 73, 16, 0x20, 5, 2},
      {"dialog", 1, 1, 80, 25, 0x17, 49, 18},
  };
  struct Day {
    DosDate before, after;
    DosTime start;
    // Nine columns hold the longest date. A shorter one must wipe what was there: after 31-DEC-97,
    // the blank behind 1-JAN-98 shows that the old last digit is gone.
    const char* date;  // columns 1 to 9 after 18 ticks
    const char* clock;
  } days[] = {
      {{1997, 12, 31}, {1998, 1, 1}, {23, 59, 59}, "1-JAN-98 ", "00:00:00"},
      {{1996, 3, 5}, {1996, 3, 6}, {23, 59, 59}, "6-MAR-96 ", "00:00:00"},
      {{1999, 12, 31}, {2000, 1, 1}, {23, 59, 59}, "1-JAN-0  ", "00:00:00"},
      // The date is read again only when the displayed clock passes midnight.
      {{1997, 12, 31}, {1998, 1, 1}, {23, 59, 58}, "31-DEC-97", "23:59:59"},
  };
  for (const Flow& f : flows) {
    for (const Day& d : days) {
      SCOPED_TRACE(std::string(f.name) + " " + d.date);
      HeadlessPC pc(At(d.before, d.start));
      Welcomed(pc);
      // The machine's date changes only after the welcome screen has shown the old one. In the
      // last case it is therefore already the new day while the clock shows 23:59:59, and the old
      // date must stay.
      pc.Now.Date = d.after;
      SetTextWindow(f.x1, f.y1, f.x2, f.y2);
      CurrentAttr = f.attr;
      WriteText("Is the sauce cream");
      // Writing moves the cursor, so it is placed after the text.
      GotoXY(f.x, f.y);
      Screen before = pc.Shot();

      RunTicks(pc, 18);

      Screen after = pc.Shot();
      for (int y = 1; y <= 24; ++y) EXPECT_EQ(Bytes(after, y), Bytes(before, y)) << "row " << y;
      EXPECT_EQ(after.Text(1, 9, 25), d.date);
      EXPECT_EQ(after.Text(10, 30, 25), "      Quimbrel V1.7.1");
      EXPECT_EQ(after.Text(70, 77, 25), d.clock);
      // The status line keeps its own colours even while the pop-up's 0x20 is current.
      for (int x = 1; x <= 80; ++x) EXPECT_EQ(after.Attr(x, 25), 0x17) << x;
      // Windows are set with corners counted from 1 but read back counted from 0: 3, 3, 77, 22
      // becomes 2, 2, 76, 21.
      TextWindowRect expected{
          static_cast<std::uint8_t>(f.x1 - 1), static_cast<std::uint8_t>(f.y1 - 1),
          static_cast<std::uint8_t>(f.x2 - 1), static_cast<std::uint8_t>(f.y2 - 1)};
      EXPECT_EQ(GetTextWindow(), expected);
      EXPECT_EQ(CurrentAttr, f.attr);
      EXPECT_EQ(WhereX(), f.x);
      EXPECT_EQ(WhereY(), f.y);
      EXPECT_EQ(after.CursorColumn, before.CursorColumn);
      EXPECT_EQ(after.CursorRow, before.CursorRow);
    }
  }
}

// Whole runs of the program, on the rule files of the fixtures. The consultation of the
// goal-only file, where a run gets that far: an empty typed answer, no reasoning, no other.
RunResult RunQuimbrel(HeadlessSetup setup, const Script& script) {
  // Args stay as the caller set them; when they are empty, the program asks for the file name.
  setup.WorkingDirectory = QUIMBREL_FIXTURES;
  return RunHeadless(setup, script + Script{keys::Enter(), keys::Char('n'), keys::Char('n')},
                     ProgramMain);
}

TEST(Clock, RunsWhileTheProgramWaitsForTheFileName) {
  HeadlessSetup setup;
  setup.Now = {{1997, 12, 24}, {12, 34, 56}};
  using namespace keys;
  // 90 ticks are five steps, from 12:34:56 to 12:35:01, and 18 more give 12:35:02. The second
  // picture is taken before Enter, while the name is still being typed: eight characters move the
  // cursor from column 49 to 57.
  RunResult r = RunQuimbrel(
      setup, Script{Ticks(18 * 5), Snap()} + Type("goal.rul") + Script{Ticks(18), Snap(), Enter()});
  ASSERT_EQ(r.Failure, "");
  EXPECT_EQ(r.ExitCode, 0);
  ASSERT_EQ(r.Snapshots.size(), 2u);
  const Screen& asking = r.Snapshots[0];
  EXPECT_EQ(asking.Text(12, 70, 5).find("Welcome to Quimbrel"), 20u);
  EXPECT_EQ(asking.Text(14, 48, 18), "What is the name of the rule file? ");
  EXPECT_EQ(asking.Text(1, 30, 25), "24-DEC-97      Quimbrel V1.7.1");
  EXPECT_EQ(asking.Text(70, 77, 25), "12:35:01");
  EXPECT_EQ(asking.CursorColumn, 49);
  EXPECT_EQ(asking.CursorRow, 18);
  // The ticks gave the cursor back: the typed name follows the question.
  const Screen& typed = r.Snapshots[1];
  EXPECT_EQ(typed.Text(14, 56, 18), "What is the name of the rule file? goal.rul");
  EXPECT_EQ(typed.Text(70, 77, 25), "12:35:02");
  EXPECT_EQ(typed.CursorColumn, 57);
}

// However a run ends once the clock is running, vector 1Ch is again the handler that the
// program found at start (the ends before the clock are start-up's).
TEST(Clock, TickVectorIsGivenBackOnEveryExit) {
  using namespace keys;
  struct Path {
    const char* name;
    std::vector<std::string> args;
    // 0 sets no limit that these runs run into. The last case has room for the pop-up's buffer and
    // the read buffer plus 64, so the heap gives out after the clock has started.
    std::size_t heapLimit;
    // 20 ticks are enough for the clock to step once before the key that ends the run.
    Script script;
    int code;
  } paths[] = {
      {"declined another consultation", {"goal.rul"}, 0, {}, 0},
      {"no goal statement", {"no-goal.rul"}, 0, {}, 1},
      {"parsing error", {"drink-line10.rul"}, 0, {Ticks(20), Enter()}, 1},
      {"Esc at the file-not-found message", {"missing.rul"}, 0, {Ticks(20), Esc()}, 1},
      {"break at the file-name question", {}, 0, {Ticks(20), Break()}, 255},
      {"heap exhausted while loading", {"drink.rul"}, 1820 + 4096 + 64, {}, 203},
  };
  for (const Path& p : paths) {
    HeadlessSetup setup;
    setup.Args = p.args;
    setup.HeapLimit = p.heapLimit;
    setup.TickHandler = ForeignTick;
    RunResult r = RunQuimbrel(setup, p.script);
    ASSERT_EQ(r.Failure, "") << p.name;
    EXPECT_EQ(r.ExitCode, p.code) << p.name;
    EXPECT_EQ(r.TickVector, &ForeignTick) << p.name;
    EXPECT_EQ(r.Final.Row(1), "Goodbye from Quimbrel" + std::string(59, ' ')) << p.name;
  }
}

}  // namespace
