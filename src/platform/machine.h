// The emulated PC: every piece of state the program's services work on, in one
// object. The program never sees it: it calls the console, BIOS and DOS services
// (console.h, bios.h, dos.h, video.h), which act on the current machine. Back ends
// (terminal, headless) and tests reach the state directly, under the machine lock.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class Machine;

// One key press as the BIOS keyboard reports it.
struct Key {
  std::uint8_t Char = 0;  // character code; 0 for a key without a character
  std::uint8_t Scan = 0;  // scan code, PC scan code set 1
  // A character typed that code page 437 lacks: Char is its StandInChar, and this the
  // character, for the services that give the host's own text (ReadHostLine).
  char32_t Typed = 0;
  friend bool operator==(const Key&, const Key&) = default;
};

struct DosDate {
  int Year = 1996, Month = 3, Day = 5, DayOfWeek = 2;
};
struct DosTime {
  int Hour = 12, Minute = 34, Second = 56, Hundredths = 0;
};
struct DosDateTime {
  DosDate Date;
  DosTime Time;
};

// Interrupt handlers and exit procedures: plain routines, as on the PC.
using InterruptHandler = void (*)();
using ExitProcedure = void (*)();

// The text window of the console, screen columns and rows counted from 0, inclusive.
struct TextWindowRect {
  std::uint8_t Left = 0, Top = 0, Right = 79, Bottom = 24;
  friend bool operator==(const TextWindowRect&, const TextWindowRect&) = default;
};

// Where keys come from and where the screen goes.
class Backend {
 public:
  virtual ~Backend() = default;
  // The program needs a key and the keyboard buffer is empty. Called on the program
  // flow with the machine lock held; returns once a key is buffered or a break is
  // pending (or throws to end the run). May release the lock meanwhile through
  // Machine::WaitForEvent.
  virtual void AwaitKey(Machine& m) = 0;
  // The program goes to work that may take a while without waiting for a key (a file
  // opens): what it has drawn is worth showing now. Called with the lock held.
  virtual void Busy(Machine&) {}
  // The program reads on in a file: a back end that shares its flow with the program (a
  // browser tab) may take keys and run due ticks here. Called with the lock held.
  virtual void Working(Machine&) {}
  // The program has ended: show the final screen. Called with the lock held.
  virtual void ProgramEnded(Machine&) {}
};

// Every allocation of the program. Counts the bytes in use, can be limited, and
// gives back whatever is left when the machine goes (the program's end).
// Blocks of up to SmallBlockMax bytes are slots of exactly their size in chunks that hold
// blocks of one size only, so that a record costs its size and no more; a bit a slot says
// which are in use. Larger blocks come from the host's allocator.
class Heap {
 public:
  static constexpr std::size_t SmallBlockMax = 1024;

  Heap();
  Heap(const Heap&) = delete;
  Heap& operator=(const Heap&) = delete;
  ~Heap();

  // A new block of exactly Size bytes, or nullptr when the limit would be passed.
  void* Allocate(std::size_t size);
  // Gives back a block with the size it was allocated with; a wrong size or a
  // foreign pointer (or a block given back already) is a fault of the program and
  // throws std::logic_error.
  void Release(void* block, std::size_t size);
  // Gives the memory of chunks that hold no block back to the host, keeping them for
  // later blocks: after a consultation is reset, what it held need not stay resident.
  void GiveBackEmptyChunks();

  std::size_t BytesInUse() const { return InUse; }
  std::size_t PeakBytes() const { return Peak; }
  std::size_t BlocksInUse() const { return Blocks; }
  std::size_t Limit = 0;  // 0: no limit

 private:
  struct Parts;
  Parts* P;
  std::size_t InUse = 0, Peak = 0, Blocks = 0;
};

// The limit a program's heap gets on this host: past it the heap is exhausted (exit code
// 203) rather than the host's memory taken without end. Half of the physical memory,
// never less than 256 MiB, so that any knowledge base that fits in memory loads.
std::size_t HostHeapLimit();

class Machine {
 public:
  static constexpr int Columns = 80, Rows = 25;
  static constexpr std::size_t VideoBytes = Columns * Rows * 2;

