// Giving the terminal back from anywhere: a signal handler, a fault on the program's own
// flow, std::terminate. What a handler needs (the modes as found, the bytes that leave the
// screen, the event thread's wake pipe) is kept ready here, and the handlers call only
// async-signal-safe functions.
#pragma once

#include <signal.h>
#include <termios.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace give_back {

// The terminal's modes before the program took it, read from In; false with errno set when
// they cannot be read.
bool KeepModes(int in);
const termios& ModesFound();

// Out opened anew for writing without blocking, so that the file description the shell
// shares keeps its flags; where it cannot be opened anew, Out itself is made non-blocking
// until RestoreModes.
int OpenOutput(int out);

// The modes and the output's flags as found. Async-signal-safe.
void RestoreModes();

// Whether the terminal is the program's now; Release makes it not, and says whether it was.
void MarkTaken();
bool Taken();
bool Release();

// The bytes that leave the screen as the user should find it, for a handler to write.
void KeepLeaveText(const std::string& text);

// Writes to the non-blocking output, waiting at most LimitMs in all for a terminal that
// does not take it. Gives the bytes written, or -1 once the terminal refuses output.
// Async-signal-safe.
long WriteWithin(int fd, const char* bytes, std::size_t size, int limitMs);
// How long a program that ends waits for a terminal that does not take its output.
inline constexpr int DrainLimitMs = 1000;

// The event thread's pipe: signal numbers and the commands below arrive on it.
inline constexpr std::uint8_t FrameWanted = 0xFE, StopWanted = 0xFF;
static_assert(NSIG <= FrameWanted);
bool OpenWakePipe();
int WakeReader();
void Wake(std::uint8_t command);  // a full pipe has something coming anyway

// The signals the event thread acts on: the break key, the window, stopping and
// continuing, and every other signal whose default action ends the process. Blocked,
// they reach the event thread's pipe only while it waits; what the parent made the
// process ignore stays ignored. The faults and std::terminate give the terminal back
// where they happen.
const std::vector<int>& AsyncSignals();
sigset_t AsyncSet();
void InstallHandlers();
bool Handled(int signal);
bool EndsTheProcess(int signal);

// Whether the process's group has the terminal In.
bool InForeground(int in);
// Stops the whole process by Signal, as its default action does. True once the process
// has been continued; false when the system would not stop it (an orphaned job).
bool StopBy(int signal);

}  // namespace give_back
