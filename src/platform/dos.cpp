#include "platform/dos.h"

#include <stdexcept>

#include "platform/cells.h"
#include "platform/cp437.h"

DosVersionInfo DosVersion() {
  MachineLock lock;
  return {TheMachine().DosMajor, TheMachine().DosMinor};
}

DosDate DosGetDate() {
  MachineLock lock;
  return TheMachine().Clock().Date;
}

DosTime DosGetTime() {
  MachineLock lock;
  return TheMachine().Clock().Time;
}

InterruptHandler GetIntVec(std::uint8_t vector) {
  if (vector != TimerTickVector) throw std::logic_error("only the timer-tick vector exists");
  MachineLock lock;
  return TheMachine().TickVector;
}

void SetIntVec(std::uint8_t vector, InterruptHandler handler) {
  if (vector != TimerTickVector) throw std::logic_error("only the timer-tick vector exists");
  MachineLock lock;
  TheMachine().TickVector = handler;
}

int ParamCount() {
  MachineLock lock;
  return static_cast<int>(TheMachine().Arguments.size());
}

Text ParamStr(int index) { return Text(HostToCp437(ParamString(index))); }

Text GetEnv(const char* name) { return Text(HostToCp437(GetEnvString(name))); }

std::string ParamString(int index) {
  MachineLock lock;
  const auto& args = TheMachine().Arguments;
  if (index < 1 || index > static_cast<int>(args.size())) return {};
  return args[index - 1];
}

std::string GetEnvString(const char* name) {
  MachineLock lock;
  const auto& env = TheMachine().Environment;
  auto it = env.find(name);
  return it == env.end() ? std::string() : it->second;
}

namespace {
bool HostRefused = false;
}  // namespace

bool HostMemoryRefused() { return HostRefused; }
void NoteHostMemoryRefused(bool refused) { HostRefused = refused; }

namespace {

[[noreturn, gnu::noinline]] void HeapExhausted(const Heap& heap, std::size_t size) {
  NoteHostMemoryRefused(heap.Limit == 0 || (size <= heap.Limit && heap.BytesInUse() <= heap.Limit - size));
  Halt(HeapExhaustedExitCode);
}

}  // namespace

// The heap is the program flow's alone: no back end touches it while the program runs
// (the tick handler, the one piece of the program that runs on another flow, allocates
// nothing), so these services do without the machine lock. A knowledge base of a million
// rules takes some fifteen million blocks, and the lock would cost more than the heap.
void* HeapAlloc(std::size_t size) {
  Heap& heap = TheMachine().ProgramHeap;
  void* block = heap.Allocate(size);
  if (!block) HeapExhausted(heap, size);
  return block;
}

void HeapRelease(void* block, std::size_t size) { TheMachine().ProgramHeap.Release(block, size); }

void Halt(int code) { throw ProgramEnd{code}; }

ExitProcedure SetExitHandler(ExitProcedure handler) {
  MachineLock lock;
  ExitProcedure previous = TheMachine().ExitHandler;
  TheMachine().ExitHandler = handler;
  return previous;
}

void DosFileRead() {
  MachineLock lock;
  TheMachine().Back.Working(TheMachine());
  CheckBreak(TheMachine());
}

void DosFileOpen() {
  MachineLock lock;
  TheMachine().Back.Busy(TheMachine());
}

void DosFileLinesBegin() { DosFileOpen(); }