  explicit Machine(Backend& backend);
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;
  ~Machine();

  Backend& Back;

  // Video: 4000 bytes, character then attribute for each cell, row after row.
  std::uint8_t Video[VideoBytes];
  std::uint8_t VideoMode = 3;

  // BIOS cursor: position (from 0) and shape (bit 5 of the start line hides it).
  std::uint8_t CursorColumn = 0, CursorRow = 0;
  std::uint8_t CursorStart = 6, CursorEnd = 7;

  // Keyboard buffer and the break key (Ctrl-Break), noticed at the next output or key read.
  std::deque<Key> Keyboard;
  bool BreakPending = false;

  // Interrupt vector 1Ch, and the BIOS's count of timer ticks, which each tick advances.
  InterruptHandler TickVector;
  std::uint32_t TimerTicks = 0;

  // Console.
  TextWindowRect Window;
  std::uint8_t CurrentAttr = 0x07;
  int PendingScan = -1;  // the scan code that the next character read gives

  // DOS.
  std::uint8_t DosMajor = 6, DosMinor = 22;
  std::function<DosDateTime()> Clock;         // the host's local time unless replaced
  std::vector<std::string> Arguments;         // command-line parameters, host text (UTF-8)
  std::map<std::string, std::string> Environment;
  std::string WorkingDirectory;               // relative file names resolve here; empty: the process's
  ExitProcedure ExitHandler = nullptr;        // the installed exit procedure
  Heap ProgramHeap;

  // Set while the tick handler runs and while the exit chain runs: no break then.
  bool InTick = false;
  bool Ending = false;

  // Fills the screen with blanks in Attr and homes the cursor (the screen found at start).
  void FillScreen(std::uint8_t attr);

  // The machine lock. Every service takes it; it is reentrant on one thread.
  void Lock();
  void Unlock();
  // Releases the lock completely, waits until Notify() or the predicate holds, and takes
  // the lock back as it was. Only on the thread that holds the lock.
  void WaitForEvent(const std::function<bool()>& ready);
  void Notify();

  // Runs the handler installed in vector 1Ch, under the lock: one timer tick.
  void Tick();

  // Makes this the machine that the services act on.
  void MakeCurrent();

 private:
  std::mutex Mutex;
  std::condition_variable Event;
  std::atomic<std::thread::id> Owner;
  int Depth = 0;
};

namespace machine_detail {
extern Machine* Current;
[[noreturn]] void NoMachine();
}  // namespace machine_detail

// The machine the services act on. Inline: every heap block asks for it.
inline Machine& TheMachine() {
  if (!machine_detail::Current) machine_detail::NoMachine();
  return *machine_detail::Current;
}

// Holds the machine lock for a scope.
class MachineLock {
 public:
  explicit MachineLock(Machine& m = TheMachine()) : M(m) { M.Lock(); }
  ~MachineLock() { M.Unlock(); }
  MachineLock(const MachineLock&) = delete;
  MachineLock& operator=(const MachineLock&) = delete;

 private:
  Machine& M;
};

// The handler found in vector 1Ch on a fresh machine: the BIOS's own, which does nothing.
void BiosTickHandler();

// Thrown by Halt; carries the exit code to RunProgram, the only place that catches it.
struct ProgramEnd {
  int Code;
};

// Runs the program on the current machine, on a flow of its own with a large stack
// (ProgramStackBytes; the solver keeps its goals in memory of their own, so reasoning of
// any depth takes little of it, and only the pages in use are resident; a browser tab has
// no second flow, and the program runs on the page's own thread). Halt unwinds
// to here; then the exit chain runs while the console still works, and the exit code is
// returned. An exception other than ProgramEnd skips the exit chain and is rethrown here.
int RunProgram(Machine& m, void (*entry)());

// Runs Action on a flow with the program's stack size and waits for it (for tests of
// deep recursion outside a whole run). Exceptions are rethrown here.
void RunOnProgramStack(const std::function<void()>& action);

inline constexpr std::size_t ProgramStackBytes = std::size_t{1} << 30;

// Exit code of a failed read of an open file.
inline constexpr int ReadFaultExitCode = 100;
