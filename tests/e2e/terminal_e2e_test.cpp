/*
 * Checks the terminal back end from outside, mostly with the probe program in an emulated terminal
 * and in two tests with quimbrel itself. A typical test starts the probe, waits until
 * ShowsProbeScreen finds the whole first frame, sends keys or signals, and compares the rows, the
 * exit status and the state the terminal is left in. The wait matters, since a signal sent sooner
 * could reach a program that is not set up yet. Keys are checked through the log the probe draws
 * on row 9, which KeysShown reads back; that is why the screen comparison leaves the row out.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/cp437.h"
#include "pty_terminal.h"

namespace {

const std::string SizeMessage = "Please make the window at least 80 columns by 24 rows";

// The extra variables go after Launch's own TERM and LANG; a test that needs other values for
// those replaces Env, as InLocale does.
Launch Probe(std::vector<std::string> env = {}, int columns = 80, int rows = 25) {
  Launch l;
  l.Program = QUIMBREL_PROBE;
  l.Args = {"screen"};
  l.Env.insert(l.Env.end(), env.begin(), env.end());
  l.Columns = columns;
  l.Rows = rows;
  return l;
}

std::string Spaces(int n) { return std::string(n, ' '); }

std::string Repeat(const std::string& s, int n) {
  std::string all;
  for (int i = 0; i < n; ++i) all += s;
  return all;
}

// The rows of the probe's screen as the terminal must show them.
std::string ProbeRow(int y) {
  // A row that no condition below matches stays empty. The framed rows come to 80 columns, for
  // instance 2 + 64 + 13 + 1 on rows 3 to 6.
  std::string cp437;
  if (y == 1) cp437 = "\xC9" + std::string(78, '\xCD') + "\xBB";
  if (y == 23) cp437 = "\xC8" + std::string(78, '\xCD') + "\xBC";
  if (y >= 3 && y <= 6) {
    cp437 = "\xBA ";
    // Each row holds 64 codes: row 4 runs from 40h to 7Fh, row 6 from C0h to FFh.
    for (int c = (y - 3) * 64; c < (y - 2) * 64; ++c) cp437 += static_cast<char>(c);
    cp437 += Spaces(13) + "\xBA";
  }
  if (y == 8) cp437 = "\xBA A A A A A A A A" + Spaces(62) + "\xBA";
  if (y == 2 || y == 7 || (y >= 9 && y <= 22)) cp437 = "\xBA" + Spaces(78) + "\xBA";
  if (y == 24) cp437 = "row 24";
  if (y == 25) cp437 = std::string(79, '-') + "Z";
  return Glyphs(cp437);
}

// Every row but 9, where the keys read show. Rows: how many the terminal shows.
bool ShowsProbeScreen(const PtyTerminal& t, int rows = 25) {
  // Row drops trailing blanks, so the same comparison holds in a window wider than 80 columns.
  for (int y = 1; y <= rows; ++y)
    if (y != 9 && t.Row(y) != ProbeRow(y)) return false;
  return true;
}

// The keys the probe has read: their count and the last few as "ccss" (character, scan).
struct KeyLog {
  int Count = 0;
  std::string Last;
};
// A row "keys 2 611e 2e34" inside the frame gives Count 2 and Last "611e 2e34". Before the first
// key there is no "keys ", and the result is 0 with an empty log.
KeyLog KeysShown(const PtyTerminal& t) {
  std::string row = t.Row(9);
  KeyLog log;
  std::size_t at = row.find("keys ");
  if (at == std::string::npos) return log;
  std::size_t end;
  // end receives the number of digits, so the log begins after "keys ", the digits and one space.
  log.Count = std::stoi(row.substr(at + 5), &end);
  log.Last = row.substr(at + 5 + end + 1);
  // Cuts off the right border. If it is drawn with another character, rfind finds nothing and the
  // whole rest stays, border included.
  log.Last = log.Last.substr(0, log.Last.rfind(Glyphs("\xBA")));
  while (!log.Last.empty() && log.Last.back() == ' ') log.Last.pop_back();
  return log;
}

bool WaitForKeys(PtyTerminal& t, int count) {
  return t.WaitFor([&] { return KeysShown(t).Count == count; });
}

// The row may be read half drawn, its count ahead of its log: waits for both.
bool WaitForKeysEndingIn(PtyTerminal& t, int count, const std::string& last) {
  return t.WaitFor([&] {
    const KeyLog log = KeysShown(t);
    // The length is tested first: without it the subtraction would wrap around for a log shorter
    // than the wanted ending.
    return log.Count == count && log.Last.size() >= last.size() &&
           log.Last.compare(log.Last.size() - last.size(), last.size(), last) == 0;
  });
}

TEST(TerminalEndToEnd, WithoutATerminalOneLineAndAFailure) {
  // Input is /dev/null and both outputs are pipes. Empty standard output shows that no control
  // sequence was sent before the refusal.
  PlainRun run = RunWithoutTerminal({QUIMBREL_BINARY}, {"TERM=xterm"});
  ASSERT_TRUE(WIFEXITED(run.Status));
  EXPECT_NE(WEXITSTATUS(run.Status), 0);
  EXPECT_EQ(run.Out, "");
  EXPECT_EQ(run.Err, "quimbrel: standard input and output must be a terminal\n");
}

TEST(TerminalEndToEnd, WithoutAUsableTermOneLineAndAFailure) {
  // The second environment is empty, so TERM is missing altogether. The inner vectors are spelled
  // out so that each is one environment.
  for (std::vector<std::string> env : {std::vector<std::string>{"TERM=dumb"}, std::vector<std::string>{}}) {
    Launch l;
    l.Env = env;
    PtyTerminal t(l);
    ASSERT_TRUE(t.WaitForEnd());
    ASSERT_TRUE(WIFEXITED(t.Status));
    EXPECT_NE(WEXITSTATUS(t.Status), 0);
    EXPECT_EQ(t.Row(1), "quimbrel: TERM is unset or \"dumb\"; a terminal with cursor addressing is needed");
    EXPECT_EQ(t.Row(2), "");
  }
}

TEST(TerminalEndToEnd, ScreenAppearsCellForCell) {
  PtyTerminal t(Probe());
  // Row 9 is compared here too: no key has been typed, so it must be bare frame.
  ASSERT_TRUE(t.WaitFor([&] { return ShowsProbeScreen(t) && t.Row(9) == ProbeRow(9); }))
      << t.Row(1) << "\n" << t.Row(25);
  EXPECT_EQ(t.ScrolledRows, 0);  // the last cell of row 25 did not scroll
  EXPECT_TRUE(t.CursorVisible);
  // The probe's text window begins at column 3, row 10, which is 2 and 9 counted from 0.
  EXPECT_EQ(t.Cursor().row, 9);
  EXPECT_EQ(t.Cursor().col, 2);
  EXPECT_FALSE(t.AltScreenUsed);
}

TEST(TerminalEndToEnd, ColoursInEachMode) {
  struct Mode {
    std::vector<std::string> Env;
    std::vector<std::string> Looks;  // of the attributes 07h, 17h, 1Fh, 20h, 71h, 8Eh, 4Ch, 06h
  };
  // 1Fh, for example, is "15 on 4" in the palette, "255,255,255 on 0,0,170" in 24 bits and plain
  // bold without colours. The last mode sets COLORTERM as well, to show that NO_COLOR wins. 07h is
  // the terminal's own default in all three.
  const Mode modes[] = {
      {{},
       {"default on default", "7 on 4", "15 on 4", "0 on 2", "4 on 7", "11 on 0 blink", "9 on 1", "3 on 0"}},
      {{"COLORTERM=truecolor"},
       {"default on default", "170,170,170 on 0,0,170", "255,255,255 on 0,0,170", "0,0,0 on 0,170,0",
        "0,0,170 on 170,170,170", "255,255,85 on 0,0,0 blink", "255,85,85 on 170,0,0", "170,85,0 on 0,0,0"}},
      {{"NO_COLOR=1", "COLORTERM=truecolor"},
       {"default on default", "default on default", "default on default bold", "default on default reverse",
        "default on default reverse", "default on default bold blink", "default on default bold",
        "default on default"}},
  };
  for (const Mode& m : modes) {
    PtyTerminal t(Probe(m.Env));
    ASSERT_TRUE(t.WaitFor([&] { return ShowsProbeScreen(t); }));
    // The samples stand two columns apart from column 3, in the order in which the probe draws
    // them.
    for (std::size_t i = 0; i < m.Looks.size(); ++i)
      EXPECT_EQ(Look(t.Cell(3 + 2 * static_cast<int>(i), 8)), m.Looks[i]) << (m.Env.empty() ? "" : m.Env[0]) << " sample " << i;
  }
}

TEST(TerminalEndToEnd, TypedBytesReachTheProgramAsPcKeys) {
  struct Case {
    std::string Bytes;
    // Character and scan code in hex, as the probe logs them; empty where the bytes must give no
    // key.
    std::string Keys;
  };
  const Case cases[] = {
      {"a", "611e"},          {"Q", "5110"},          {"\r", "0d1c"},         {"\x7f", "080e"},
      {"\t", "090f"},         {"\x1b", "1b01"},       {"\x1bx", "002d"},      {"\x01", "011e"},
      {"\x1b[A", "0048"},     {"\x1bOB", "0050"},     {"\x1b[1~", "0047"},    {"\x1b[4~", "004f"},
      {"\x1b[5~", "0049"},    {"\x1b[6~", "0051"},    {"\x1b[2~", "0052"},    {"\x1b[3~", "0053"},
      {"\x1bOP", "003b"},     {"\x1b[21~", "0044"},   {"\x1b[1;2A", "0048"},  {"\xc3\xa9", "8200"},
      {"\x1b[200~", ""},
  };
  PtyTerminal t(Probe());
  ASSERT_TRUE(t.WaitFor([&] { return ShowsProbeScreen(t); }));
  int count = 0;
  for (const Case& c : cases) {
    int keys = c.Keys.empty() ? 0 : 1;
    t.Type(c.Bytes);
    // The key has to show before the dot is typed: a lone Esc with a dot right behind it could be
    // taken for one Alt key, as "\x1bx" is.
    if (keys) {
      ASSERT_TRUE(WaitForKeys(t, count + keys)) << c.Keys;
    }
    t.Type(".");  // a key of its own after each case
    count += keys + 1;
    // 2e34 is the dot. After a sequence that gives no key the count may rise by the dot alone, so
    // a stray key from it would upset this count and the later ones.
    const std::string want = c.Keys.empty() ? "2e34" : c.Keys + " 2e34";
    EXPECT_TRUE(WaitForKeysEndingIn(t, count, want))
        << c.Keys << " shown: " << KeysShown(t).Count << " " << KeysShown(t).Last;
  }
}

TEST(TerminalEndToEnd, BreakKeyWritesCaretCAndEndsWith255) {
  for (bool fromOutside : {false, true}) {
    PtyTerminal t(Probe());
    ASSERT_TRUE(t.WaitFor([&] { return ShowsProbeScreen(t); }));
    // The same ending is expected whether the break comes as a typed byte or as a signal from
    // another process.
    if (fromOutside) t.Signal(SIGINT); else t.Type("\x03");
    ASSERT_TRUE(t.WaitForEnd());
    ASSERT_TRUE(WIFEXITED(t.Status));
    EXPECT_EQ(WEXITSTATUS(t.Status), 255);
    // One row up: below the full screen the shell has a new line.
    EXPECT_EQ(t.Row(9), Glyphs("\xBA ^C" + Spaces(75) + "\xBA"));
    // The cursor was at row 10, so ^C went there and the exit handler's line to row 11; the move
    // up leaves them on rows 9 and 10.
    EXPECT_EQ(t.Row(10), Glyphs("\xBA Probe ended" + Spaces(66) + "\xBA"));
    ExpectGivenBack(t);
  }
}

TEST(TerminalEndToEnd, TerminalGivenBackOnEveryWayOut) {
  struct Way {
    const char* Name;
    std::string Keys;
    int Signal;
    int Code;  // exit code, or the signal that ended the program
  };
  // 11h and 17h are the probe's own keys for ending with code 0 and code 1.
  const Way ways[] = {
      {"exit code 0", "\x11", 0, 0},    {"exit code 1", "\x17", 0, 1},      {"break key", "\x03", 0, 255},
      {"SIGTERM", "", SIGTERM, SIGTERM}, {"SIGQUIT", "", SIGQUIT, SIGQUIT},
  };
  for (const Way& w : ways) {
    PtyTerminal t(Probe());
    ASSERT_TRUE(t.WaitFor([&] { return ShowsProbeScreen(t); })) << w.Name;
    // ExpectGivenBack wants a visible cursor, which proves something only if it was hidden before
    // the end.
    t.Type("\x14");  // hide the cursor
    ASSERT_TRUE(t.WaitFor([&] { return !t.CursorVisible; })) << w.Name;
    if (w.Signal) t.Signal(w.Signal); else t.Type(w.Keys);
    ASSERT_TRUE(t.WaitForEnd()) << w.Name;
    if (w.Signal) {
      ASSERT_TRUE(WIFSIGNALED(t.Status)) << w.Name;
      EXPECT_EQ(WTERMSIG(t.Status), w.Code) << w.Name;
      // The screen stays, one row up for the shell's new line.
      EXPECT_EQ(t.Row(1), ProbeRow(2)) << w.Name;
      EXPECT_EQ(t.Row(24), ProbeRow(25)) << w.Name;
    } else {
      ASSERT_TRUE(WIFEXITED(t.Status)) << w.Name;
      EXPECT_EQ(WEXITSTATUS(t.Status), w.Code) << w.Name;
    }
    EXPECT_EQ(t.Cursor().row, 24) << w.Name;  // below the screen
    EXPECT_EQ(t.Cursor().col, 0) << w.Name;
    ExpectGivenBack(t);
  }
}

// No row is compared here, since a sanitizer's report may be written over the screen.
TEST(TerminalEndToEnd, TerminalGivenBackAfterAFatalSignal) {
  for (int fatal : {SIGSEGV, SIGABRT}) {
    PtyTerminal t(Probe());
    ASSERT_TRUE(t.WaitFor([&] { return ShowsProbeScreen(t); }));
    t.Type("\x14");
    ASSERT_TRUE(t.WaitFor([&] { return !t.CursorVisible; }));
    t.Signal(fatal);
    ASSERT_TRUE(t.WaitForEnd()) << fatal;
    // Under the sanitizers their report ends the run with a code; else the signal does.
    EXPECT_TRUE(WIFSIGNALED(t.Status) ? WTERMSIG(t.Status) == fatal : WEXITSTATUS(t.Status) != 0) << fatal;
    ExpectGivenBack(t);
  }
}

TEST(TerminalEndToEnd, AFailureInsideSaysSoOnceTheTerminalIsBack) {
  PtyTerminal t(Probe());
  ASSERT_TRUE(t.WaitFor([&] { return ShowsProbeScreen(t); }));
  t.Type("\x05");
  ASSERT_TRUE(t.WaitForEnd());
  ASSERT_TRUE(WIFEXITED(t.Status));
  EXPECT_EQ(WEXITSTATUS(t.Status), 70);
  EXPECT_EQ(t.Row(24), "quimbrel: internal error: the probe failed");  // in the shell's line
  // The last row has moved up twice: from 25 to 24 for the shell's line, and to 23 when the
  // message written there ended its line.
  EXPECT_EQ(t.Row(23), ProbeRow(25));
  ExpectGivenBack(t);
}

TEST(TerminalEndToEnd, HangUpWhileTheTerminalIsThereGivesItBack) {
  PtyTerminal t(Probe());
  ASSERT_TRUE(t.WaitFor([&] { return ShowsProbeScreen(t); }));
  t.Type("\x14");  // hide the cursor
  ASSERT_TRUE(t.WaitFor([&] { return !t.CursorVisible; }));
  // Sent with kill while the pty stays open, so the program can still write its restoring
  // sequences and the emulator sees them.
  t.Signal(SIGHUP);
  ASSERT_TRUE(t.WaitForEnd());
  ASSERT_TRUE(WIFSIGNALED(t.Status));
  EXPECT_EQ(WTERMSIG(t.Status), SIGHUP);
  ExpectGivenBack(t);
}

TEST(TerminalEndToEnd, TwentyFourRowsShowAllButRow25) {
  PtyTerminal t(Probe({}, 80, 24));
  ASSERT_TRUE(t.WaitFor([&] { return ShowsProbeScreen(t, 24); }));
  // Row 25 must be left out, not written past the bottom, which would have scrolled row 1 away.
  EXPECT_EQ(t.ScrolledRows, 0);
}

TEST(TerminalEndToEnd, SmallWindowAsksToGrowAndHoldsKeysBack) {
  PtyTerminal t(Probe({}, 60, 20));
  // Centred: the message has 53 characters, so (60 - 53) / 2 leaves 3 blanks, and 79 columns below
  // leave 13.
  ASSERT_TRUE(t.WaitForRow(10, Spaces(3) + SizeMessage));
  EXPECT_FALSE(t.CursorVisible);
  t.Type("x");
  t.Resize(80, 25);
  ASSERT_TRUE(t.WaitFor([&] { return ShowsProbeScreen(t); })) << Dump(t);
  // the key typed while the window was small
  EXPECT_TRUE(WaitForKeysEndingIn(t, 1, "782d")) << KeysShown(t).Last;
  EXPECT_TRUE(t.CursorVisible);

  // One column short is enough to bring the message back, and the other rows must then be empty.
  t.Resize(79, 25);
  ASSERT_TRUE(t.WaitForRow(13, Spaces(13) + SizeMessage));
  for (int y = 1; y <= 25; ++y)
    if (y != 13) {
      EXPECT_EQ(t.Row(y), "") << y;
    }
  t.Type("\x03");  // the break key is not held back
  ASSERT_TRUE(t.WaitForEnd());
  ASSERT_TRUE(WIFEXITED(t.Status));
  EXPECT_EQ(WEXITSTATUS(t.Status), 255);
}

TEST(TerminalEndToEnd, ResizeAndContinueRepaintEverything) {
  PtyTerminal t(Probe());
  ASSERT_TRUE(t.WaitFor([&] { return ShowsProbeScreen(t); }));
  t.Resize(100, 30);
  ASSERT_TRUE(t.WaitFor([&] { return ShowsProbeScreen(t); }));
  for (int y = 26; y <= 30; ++y) EXPECT_EQ(t.Row(y), "") << y;

  // SIGCONT: whatever another program did to the terminal meanwhile, the screen comes back.
  t.Scribble("\x1b[H\x1b[2Jsomething else");
  // No wait is needed: Scribble writes straight into the emulator. The program does not learn of
  // it, so only SIGCONT can bring the screen back.
  ASSERT_EQ(t.Row(1), "something else");
  t.Signal(SIGCONT);
  ASSERT_TRUE(t.WaitFor([&] { return ShowsProbeScreen(t); }));
}

TEST(TerminalEndToEnd, CtrlZAndEveryStopSignalSuspendAndResumingRepaints) {
  struct Stop {
    const char* Name;
    std::string Key;
    int Signal;
  };
  const Stop stops[] = {
      {"Ctrl-Z", "\x1a", 0}, {"SIGTSTP", "", SIGTSTP}, {"SIGTTIN", "", SIGTTIN}, {"SIGTTOU", "", SIGTTOU}};
  for (const Stop& s : stops) {
    Launch l = Probe();
    // As a job the program has a process group that can be stopped, and Signal goes to the
    // program, not to the leader.
    l.AsJob = true;
    PtyTerminal t(l);
    ASSERT_TRUE(t.WaitFor([&] { return ShowsProbeScreen(t); })) << s.Name;
    t.Type("\x14");  // hide the cursor
    ASSERT_TRUE(t.WaitFor([&] { return !t.CursorVisible; })) << s.Name;
    if (s.Signal) t.Signal(s.Signal); else t.Type(s.Key);
    ASSERT_TRUE(t.WaitFor([&] { return t.Stopped(); })) << s.Name;
    // The program may have stopped with its last bytes still in the pty; this wait reads them. Its
    // result is dropped because the check of CursorVisible below reports a failure.
    t.WaitFor([&] { return t.CursorVisible; });
    EXPECT_TRUE(SameModes(t.Modes(), t.ModesBefore)) << s.Name;
    EXPECT_TRUE(t.CursorVisible) << s.Name;
    EXPECT_TRUE(t.PenIsPlain()) << s.Name;
    // Checked before Autowraps, which moves the cursor.
    EXPECT_EQ(t.Cursor().row, 24) << s.Name;  // below the screen, for the shell
    EXPECT_TRUE(t.Autowraps()) << s.Name;

    t.Scribble("\x1b[H\x1b[2Jthe shell was here");
    t.Signal(SIGCONT);
    ASSERT_TRUE(t.WaitFor([&] { return ShowsProbeScreen(t); })) << s.Name << "\n" << Dump(t);
    EXPECT_FALSE(SameModes(t.Modes(), t.ModesBefore)) << s.Name;  // raw again
    EXPECT_FALSE(t.CursorVisible) << s.Name;
    t.Type("a");
    // Two keys: the probe logs the Ctrl-T that hid the cursor as well as this one.
    ASSERT_TRUE(WaitForKeys(t, 2)) << s.Name;
    t.Type("\x03");
    ASSERT_TRUE(t.WaitForEnd()) << s.Name;
    ASSERT_TRUE(WIFEXITED(t.Status)) << s.Name;
    EXPECT_EQ(WEXITSTATUS(t.Status), 255) << s.Name;
    ExpectGivenBack(t);
  }
}

// The terminal stops reading and its pty fills up; then the program has a full frame
// to write (a resize draws everything anew).
void StallTheTerminal(PtyTerminal& t) {
  t.Paused = true;
  // The buffer has to be full before the resize, so that the new frame finds no room. Resize's own
  // Pump reads nothing while Paused is set.
  t.FillUp();
  t.Resize(100, 30);
  // The condition stays false, so this is a plain 200 ms delay in which the program can run into
  // the blocked write.
  t.WaitFor([] { return false; }, std::chrono::milliseconds(200));
}

TEST(TerminalEndToEnd, ATerminalThatStopsReadingCannotHoldTheProgram) {
  struct Ending {
    const char* Name;
    std::string Key;
    int Signal;
  };
  const Ending endings[] = {{"SIGTERM", "", SIGTERM}, {"break key", "\x03", 0}};
  for (const Ending& e : endings) {
    PtyTerminal t(Probe());
    ASSERT_TRUE(t.WaitFor([&] { return ShowsProbeScreen(t); })) << e.Name;
    StallTheTerminal(t);
    auto start = std::chrono::steady_clock::now();
    if (e.Signal) t.Signal(e.Signal); else t.Type(e.Key);
    ASSERT_TRUE(t.WaitForEnd()) << e.Name;
    // WaitForEnd alone would put up with ten seconds; the time is measured so that a program held
    // by the full pty fails.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << e.Name;
    if (e.Signal) {
      ASSERT_TRUE(WIFSIGNALED(t.Status)) << e.Name;
      EXPECT_EQ(WTERMSIG(t.Status), e.Signal) << e.Name;
    } else {
      ASSERT_TRUE(WIFEXITED(t.Status)) << e.Name;
      EXPECT_EQ(WEXITSTATUS(t.Status), 255) << e.Name;
    }
    // Only the modes can be checked: with the terminal still paused, what the program wrote about
    // cursor and pen has not reached the emulator.
    EXPECT_TRUE(SameModes(t.Modes(), t.ModesBefore)) << e.Name;
  }
}

TEST(TerminalEndToEnd, TimerTicksReachTheScreenWithoutKeys) {
  Launch l = Probe();
  l.Args = {"ticks"};
  PtyTerminal t(l);
  ASSERT_TRUE(t.WaitFor([&] {
    std::string row = t.Row(25);
    // The prefix is tested first, so stoi does not meet a row without a number. Ticks go on
    // coming, hence at least 10 and not exactly 10.
    return row.rfind("ticks ", 0) == 0 && std::stoi(row.substr(6)) >= 10;
  }));
}

}  // namespace

namespace {

Launch InLocale(const std::string& lang, const std::string& term = "xterm-256color") {
  Launch l = Probe();
  // Replaces the whole environment, so that the UTF-8 LANG of Launch is gone.
  l.Env = {"TERM=" + term, "LANG=" + lang};
  return l;
}

bool AllAscii(const std::string& bytes) {
  // As plain char, bytes from 80h up can be negative and would pass the test.
  for (unsigned char b : bytes)
    if (b >= 0x80) return false;
  return true;
}

// The probe's code page 437 character Code as the terminal shows it.
std::string GlyphOfCode(const PtyTerminal& t, int code) {
  // Code C4h is 196: row 3 + 3 = 6, and character 2 + 4 = 6 counted from 0.
  std::string row = t.Row(3 + code / 64);
  std::u32string wide;
  // The row is UTF-8, so a column is not a byte offset; it is decoded to one element per character
  // first. Where nothing decodes, i still moves on by one byte and the loop ends.
  for (std::size_t i = 0; i < row.size();) {
    char32_t u;
    int n = DecodeUtf8(std::string_view(row).substr(i), u);
    wide += u;
    i += n > 0 ? n : 1;
  }
  std::string glyph;
  AppendUtf8(glyph, wide.at(2 + code % 64));
  return glyph;
}

}  // namespace

TEST(TerminalEndToEnd, OutsideUtf8FramesAreLinesOrStandInsAndEveryByteIsAscii) {
  struct Case {
    const char* Term;
    std::string Top, Side;
    std::vector<std::pair<int, std::string>> Glyphs;  // code page 437 code, as shown
  };
  const Case cases[] = {
      {"xterm-256color", "┌" + Repeat("─", 78) + "┐", "│",
       {{0x01, "o"}, {0x04, "◆"}, {0x82, "e"}, {0xB0, "▒"}, {0xC4, "─"}, {0xDB, "#"}, {0xE3, "π"}, {0xF8, "°"}}},
      {"ansi", "+" + std::string(78, '=') + "+", "|",
       {{0x01, "o"}, {0x04, "*"}, {0x82, "e"}, {0xB0, ":"}, {0xC4, "-"}, {0xDB, "#"}, {0xE3, "p"}, {0xF8, "o"}}},
  };
  for (const Case& c : cases) {
    PtyTerminal t(InLocale("C", c.Term));
    ASSERT_TRUE(t.WaitFor([&] { return t.Row(1) == c.Top && t.Row(24) == "row 24"; })) << c.Term << "\n" << Dump(t);
    EXPECT_EQ(t.Row(2), c.Side + Spaces(78) + c.Side) << c.Term;
    for (const auto& [code, glyph] : c.Glyphs) EXPECT_EQ(GlyphOfCode(t, code), glyph) << c.Term << " code " << code;
    // The literal is split because "\xe9a" would read the a as one more hex digit.
    t.Type("\xe9" "a");  // é in Latin-1: no character in this locale
    // This border is not the one KeysShown trims: the log starts the row's rest.
    EXPECT_TRUE(t.WaitFor([&] {
      const KeyLog log = KeysShown(t);
      // A count of 1 shows that the byte E9h gave no key and the a after it was not swallowed.
      return log.Count == 1 && log.Last.rfind("611e", 0) == 0;
    })) << c.Term << " " << KeysShown(t).Last;
    t.Type("\x11");
    ASSERT_TRUE(t.WaitForEnd()) << c.Term;
    // Checked after the end, so the sequences that restore the terminal are covered too.
    EXPECT_TRUE(AllAscii(t.Output)) << c.Term;
    ExpectGivenBack(t);
  }
}
