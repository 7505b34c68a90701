// The headless back end: keys come from a script, the date, time, DOS version, heap
// limit, command line, environment and working directory are the test's to choose, and
// the screen can be read back as text and attributes, cell by cell.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/machine.h"

// A copy of the screen. Columns and rows count from 1, as the console's positions do.
struct Screen {
  std::uint8_t Cells[Machine::VideoBytes] = {};
  int CursorColumn = 1, CursorRow = 1;
  bool CursorVisible = true;

  static Screen Of(const Machine& m);
  std::uint8_t Char(int x, int y) const { return Cells[((y - 1) * 80 + (x - 1)) * 2]; }
  std::uint8_t Attr(int x, int y) const { return Cells[((y - 1) * 80 + (x - 1)) * 2 + 1]; }
  // Row Y as UTF-8 (code page 437 decoded), all 80 columns.
  std::string Row(int y) const;
  // Columns X1 to X2 of row Y as UTF-8.
  std::string Text(int x1, int x2, int y) const;
  // Every row, joined with "\n".
  std::string All() const;
};

// One step of a key script: a key press, timer ticks, the break key, a snapshot of the
// screen, or any action on the machine.
struct Step {
  enum Kind { Press, Ticks, Break, Snap, Action } What = Press;
  Key K;
  int Count = 0;
  std::function<void(Machine&)> Do;
};
using Script = std::vector<Step>;
Script operator+(Script a, const Script& b);

namespace keys {
Step Press(std::uint8_t ch, std::uint8_t scan);
Step Char(char c);  // a character key, with its US-layout scan code
Step Enter();
Step Esc();
Step Backspace();
Step Tab();
Step Up();
Step Down();
Step Left();
Step Right();
Step Home();
Step End();
Step PgUp();
Step PgDn();
Step Ins();
Step Del();
Step F(int n);  // F1 to F10
Step AltLetter(char c);
Script Type(const std::string& text);  // code page 437 characters, one key each
Step Ticks(int n);
Step Break();
Step Snap();
Step Do(std::function<void(Machine&)> action);
}  // namespace keys


struct HeadlessSetup {
  std::vector<std::string> Args;
  std::vector<std::pair<std::string, std::string>> Env;
  std::string WorkingDirectory;
  std::uint8_t DosMajor = 6, DosMinor = 22;
  std::uint8_t VideoMode = 3;
  DosDateTime Now;
  std::size_t HeapLimit = 0;
  std::uint8_t ScreenAttr = 0x07;  // the screen the program finds: blanks in this attribute
  int CursorColumn = 1, CursorRow = 1;
  InterruptHandler TickHandler = BiosTickHandler;
  bool BreakPending = false;  // the break key was pressed before the program started
};

class HeadlessBackend : public Backend {
 public:
  std::deque<Step> Pending;
  std::vector<Screen> Snapshots;
  void AwaitKey(Machine& m) override;
  // Runs the steps before the next key press (ticks, snapshots, actions).
  void RunSteps(Machine& m, bool untilKey);
};

// A machine on the headless back end, current while it lives: for tests of single
// operations on the test's own flow.
class HeadlessPC {
 public:
  explicit HeadlessPC(const HeadlessSetup& setup = {});
  HeadlessPC(const HeadlessPC&) = delete;
  HeadlessPC& operator=(const HeadlessPC&) = delete;

  void Feed(const Script& script);
  Screen Shot() const { return Screen::Of(M); }
  std::size_t HeapInUse() const { return M.ProgramHeap.BytesInUse(); }

  HeadlessBackend Back;
  Machine M;
  DosDateTime Now;  // what DOS reports; a test may change it
};

// Thrown when the program wants a key the script does not have.
struct ScriptExhausted : std::exception {
  const char* what() const noexcept override { return "the program read a key past the end of the script"; }
};

struct RunResult {
  int ExitCode = -1;
  Screen Final;
  std::vector<Screen> Snapshots;  // one per keys::Snap()
  std::string Failure;            // not empty when the run did not end by itself
  std::size_t HeapInUse = 0;      // bytes still allocated when the program ended
  InterruptHandler TickVector = nullptr;  // vector 1Ch at the end
};

// A whole program run: arguments and keys in, screens and the exit code out.
RunResult RunHeadless(const HeadlessSetup& setup, const Script& script, void (*entry)());

// Runs Action and gives the exit code it ended the program with; -1 if it returned.
int ExitCodeOf(const std::function<void()>& action);
