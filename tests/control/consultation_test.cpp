/*
 * Runs whole consultations from a rule text and a key script and compares the screens captured on
 * the way, down to characters, colours and cursor. Snapshots are indexed in the order of the
 * script's Snap steps, and the keys must match the questions and pop-ups that the rules bring up.
 * Window rows count from screen row 3, and pop-up rows are 66 characters wide. The last test uses
 * no script and calls ResetConsultation on lists it fills itself.
 */
#include "control/consultation.h"
#include "inference/solver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "inference/rule_run.h"
#include "kb/index.h"

namespace {

const std::string ReasoningQuestion = "Do you want to see my reasoning <y/n> ? ";
const std::string AnotherQuestion = "Do you want another consultation <y/n> ? ";

// DAh is the top-left corner of frame style 1, and 20h is the blank colour for background 2 (16 *
// 2). Asking for both a corner and an inner cell keeps other text at either place from passing as
// the pop-up.
bool PopupShown(const Screen& s) { return s.Char(6, 6) == 0xDA && s.Attr(40, 12) == 0x20; }

TEST(Consultation, ScreenFrameAndWindow) {
  RunResult r = RunRules(FaultRules, Script{keys::Snap()} + Pick(2) + Finish());
  ASSERT_EQ(r.Failure, "");
  const Screen& s = r.Snapshots[0];
  const std::uint8_t corners[][3] = {{1, 1, 0xC9}, {80, 1, 0xBB}, {80, 23, 0xBC}, {1, 23, 0xC8}};
  for (auto [x, y, c] : corners) EXPECT_EQ(s.Char(x, y), c) << x << "," << y;
  for (int y = 1; y <= 23; ++y) {
    for (int x = 1; x <= 80; ++x) {
      const bool edge = x == 1 || x == 80, topOrBottom = y == 1 || y == 23;
      // True for the sides and for the top and bottom rows, but not for the corners, which were
      // compared above.
      if (edge != topOrBottom) {
        EXPECT_EQ(s.Char(x, y), edge ? 0xBA : 0xCD) << x << "," << y;
      }
      // The frame is 1Fh, the menu bar 71h on the first menu row, and the rest 17h, which is
      // MainAttr (1 * 16 + 7).
      const std::uint8_t attr = edge || topOrBottom ? 0x1F : (y == 5 && x >= 3 && x <= 63 ? 0x71 : 0x17);
      ASSERT_EQ(s.Attr(x, y), attr) << x << "," << y;
    }
  }
  // Outside the window, inside the frame: blank.
  EXPECT_EQ(s.Text(2, 79, 2), std::string(78, ' '));
  for (int y = 2; y <= 22; ++y) EXPECT_EQ(s.Text(78, 79, y), "  ") << y;
  EXPECT_EQ(s.Row(24), std::string(80, ' '));
  EXPECT_EQ(WindowRow(s, 1), Padded("What is the value of sound?"));
}

// Shown tells whether the Reasoning key opens the pop-up, Again whether the Another key starts a
// second consultation.
struct AnswerCase {
  const char* Name;
  Step Reasoning, Another;
  bool Shown, Again;
};

TEST(Consultation, YesOnlyForYAndCapitalY) {
  const AnswerCase cases[] = {
      {"y, y", keys::Char('y'), keys::Char('y'), true, true},
      {"Y, Y", keys::Char('Y'), keys::Char('Y'), true, true},
      {"n, n", keys::Char('n'), keys::Char('n'), false, false},
      {"Enter", keys::Enter(), keys::Enter(), false, false},
      {"Esc", keys::Esc(), keys::Esc(), false, false},
      {"other letters", keys::Char('j'), keys::Char('o'), false, false},
  };
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Script script = Pick(2) + Script{c.Reasoning, keys::Snap()};
    // An open pop-up waits for a key of its own; without this one, the answer meant for the next
    // question would close it.
    if (c.Shown) script.push_back(keys::Char(' '));
    // The keys after Another serve the cases that go on. Where the run ends there, the second Snap
    // isn't reached, so one snapshot is expected.
    script = script + Script{c.Another, keys::Snap()} + Pick(2) + Finish();
    RunResult r = RunRules(FaultRules, script);
    ASSERT_EQ(r.Failure, "");
    EXPECT_EQ(r.ExitCode, 0);
    ASSERT_GE(r.Snapshots.size(), 1u);
    EXPECT_EQ(PopupShown(r.Snapshots[0]), c.Shown);
    ASSERT_EQ(r.Snapshots.size(), c.Again ? 2u : 1u);
    if (c.Again) {
      EXPECT_EQ(WindowRow(r.Snapshots[1], 1), Padded("What is the value of sound?"));
    }
  }
}

