#include "platform/terminal/terminal.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/dos.h"
#include "platform/terminal/give_back.h"

using namespace give_back;

TerminalBackend::TerminalBackend(ColourMode mode, TerminalCharset charset, int in, int out)
    : In(in), Out(out), Charset(std::move(charset)), Screen(mode, Charset) {}

TerminalBackend::~TerminalBackend() {
  Stop();
  if (OutFd >= 0 && OutFd != Out) close(OutFd);
}

void TerminalBackend::Take() {
  if (!KeepModes(In)) throw std::runtime_error(std::string("cannot read the terminal's modes: ") + std::strerror(errno));
  const cc_t erase = ModesFound().c_cc[VERASE];
  Decoder = KeyDecoder(static_cast<std::uint8_t>(erase == _POSIX_VDISABLE ? 0 : erase), Charset);
  if (!OpenWakePipe()) throw std::runtime_error("cannot create the event thread's pipe");
  // A job started in the background waits until it has the terminal, as the shell expects.
  if (!InForeground(In)) raise(SIGTTOU);
  OutFd = OpenOutput(Out);
  InstallHandlers();
  KeepLeaveText(Screen.Leave());
  EnterRaw();
  ReadSize();
}

void TerminalBackend::EnterRaw() {
  termios raw = ModesFound();
  raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  raw.c_oflag &= ~OPOST;
  raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  MarkTaken();
  tcsetattr(In, TCSANOW, &raw);
}

// After a stop, or whatever else had the terminal meanwhile: take it again, draw it all.
void TerminalBackend::TakeBack() {
  EnterRaw();
  Screen.Invalidate();
  ReadSize();
  Repaint = true;
}

// What is left of the frame being written, then Last, waiting at most LimitMs for the
// terminal to take it; then the modes come back, whether it took it or not.
void TerminalBackend::GiveBack(const std::string& last, int limitMs) {
  if (!Release()) return;
  Outbox += last;
  if (!OutputGone) WriteWithin(OutFd, Outbox.data(), Outbox.size(), limitMs);
  Outbox.clear();
  RestoreModes();
}

int TerminalBackend::Run(Machine& m, void (*entry)()) {
  M = &m;
  try {
    Take();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quimbrel: %s\n", e.what());
    return NoTerminalExitCode;
  }
  Events = std::thread([this] { EventLoop(); });
  int code;
  try {
    code = RunProgram(m, entry);
  } catch (const std::bad_alloc&) {
    // Past the program's own end (its exit chain, the last frame): the same end, told by
    // the caller as the program's.
    Abandon();
    NoteHostMemoryRefused(true);
    return HeapExhaustedExitCode;
  } catch (const std::exception& e) {
    return Failed(e.what());
  } catch (...) {
    return Failed(nullptr);
  }
  Stop();
  std::string last;
  for (const Frame& shown : Snapshots) last += Screen.Render(shown);
  if (HaveFinal) last += Screen.Render(Final);
  last += Screen.Leave();  // below what the final frame shows
  GiveBack(last, DrainLimitMs);
  return code;
}

// The program failed inside: the terminal first, then the reason.
int TerminalBackend::Failed(const char* what) {
  Abandon();
  if (what) {
    std::fprintf(stderr, "quimbrel: internal error: %s\n", what);
  } else {
    std::fputs("quimbrel: internal error\n", stderr);
  }
  return InternalErrorExitCode;
}

void TerminalBackend::Abandon() {
  Stop();
  GiveBack(Screen.Leave(), DrainLimitMs);
}

void TerminalBackend::Stop() {
  if (!Events.joinable()) return;
  Wake(StopWanted);
  Events.join();
}

void TerminalBackend::AwaitKey(Machine& m) {
  Wake(FrameWanted);
  m.WaitForEvent([&m] { return !m.Keyboard.empty() || m.BreakPending; });
}

// The screen as it is now reaches the terminal, however soon the program draws over it:
// a load that takes less than a frame still shows the welcome and the loading line.
void TerminalBackend::Busy(Machine& m) {
  if (Snapshots.size() == SnapshotsKept) Snapshots.erase(Snapshots.begin());
  Snapshots.push_back(Frame::Of(m));
  Wake(FrameWanted);
}

void TerminalBackend::ProgramEnded(Machine& m) {
  Final = Frame::Of(m);
  HaveFinal = true;
}
