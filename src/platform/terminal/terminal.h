// The terminal back end: the emulated PC's screen and keyboard in the Unix terminal on
// standard input and output.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "platform/machine.h"
#include "platform/terminal/charset.h"
#include "platform/terminal/keydecoder.h"
#include "platform/terminal/renderer.h"

inline constexpr int NoTerminalExitCode = 2;
inline constexpr int InternalErrorExitCode = 70;

// Why the program cannot run on these file descriptors with this TERM; nullptr when it can.
const char* TerminalProblem(int in, int out, const char* term);

// A whole program on the terminal of standard input and output: the command line's
// arguments and the process's environment go to the machine, whose heap is limited to
// HeapLimit bytes. Gives the exit code; without a usable terminal, one line on standard
// error and NoTerminalExitCode.
int RunOnTerminal(int argc, char** argv, std::size_t heapLimit, void (*entry)());

// Plays the PC's hardware while the program runs: one event thread (event_loop.cpp) polls
// the terminal, the 18.2 Hz timer and the signals, feeds the keyboard, runs the timer tick
// and presents frames. It touches the machine only under the machine lock. Output never
// blocks it: a frame the terminal cannot take yet gives way to the next one. Signal
// handlers give the terminal back through give_back.h.
class TerminalBackend : public Backend {
 public:
  explicit TerminalBackend(ColourMode mode, TerminalCharset charset = {}, int in = 0, int out = 1);
  ~TerminalBackend() override;

  // Takes over the terminal, runs Entry on M and gives the terminal back, on every way out.
  // Gives the program's exit code (InternalErrorExitCode when it failed inside).
  int Run(Machine& m, void (*entry)());

  void AwaitKey(Machine& m) override;
  void Busy(Machine& m) override;
  void ProgramEnded(Machine& m) override;

 private:
  static constexpr std::size_t SnapshotsKept = 2;
  void Take();
  void EnterRaw();
  void TakeBack();
  void GiveBack(const std::string& last, int limitMs);
  int Failed(const char* what);
  void Abandon();  // the event thread stopped and the terminal given back, the screen left as it is
  void EventLoop();
  void Command(std::uint8_t command);
  void RunPendingCommands();
  void Deliver(const std::vector<KeyEvent>& events);
  void Present();
  void Flush();
  void ReadSize();
  void Suspend(int signal);
  [[noreturn]] void Die(int signal);
  void Stop();

  int In, Out;
  int OutFd = -1;  // Out, opened anew without blocking where the system allows it
  Machine* M = nullptr;
  TerminalCharset Charset;
  Renderer Screen;
  KeyDecoder Decoder;
  std::thread Events;
  std::deque<Key> Held;  // keys typed while the window is too small
  std::string Outbox;    // what the terminal has not taken yet of the frame being written
  bool Repaint = true, Stopping = false, InputGone = false, OutputGone = false;
  bool HaveFinal = false;
  Frame Final;
  // The screens when the program went to work (Busy), oldest first, under the machine lock.
  std::vector<Frame> Snapshots;
};