// One press has to answer both questions: the first gets no y, the second takes the scan code as
// if it were a letter. Down's is 50h, P, which ends the run without a further key; a scan code of
// 79h is y and starts the cycle again.
TEST(Consultation, AKeyWithoutCharacterAnswersBothQuestions) {
  {
    SCOPED_TRACE("Down: no reasoning, and its scan code P ends the cycle");
    RunResult r = RunRules(FaultRules, Pick(2) + Script{keys::Down()});
    ASSERT_EQ(r.Failure, "");
    EXPECT_EQ(r.ExitCode, 0);
  }
  {
    SCOPED_TRACE("a scan code that is the letter y begins another consultation");
    RunResult r = RunRules(FaultRules, Pick(2) + Script{keys::Press(0, 'y'), keys::Snap()} + Pick(2) + Finish());
    ASSERT_EQ(r.Failure, "");
    ASSERT_EQ(r.Snapshots.size(), 1u);
    EXPECT_EQ(WindowRow(r.Snapshots[0], 1), Padded("What is the value of sound?"));
  }
}

TEST(Consultation, ResultAndQuestionsInTheirRows) {
  // "Result ==> x = " has 15 characters, so the result is 85 long: 75 fill row 1 and 10 go to row
  // 2, which pushes the question to row 3.
  const std::string value(70, 'v');
  RunResult r = RunRules("goal (x)\n", keys::Type(value) +
                                           Script{keys::Enter(), keys::Snap(), keys::Char('n'),
                                                  keys::Snap(), keys::Char('n')});
  ASSERT_EQ(r.Failure, "");
  const std::string result = "Result ==> x = " + value;
  const Screen& asked = r.Snapshots[0];
  EXPECT_EQ(WindowRow(asked, 1), result.substr(0, 75));
  EXPECT_EQ(WindowRow(asked, 2), Padded(result.substr(75)));
  EXPECT_EQ(WindowRow(asked, 3), Padded(ReasoningQuestion));
  EXPECT_TRUE(asked.CursorVisible);
  // The window starts at column 3 and the question has 40 characters, so the cursor waits in
  // column 43, right after the trailing blank.
  EXPECT_EQ(asked.CursorColumn, 3 + int(ReasoningQuestion.size()));
  EXPECT_EQ(asked.CursorRow, 5);
  const Screen& another = r.Snapshots[1];
  // The second question takes the first one's place in row 3. With 41 characters against 40 it
  // covers it whole.
  EXPECT_EQ(WindowRow(another, 3), Padded(AnotherQuestion));
  EXPECT_EQ(another.CursorColumn, 3 + int(AnotherQuestion.size()));
  EXPECT_EQ(another.CursorRow, 5);
}

TEST(Consultation, ScreenAfterTheReasoningPopupCloses) {
  RunResult r = RunRules(FaultRules, Pick(2) + Script{keys::Snap(), keys::Char('y'), keys::Snap(),
                                                      keys::Char(' '), keys::Snap(), keys::Char('n')});
  ASSERT_EQ(r.Failure, "");
  ASSERT_EQ(r.Snapshots.size(), 3u);
  const Screen &before = r.Snapshots[0], &popup = r.Snapshots[1], &after = r.Snapshots[2];
  EXPECT_EQ(PopupRow(popup, 1), Padded("If sound = clicks", 66));
  EXPECT_EQ(PopupRow(popup, 2), Padded("Then fault = starter.", 66));
  EXPECT_EQ(PopupRow(popup, 9), Padded("Press any key to continue ", 66));
  EXPECT_TRUE(popup.CursorVisible);
  EXPECT_EQ(WindowRow(after, 1), Padded("Result ==> fault = starter"));
  // A one-row result leaves the first question in row 2, so here both questions stay visible.
  EXPECT_EQ(WindowRow(after, 2), Padded(ReasoningQuestion));
  EXPECT_EQ(WindowRow(after, 3), Padded(AnotherQuestion));
  for (int y = 4; y <= 20; ++y) EXPECT_EQ(WindowRow(after, y), Padded("")) << y;
  // Everything but the new question is as it was before the pop-up opened.
  for (int y = 1; y <= 25; ++y)
    for (int x = 1; x <= 80; ++x)
      if (y != 5 && y != 25) {
        ASSERT_EQ(after.Char(x, y), before.Char(x, y)) << x << "," << y;
        ASSERT_EQ(after.Attr(x, y), before.Attr(x, y)) << x << "," << y;
      }
}

