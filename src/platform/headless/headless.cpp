/*
 * Plays a key script to a program on an emulated machine and captures the screen for tests. The
 * functions in keys build steps, Feed queues them in Pending, and RunSteps plays them when the
 * program asks for a key through AwaitKey. RunHeadless joins these into one whole run, while a
 * HeadlessPC alone gives a test a current machine to act on directly.
 */
#include "platform/headless/headless.h"

#include <cstring>

#include "platform/cp437.h"
#include "platform/scancodes.h"

Screen Screen::Of(const Machine& m) {
  Screen s;
  std::memcpy(s.Cells, m.Video, sizeof s.Cells);
  s.CursorColumn = m.CursorColumn + 1;
  s.CursorRow = m.CursorRow + 1;
  s.CursorVisible = (m.CursorStart & 0x20) == 0;
  return s;
}

// The code page bytes are gathered first and converted together, so the result can be longer in
// bytes than in columns. With x1 past x2 it is empty.
std::string Screen::Text(int x1, int x2, int y) const {
  std::string chars;
  for (int x = x1; x <= x2; ++x) chars += static_cast<char>(Char(x, y));
  return Cp437ToUtf8(chars);
}

std::string Screen::Row(int y) const { return Text(1, 80, y); }

std::string Screen::All() const {
  std::string all;
  for (int y = 1; y <= 25; ++y) all += Row(y) + (y < 25 ? "\n" : "");
  return all;
}

Script operator+(Script a, const Script& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

namespace keys {
Step Press(std::uint8_t ch, std::uint8_t scan) {
  Step s;
  s.K = {ch, scan};
  return s;
}
Step Char(char c) {
  return Press(static_cast<std::uint8_t>(c), KeyScanCode(static_cast<std::uint8_t>(c)));
}
Step Enter() { return Press(0x0D, 0x1C); }
Step Esc() { return Press(0x1B, 0x01); }
Step Backspace() { return Press(0x08, 0x0E); }
Step Tab() { return Press(0x09, 0x0F); }
Step Up() { return Press(0, 0x48); }
Step Down() { return Press(0, 0x50); }
Step Left() { return Press(0, 0x4B); }
Step Right() { return Press(0, 0x4D); }
Step Home() { return Press(0, 0x47); }
Step End() { return Press(0, 0x4F); }
Step PgUp() { return Press(0, 0x49); }
Step PgDn() { return Press(0, 0x51); }
Step Ins() { return Press(0, 0x52); }
Step Del() { return Press(0, 0x53); }
// F1 gives 0x3B and F10 gives 0x44; the codes run on without a gap only in this range.
Step F(int n) { return Press(0, static_cast<std::uint8_t>(0x3A + n)); }
// Setting bit 0x20 turns 'A' (0x41) into 'a' (0x61), so either case gives the same scan code.
Step AltLetter(char c) { return Press(0, KeyScanCode(static_cast<std::uint8_t>(c | 0x20))); }
Script Type(const std::string& text) {
  Script s;
  for (char c : text) s.push_back(Char(c));
  return s;
}
Step Ticks(int n) {
  Step s;
  s.What = Step::Ticks;
  s.Count = n;
  return s;
}
Step Break() {
  Step s;
  s.What = Step::Break;
  return s;
}
Step Snap() {
  Step s;
  s.What = Step::Snap;
  return s;
}
Step Do(std::function<void(Machine&)> action) {
  Step s;
  s.What = Step::Action;
  s.Do = std::move(action);
  return s;
}
}  // namespace keys

void HeadlessBackend::RunSteps(Machine& m, bool untilKey) {
  while (!Pending.empty()) {
    // A copy, because the step leaves the queue before its action runs.
    Step step = Pending.front();
    // Checked before the pop, so the key press stays queued for the next AwaitKey.
    if (step.What == Step::Press && untilKey) return;
    Pending.pop_front();
    switch (step.What) {
      case Step::Press:
        m.Keyboard.push_back(step.K);
        return;
      case Step::Ticks:
        for (int i = 0; i < step.Count; ++i) m.Tick();
        break;
      case Step::Break:
        m.BreakPending = true;
        return;
      case Step::Snap:
        Snapshots.push_back(Screen::Of(m));
        break;
      case Step::Action:
        step.Do(m);
        break;
    }
  }
}

void HeadlessBackend::AwaitKey(Machine& m) {
  RunSteps(m, false);
  // RunSteps has drained the script here without a key or a break; returning would leave the
  // program waiting for input that cannot come.
  if (m.Keyboard.empty() && !m.BreakPending) throw ScriptExhausted();
}

HeadlessPC::HeadlessPC(const HeadlessSetup& setup) : M(Back), Now(setup.Now) {
  M.Arguments = setup.Args;
  for (const auto& [name, value] : setup.Env) M.Environment[name] = value;
  M.WorkingDirectory = setup.WorkingDirectory;
  M.DosMajor = setup.DosMajor;
  M.DosMinor = setup.DosMinor;
  M.VideoMode = setup.VideoMode;
  M.ProgramHeap.Limit = setup.HeapLimit;
  M.FillScreen(setup.ScreenAttr);
  // Set after FillScreen, which homes the cursor; column 1 of the setup is column 0 of the
  // machine.
  M.CursorColumn = static_cast<std::uint8_t>(setup.CursorColumn - 1);
  M.CursorRow = static_cast<std::uint8_t>(setup.CursorRow - 1);
  M.CurrentAttr = setup.ScreenAttr;
  M.TickVector = setup.TickHandler;
  M.BreakPending = setup.BreakPending;
  // Reads Now at each call, so a later change to it shows at once. The captured pointer ties the
  // clock to this object's address.
  M.Clock = [this] { return Now; };
  M.MakeCurrent();
}

void HeadlessPC::Feed(const Script& script) {
  Back.Pending.insert(Back.Pending.end(), script.begin(), script.end());
}

RunResult RunHeadless(const HeadlessSetup& setup, const Script& script, void (*entry)()) {
  HeadlessPC pc(setup);
  pc.Feed(script);
  RunResult result;
  try {
    result.ExitCode = RunProgram(pc.M, entry);
  } catch (const std::exception& e) {
    // A script that runs out arrives here as ScriptExhausted; ExitCode keeps its -1, and the
    // screen and snapshots so far are still collected below.
    result.Failure = e.what();
  }
  result.Final = pc.Shot();
  result.Snapshots = pc.Back.Snapshots;
  // Taken while pc lives, since its heap frees the leftover blocks when it goes.
  result.HeapInUse = pc.HeapInUse();
  result.TickVector = pc.M.TickVector;
  return result;
}

// Only ProgramEnd is caught; other exceptions pass on to the caller.
int ExitCodeOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const ProgramEnd& end) {
    return end.Code;
  }
  return -1;
}
