// A program run in a pseudo-terminal whose output is fed to libvterm: the screen a user's
// terminal would show, read back cell by cell, and keys typed as a terminal sends them.
#pragma once

#include <sys/types.h>
#include <termios.h>
#include <vterm.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct Launch {
  std::string Program = QUIMBREL_BINARY;
  std::vector<std::string> Args;
  std::vector<std::string> Env = {"TERM=xterm-256color", "LANG=C.UTF-8"};
  int Columns = 80, Rows = 25;
  // Run as a job of its own under a session leader that plays the shell, so that the
  // program can be stopped (a session leader's own group could not). The leader ends with
  // the program's exit code, or 128 + the signal that ended it.
  bool AsJob = false;
};

class PtyTerminal {
 public:
  static constexpr std::chrono::milliseconds Patience{10000};

  explicit PtyTerminal(const Launch& launch);
  ~PtyTerminal();
  PtyTerminal(const PtyTerminal&) = delete;
  PtyTerminal& operator=(const PtyTerminal&) = delete;

  // Feeds the program's output to the emulator until Ready holds; false after Limit.
  bool WaitFor(const std::function<bool()>& ready, std::chrono::milliseconds limit = Patience);
  bool WaitForRow(int row, const std::string& text) {
    return WaitFor([&] { return Row(row) == text; });
  }
  // Until the program has ended and all it wrote is read; false after the time limit.
  bool WaitForEnd();

  void Type(std::string_view bytes);
  void Resize(int columns, int rows);
  void Signal(int signal);

  // Row Y (from 1) as UTF-8, trailing blanks dropped.
  std::string Row(int y) const;
  VTermScreenCell Cell(int x, int y) const;  // from 1
  VTermPos Cursor() const;                   // from 0
  // The pen that the terminal is left with has no colours and no attributes.
  bool PenIsPlain() const;
  // Whether text reaching the last column wraps to the next row (tries it on the screen).
  bool Autowraps();

  // Writes to the terminal as another program would.
  void Scribble(const std::string& bytes);

  termios Modes() const;  // the terminal's modes now
  termios ModesBefore{};
  pid_t Child = -1;
  pid_t Program = -1;  // the program's own process (the child, or the job under it)
  bool Stopped() const;
  int Status = -1;  // from waitpid, once the program has ended
  bool CursorVisible = true, AltScreenUsed = false;
  int ScrolledRows = 0;
  std::size_t BytesRead = 0;
  std::string Output;  // every byte the program wrote that the terminal has read

  // While set, the terminal reads nothing, as a stalled link or a paused pane: what the
  // program writes waits in the pty until its buffer is full.
  bool Paused = false;
  // Writes to the pty as another program would, until it takes no more.
  void FillUp();

 private:
  void Pump(int milliseconds);

  int Master = -1, Slave = -1;
  VTerm* Vt = nullptr;
  VTermScreen* Vs = nullptr;
};

// A program run without a terminal: standard input from /dev/null, its output and error
// output read back.
struct PlainRun {
  int Status = -1;  // from waitpid
  std::string Out, Err;
};
PlainRun RunWithoutTerminal(const std::vector<std::string>& argv, const std::vector<std::string>& env);

// The screen as text, for failure messages.
std::string Dump(const PtyTerminal& t);
// How a cell looks: "7 on 4" (palette indexes), "170,170,170 on 0,0,170" (24-bit),
// "default on default", then " bold", " blink", " reverse".
std::string Look(const VTermScreenCell& c);
// How a PC attribute looks in the 16 ANSI colours.
std::string AnsiLook(std::uint8_t attr);

// What a shell expects of the terminal once the program has gone.
void ExpectGivenBack(PtyTerminal& t);

// The terminal modes that matter to a shell, equal.
bool SameModes(const termios& a, const termios& b);
// A code page 437 text as the terminal shows it.
std::string Glyphs(const std::string& cp437);