struct ReasoningCase {
  const char* Name;
  std::string Rules;
  Script Answers;
  std::vector<std::vector<std::string>> Popups;  // the first rows of each pop-up, in order
};

// In the third case y needs x, so the second rule fires once to give x = a; z = c then fails the
// first rule, and the second fires again for y. The rule for q is there to put c into z's menu as
// its second value.
TEST(Consultation, ReasoningShowsEachFiringInOrder) {
  const ReasoningCase cases[] = {
      {"two rules", FaultRules, Pick(1) + Pick(2) + Script{},
       {{"If sound = silent & ", "lights = bright", "Then fault = switch."}}},
      {"a chain, deepest first",
       "if s = x then m = hi & k = first.\nif m = hi & k = first then g = done.\ngoal (g)\n", Pick(1),
       {{"If s = x", "Then m = hi & ", "k = first."}, {"If m = hi & ", "k = first", "Then g = done."}}},
      {"a rule fired twice is shown twice",
       "if x = a & z = b then y = early.\nif s = go then x = a & y = late.\nif z = c then q = r.\ngoal (y)\n",
       Pick(1) + Pick(2),
       {{"If s = go", "Then x = a & ", "y = late."}, {"If s = go", "Then x = a & ", "y = late."}}},
      {"no rule fired", "goal (x)\n", Script{keys::Enter()},
       {{"The conclusion was without rules. Check your rule file for incompl", "eteness."}}},
  };
  for (const ReasoningCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Script script = c.Answers + Script{keys::Char('y')};
    for (std::size_t i = 0; i < c.Popups.size(); ++i) script = script + Script{keys::Snap(), keys::Char(' ')};
    RunResult r = RunRules(c.Rules, script + Script{keys::Snap(), keys::Char('n')});
    ASSERT_EQ(r.Failure, "");
    ASSERT_EQ(r.Snapshots.size(), c.Popups.size() + 1);
    for (std::size_t i = 0; i < c.Popups.size(); ++i) {
      const Screen& p = r.Snapshots[i];
      for (int y = 1; y <= 8; ++y) {
        const auto& rows = c.Popups[i];
        // Rows past the expected ones must be blank, so text left from an earlier pop-up fails
        // too. The long message breaks at 66 characters, even inside a word.
        EXPECT_EQ(PopupRow(p, y), Padded(y <= int(rows.size()) ? rows[y - 1] : "", 66)) << i << " " << y;
      }
      EXPECT_EQ(PopupRow(p, 9), Padded("Press any key to continue ", 66));
    }
    EXPECT_FALSE(PopupShown(r.Snapshots.back()));
    EXPECT_EQ(WindowRow(r.Snapshots.back(), 3), Padded(AnotherQuestion));
  }
}

// The full stop after the last line ends the statement: lines A and B become "intro = A", then
// "B.".
std::string IntroLines(const std::vector<std::string>& lines) {
  std::string intro = "intro = ";
  for (std::size_t i = 0; i < lines.size(); ++i) intro += lines[i] + (i + 1 < lines.size() ? "\n" : ".\n");
  return intro;
}

// Shot 0 is the introduction of the first consultation, shot 1 that of the second, closed by a
// different key, and shot 2 the question after it. The second line's leading blanks are expected
// to be gone.
TEST(Consultation, IntroductionBeforeEveryConsultation) {
  RunResult r = RunRules(IntroLines({"Welcome to the fault finder", "  Answer honestly"}) + FaultRules,
                         Script{keys::Snap(), keys::Char(' ')} + Pick(2) +
                             Script{keys::Char('n'), keys::Char('y'), keys::Snap(), keys::Enter(),
                                    keys::Snap()} +
                             Pick(2) + Finish());
  ASSERT_EQ(r.Failure, "");
  ASSERT_EQ(r.Snapshots.size(), 3u);
  for (int shot : {0, 1}) {
    const Screen& s = r.Snapshots[shot];
    EXPECT_EQ(WindowRow(s, 1), Padded("Welcome to the fault finder"));
    EXPECT_EQ(WindowRow(s, 2), Padded("Answer honestly"));
    for (int y = 3; y <= 18; ++y) EXPECT_EQ(WindowRow(s, y), Padded("")) << y;
    EXPECT_EQ(WindowRow(s, 19), Padded("Press any key to continue "));
    EXPECT_EQ(WindowRow(s, 20), Padded(""));
  }
  EXPECT_EQ(WindowRow(r.Snapshots[2], 1), Padded("What is the value of sound?"));
}

