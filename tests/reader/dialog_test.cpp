/*
 * Drives the rule-file dialog with scripted keys, on files written to a temporary directory, and
 * checks both the screen and what was loaded. Apart from the last test, which runs ProgramMain
 * from start to end, they go through Load, whose result carries the final screen, the snapshots
 * that Snap took on the way, the exit code and the knowledge base as text. An exit code of -1 goes
 * with a file that was loaded, 1 with a dialog left by Esc. Columns and rows count from 1.
 */
#include <gtest/gtest.h>

#include "control/startup.h"
#include "rule_files.h"

namespace {

using namespace reader_test;

// The dialog writes from column 14. Trimmed keeps the blanks in front of a text, so the expected
// rows must carry them.
const std::string Blank13(13, ' ');
const std::string Question = Blank13 + "What is the name of the rule file?";
const std::string NotFound = Blank13 + "I can't find the file you want!";
const std::string PressAnyKey = Blank13 + "Press any key to continue (<esc> to exit)";

std::string Loading(const std::string& name) { return Blank13 + "Loading file " + name; }

TEST(FileDialog, OneParameterIsLoadedWithoutAQuestion) {
  TempDir dir;
  dir.Write("drink.rul", Fixture("drink.rul"));
  Loaded r = Load({.Args = {"drink.rul"}, .WorkingDirectory = dir.Path});
  EXPECT_EQ(r.ExitCode, -1);
  EXPECT_EQ(Trimmed(r.Shot, 17), "");
  EXPECT_EQ(Trimmed(r.Shot, 18), Loading("drink.rul"));
  EXPECT_EQ(Trimmed(r.Shot, 19), "");
  // The cursor is left under the loading text, where the first message of the reader would start.
  EXPECT_EQ(r.Shot.CursorColumn, 14);
  EXPECT_EQ(r.Shot.CursorRow, 19);
  EXPECT_EQ(r.KnowledgeBase.substr(0, 50), "rule 1: [main course=fish] & [sauce=cream] => [col");
}

// Two parameters count as none: the first names a file that exists, and still the question is
// asked.
TEST(FileDialog, NoneOrTwoParametersAskForTheName) {
  TempDir dir;
  dir.Write("drink.rul", Fixture("drink.rul"));
  for (const auto& args : {std::vector<std::string>{}, std::vector<std::string>{"drink.rul", "two"}}) {
    Loaded r = Load({.Args = args, .WorkingDirectory = dir.Path},
                    Script{keys::Snap()} + keys::Type("drink.rul") + Script{keys::Enter()});
    EXPECT_EQ(r.ExitCode, -1);
    ASSERT_EQ(r.Snapshots.size(), 1u);
    EXPECT_EQ(Trimmed(r.Snapshots[0], 18), Question);
    // The question ends in column 13 + 34 = 47; one blank follows and the answer starts in column
    // 49.
    EXPECT_EQ(r.Snapshots[0].CursorColumn, 49);
    // The answer's row is rewritten: nothing of the question or the answer is left.
    EXPECT_EQ(Trimmed(r.Shot, 18), Loading("drink.rul"));
    EXPECT_EQ(r.Lines, 13);
  }
}

TEST(FileDialog, EscAtTheNotFoundMessageEnds) {
  TempDir dir;
  Loaded r = Load({.Args = {"missing.rul"}, .WorkingDirectory = dir.Path}, {keys::Snap(), keys::Esc()});
  EXPECT_EQ(r.ExitCode, 1);
  // No key left over shows that the message did wait and that Esc was the key it took.
  EXPECT_EQ(r.KeysLeft, 0u);
  ASSERT_EQ(r.Snapshots.size(), 1u);
  EXPECT_EQ(Trimmed(r.Snapshots[0], 18), "");
  EXPECT_EQ(Trimmed(r.Snapshots[0], 19), NotFound);
  EXPECT_EQ(Trimmed(r.Snapshots[0], 20), PressAnyKey);
  // Text of 13 + 41 = 54 columns, one blank, then the cursor in column 56.
  EXPECT_EQ(r.Snapshots[0].CursorColumn, 56);
}

TEST(FileDialog, AnotherKeyClearsTheDialogAndAsksAgain) {
  TempDir dir;
  dir.Write("drink.rul", Fixture("drink.rul"));
  // Each wrong name costs one key to dismiss the message, and the snapshot after it must show the
  // dialog as new. The dismissing key must not slip into the answer: 'n' would turn the last name
  // into "ndrink.rul", which does not exist.
  Loaded r = Load({.Args = {"missing.rul"}, .WorkingDirectory = dir.Path},
                  Script{keys::Char(' '), keys::Snap()} + keys::Type("nor this") +
                      Script{keys::Enter(), keys::Char('n'), keys::Snap()} + keys::Type("drink.rul") +
                      Script{keys::Enter()});
  EXPECT_EQ(r.ExitCode, -1);
  ASSERT_EQ(r.Snapshots.size(), 2u);
  for (const Screen& s : r.Snapshots) {
    EXPECT_EQ(Trimmed(s, 17), "");
    EXPECT_EQ(Trimmed(s, 18), Question);
    EXPECT_EQ(Trimmed(s, 19), "");
    EXPECT_EQ(Trimmed(s, 20), "");
    // Trimmed sees characters only. The attributes in the first and last columns show that the
    // rows were cleared in the dialog's colour over their full width.
    for (int y = 17; y <= 20; ++y) {
      EXPECT_EQ(s.Attr(1, y), 0x17) << y;
      EXPECT_EQ(s.Attr(80, y), 0x17) << y;
    }
  }
  EXPECT_EQ(Trimmed(r.Shot, 18), Loading("drink.rul"));
}

TEST(FileDialog, EmptyAnswerIsNotFound) {
  TempDir dir;
  // Enter is the first key, so the name is empty; the directory holds no file that it could mean.
  Loaded r = Load({.WorkingDirectory = dir.Path}, {keys::Enter(), keys::Snap(), keys::Esc()});
  EXPECT_EQ(r.ExitCode, 1);
  ASSERT_EQ(r.Snapshots.size(), 1u);
  EXPECT_EQ(Trimmed(r.Snapshots[0], 19), NotFound);
}

// One value of EXPERT$ with the files that exist, their paths relative to the test's directory.
// Each file has a goal of its own, so the goal loaded tells which of them was opened.
struct PrefixCase {
  const char* Name;
  std::string Expert;  // "$" stands for the test's directory
  std::vector<std::pair<std::string, std::string>> Files;
  std::string Goal;  // empty: not found
};
// GoogleTest finds this by the parameter's type and prints the case's name in place of the bytes
// of the struct.
void PrintTo(const PrefixCase& c, std::ostream* os) { *os << c.Name; }


class DirectoryPrefix : public testing::TestWithParam<PrefixCase> {};

// The program runs in cwd, one level below the files in lib, so "x.rul" alone reaches a file in
// cwd and the others need the prefix.
TEST_P(DirectoryPrefix, IsTriedAfterTheNameAlone) {
  TempDir dir;
  std::filesystem::create_directories(dir.Path + "/cwd");
  for (const auto& [name, content] : GetParam().Files) dir.Write(name, content);
  std::string expert = GetParam().Expert;
  // The directory is not known when the table of cases is built, so its path is put in here, at
  // the first "$".
  if (auto at = expert.find('$'); at != std::string::npos) expert.replace(at, 1, dir.Path);
  // The keys serve the cases that end at the not-found message: a snapshot of it, then Esc to
  // leave.
  Loaded r = Load({.Args = {"x.rul"}, .Env = {{"EXPERT$", expert}}, .WorkingDirectory = dir.Path + "/cwd"},
                  {keys::Snap(), keys::Esc()});
  if (GetParam().Goal.empty()) {
    EXPECT_EQ(r.ExitCode, 1);
    ASSERT_EQ(r.Snapshots.size(), 1u);
    EXPECT_EQ(Trimmed(r.Snapshots[0], 19), NotFound);
  } else {
    EXPECT_EQ(r.ExitCode, -1);
    EXPECT_EQ(r.KnowledgeBase, "goal " + GetParam().Goal + "\n");
    EXPECT_EQ(Trimmed(r.Shot, 18), Loading("x.rul"));
  }
}

// Several cases plant a file that a wrong rule would open. "$/lib/pre" must give lib/prex.rul by
// plain joining, though lib/x.rul is there too. With a prefix of three blanks, a file named "
// x.rul" waits in cwd and must stay unfound, since leading blanks are dropped and leave no prefix.
// NameAloneComesFirst has the file in both places and expects the one in cwd.
INSTANTIATE_TEST_SUITE_P(
    FileDialog, DirectoryPrefix,
    testing::Values(
        PrefixCase{"LeadingBlanksRemoved", "   $/lib/", {{"lib/x.rul", "goal (lib)"}}, "lib"},
        PrefixCase{"NameAloneComesFirst", "$/lib/", {{"lib/x.rul", "goal (lib)"}, {"cwd/x.rul", "goal (here)"}}, "here"},
        PrefixCase{"NoSeparatorIsAdded", "$/lib/pre", {{"lib/prex.rul", "goal (pre)"}, {"lib/x.rul", "goal (lib)"}}, "pre"},
        PrefixCase{"BlanksOnlyGiveNoPrefix", "   ", {{"cwd/   x.rul", "goal (blanks)"}}, ""},
        PrefixCase{"EmptyGivesNoPrefix", "", {{"x.rul", "goal (parent)"}}, ""}),
    [](const auto& info) { return std::string(info.param.Name); });

// A relative path of Length characters under Dir, through directories short enough for
// the host, to a file holding Content.
std::string LongPath(const TempDir& dir, std::size_t length, const std::string& content) {
  // Each pass adds 41 characters, and the loop stops while 1 to 41 are still wanted, so the file
  // name is not empty. For 120 it stops at 82 and adds 38 letters; for 126 it goes on to 123 and
  // adds 3. The letter follows from the position, which gives the directories of one path
  // different names: a, p, e and so on.
  std::string path;
  while (path.size() + 41 < length) path += std::string(40, static_cast<char>('a' + path.size() % 26)) + "/";
  path += std::string(length - path.size(), 'r');
  dir.Write(path, content);
  return path;
}

// Wherever a name comes from, it is kept whole: the cut that DOS's short paths made would
// leave files on longer paths unreachable.
TEST(FileDialog, NamesAreKeptWhole) {
  TempDir dir;
  const std::string name120 = LongPath(dir, 120, "goal (long)");
  const std::string name126 = LongPath(dir, 126, "goal (typed)");
  const std::string name300 = LongPath(dir, 300, "goal (deep)");
  // The last case cuts the 300 characters at 260, in the middle of a directory name, so the 40
  // left over name no file by themselves. The file opens only if prefix and name are joined whole,
  // with nothing between them.
  struct {
    const char* Name;
    HeadlessSetup Setup;
    Script Keys;
    std::string Goal;
  } cases[] = {
      {"120 characters on the command line", {.Args = {name120}}, {}, "long"},
      {"300 characters on the command line", {.Args = {name300}}, {}, "deep"},
      {"126 characters typed", {}, keys::Type(name126) + Script{keys::Enter()}, "typed"},
      {"EXPERT$ of 260 characters before the name",
       {.Args = {name300.substr(260)}, .Env = {{"EXPERT$", dir.Path + "/" + name300.substr(0, 260)}}},
       {},
       "deep"},
  };
  for (auto& c : cases) {
    // The names are relative to the temporary directory, which the table leaves out of its setups.
    c.Setup.WorkingDirectory = dir.Path;
    Loaded r = Load(c.Setup, c.Keys);
    EXPECT_EQ(r.ExitCode, -1) << c.Name;
    EXPECT_EQ(r.KnowledgeBase, "goal " + c.Goal + "\n") << c.Name;
  }
}

TEST(FileDialog, TheLoadingRowShowsTheWholeNameAndMessagesFollowIt) {
  TempDir dir;
  // The second goal is there to draw a warning, which shows where messages go after a long name.
  const std::string name = LongPath(dir, 120, "goal (a)\ngoal (b)");
  Loaded r = Load({.Args = {name}, .WorkingDirectory = dir.Path});
  EXPECT_EQ(r.ExitCode, -1);
  // "Loading file " fills columns 14 to 26, which leaves 54 columns of row 18 for the name. The
  // other 66 of its 120 characters run on from column 1 of row 19, and the warning has to move
  // down to row 20.
  EXPECT_EQ(r.Shot.Text(14, 80, 18) + r.Shot.Text(1, 66, 19), "Loading file " + name);
  EXPECT_EQ(Trimmed(r.Shot, 19), name.substr(54));
  EXPECT_EQ(Trimmed(r.Shot, 20), Blank13 + "Warning: duplicate goal statement!");
}

TEST(FileDialog, NothingOfALongTypedNameIsLeftBelowTheLoadingRow) {
  TempDir dir;
  const std::string name = LongPath(dir, 126, "goal (a)");
  Loaded r = Load({.WorkingDirectory = dir.Path}, keys::Type(name) + Script{keys::Snap(), keys::Enter()});
  EXPECT_EQ(r.ExitCode, -1);
  ASSERT_EQ(r.Snapshots.size(), 1u);
  // The echo starts in column 49: 32 characters fit on row 18 and 80 on row 19, so the last 14 of
  // the 126 stand on row 20. The loading text needs rows 18 and 19 alone, and row 20 must be
  // cleared.
  EXPECT_EQ(Trimmed(r.Snapshots[0], 20), name.substr(112));  // the echo reaches row 20
  EXPECT_EQ(r.Shot.Text(14, 80, 18) + Trimmed(r.Shot, 19), "Loading file " + name);
  EXPECT_EQ(Trimmed(r.Shot, 20), "");
}

TEST(FileDialog, NothingOfALongTypedNameIsLeftBesideTheNotFoundMessage) {
  TempDir dir;
  Loaded r = Load({.WorkingDirectory = dir.Path},
                  keys::Type(std::string(126, 'm')) + Script{keys::Enter(), keys::Snap(), keys::Esc()});
  EXPECT_EQ(r.ExitCode, 1);
  ASSERT_EQ(r.Snapshots.size(), 1u);
  // The echo filled row 19 and the first 14 columns of row 20. An m left before or after the
  // message would make the comparison fail.
  EXPECT_EQ(Trimmed(r.Snapshots[0], 19), NotFound);
  EXPECT_EQ(Trimmed(r.Snapshots[0], 20), PressAnyKey);
}

TEST(FileDialog, ANameTooLongForTheDialogRowsStopsAboveTheStatusLine) {
  TempDir dir;
  const std::string name = LongPath(dir, 600, "goal (a)\ngoal (b)");
  Loaded r = Load({.Args = {name}, .WorkingDirectory = dir.Path});
  EXPECT_EQ(r.ExitCode, -1);
  std::string shown = r.Shot.Text(27, 80, 18);
  for (int y = 19; y <= 23; ++y) shown += r.Shot.Text(1, 80, y);
  // Row 18 takes 54 characters and rows 19 to 23 take 80 each: 54 + 400 = 454 of the 600 are
  // shown. Row 24 stays free for the warning, and the file still opens by its whole name.
  EXPECT_EQ(shown, name.substr(0, 454));
  EXPECT_EQ(Trimmed(r.Shot, 24), Blank13 + "Warning: duplicate goal statement!");
}

// On the host é is two bytes of UTF-8, on the screen and keyboard one byte. Both ways in must lead
// to the same host file.
TEST(FileDialog, NamesAreCodePage437Text) {
  TempDir dir;
  dir.Write("café.rul", "goal (g)");
  // 82h is é: typed and given as a parameter, the name shows and opens as written.
  for (const Loaded& r : {Load({.Args = {"café.rul"}, .WorkingDirectory = dir.Path}),
                          Load({.WorkingDirectory = dir.Path}, keys::Type("caf\x82.rul") + Script{keys::Enter()})}) {
    EXPECT_EQ(r.ExitCode, -1);
    EXPECT_EQ(Trimmed(r.Shot, 18), Loading("café.rul"));
  }
}

// Whole runs: the dialog and the reports come between the welcome screen and the goodbye.
TEST(FileDialog, StartUpLoadsTheFileOnTheCommandLine) {
  TempDir dir;
  dir.Write("bad.rul", "goal (g)\nif a = b then c = d");
  dir.Write("nogoal.rul", "if a = b then c = d.");
  // Three ends of a run: a parsing error and a missing file, which wait for a key, and a file
  // without a goal, which ends without waiting. Empty rows mark the last.
  struct {
    std::vector<std::string> Args;
    Script Keys;
    std::string Row18, Row20;
  } cases[] = {
      {{"bad.rul"}, {keys::Snap(), keys::Enter()}, Loading("bad.rul"), "Parsing error: . expected, not \"\""},
      {{"missing.rul"}, {keys::Snap(), keys::Esc()}, "", PressAnyKey},
      {{"nogoal.rul"}, {keys::Snap()}, "", ""},
  };
  for (auto& c : cases) {
    RunResult r = RunHeadless({.Args = c.Args, .WorkingDirectory = dir.Path}, c.Keys, ProgramMain);
    // After a failed run the screens mean nothing, so the test stops here.
    ASSERT_EQ(r.Failure, "") << c.Args[0];
    EXPECT_EQ(r.ExitCode, 1);
    // By now the goodbye has replaced the dialog, so its rows are looked for in the snapshot.
    EXPECT_EQ(Trimmed(r.Final, 1), "Goodbye from Quimbrel");
    if (c.Row20.empty()) continue;  // no key is awaited: there is nothing to see before the end
    ASSERT_EQ(r.Snapshots.size(), 1u);
    EXPECT_EQ(Trimmed(r.Snapshots[0], 18), c.Row18);
    EXPECT_EQ(Trimmed(r.Snapshots[0], 20), c.Row20);
  }
}

}  // namespace