TEST(Consultation, LongIntroductions) {
  const std::string press = "Press any key to continue ";
  {
    SCOPED_TRACE("more than 18 rows: the key line over row 19");
    std::vector<std::string> lines;
    for (int i = 1; i <= 17; ++i) lines.push_back("line " + std::to_string(i));
    std::string wide;
    for (int i = 0; wide.size() < 140; ++i) wide += char('a' + i % 26);
    lines.push_back(wide);
    RunResult r = RunRules(IntroLines(lines) + FaultRules, Script{keys::Snap(), keys::Char(' ')} + Pick(2) + Finish());
    ASSERT_EQ(r.Failure, "");
    const Screen& s = r.Snapshots[0];
    for (int y = 1; y <= 17; ++y) EXPECT_EQ(WindowRow(s, y), Padded("line " + std::to_string(y)));
    EXPECT_EQ(WindowRow(s, 18), wide.substr(0, 75));
    // The 140 characters split into 75 and 65; the key line's 26 cover the start of the 65 and
    // leave 39 in view.
    EXPECT_EQ(WindowRow(s, 19), Padded(press + wide.substr(75 + press.size())));
  }
  {
    SCOPED_TRACE("more than 20 rows: the window scrolls");
    std::vector<std::string> lines;
    for (int i = 1; i <= 23; ++i) lines.push_back("line " + std::to_string(i) + " of the introduction");
    RunResult r = RunRules(IntroLines(lines) + FaultRules, Script{keys::Snap(), keys::Char(' ')} + Pick(2) + Finish());
    ASSERT_EQ(r.Failure, "");
    const Screen& s = r.Snapshots[0];
    for (int y = 1; y <= 18; ++y) EXPECT_EQ(WindowRow(s, y), Padded(lines[y + 3])) << y;
    EXPECT_EQ(WindowRow(s, 19), Padded(press + lines[22].substr(press.size())));
    EXPECT_EQ(WindowRow(s, 20), Padded(""));
  }
}

// Each reading is taken before a consultation's first answer, so 51 rounds and the one after them
// give 52. The first two readings span one consultation with its reasoning, the others the fifty
// after it, where a block left behind each time would add up.
TEST(Consultation, FiftyConsultationsUseNoMoreHeapThanOne) {
  std::vector<std::size_t> inUse;
  auto note = keys::Do([&](Machine& m) { inUse.push_back(m.ProgramHeap.BytesInUse()); });
  Script script;
  for (int i = 0; i < 51; ++i)
    script = script + Script{note} + Pick(1) + Pick(2) + Script{keys::Char('y'), keys::Char(' '), keys::Char('y')};
  RunResult r = RunRules(FaultRules, script + Script{note} + Pick(2) + Finish());
  ASSERT_EQ(r.Failure, "");
  EXPECT_EQ(r.ExitCode, 0);
  ASSERT_EQ(inUse.size(), 52u);
  EXPECT_EQ(inUse[1], inUse[0]);
  EXPECT_EQ(inUse[51], inUse[1]);
}

TEST(ResetConsultation, EmptiesValuesTracedAndFiredRules) {
  HeadlessPC pc;
  AttributeList.Init();
  FiredList.Init();
  RuleList.Init();
  kb_index::Reset();
  Attribute* a = FindAttribute("a", true);
  // Measured with the attribute in place, since the reset keeps it and takes only its values and
  // the fired rules.
  const std::size_t bare = pc.HeapInUse();
  a->Traced = 1;
  for (const char* v : {"x", "y", "z"}) {
    auto* item = new TextItem;
    item->Init(v);
    a->Values.Insert(item);
    kb_index::ValueAsserted(a->Values, item);
  }
  for (int n : {2, 1, 2}) {
    auto* fired = new FiredRule;
    fired->Init(n);
    FiredList.Append(fired);
  }
  ResetConsultation();
  EXPECT_TRUE(a->Values.IsEmpty());
  EXPECT_EQ(a->Traced, 0);
  EXPECT_TRUE(FiredList.IsEmpty());
  EXPECT_EQ(FindAttribute("a", false), a);
  EXPECT_EQ(pc.HeapInUse(), bare);
}

}  // namespace
