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

Text ParamStr(int index) { return Text(ParamString(index)); }

Text GetEnv(const char* name) { return Text(GetEnvString(name)); }

std::string ParamString(int index) {
  MachineLock lock;
  const auto& args = TheMachine().Arguments;
  if (index < 1 || index > static_cast<int>(args.size())) return {};
  return HostToCp437(args[index - 1]);
}

std::string GetEnvString(const char* name) {
  MachineLock lock;
  const auto& env = TheMachine().Environment;
  auto it = env.find(name);
  return it == env.end() ? std::string() : HostToCp437(it->second);
}

// The heap is the program flow's alone: no back end touches it while the program runs
// (the tick handler, the one piece of the program that runs on another flow, allocates
// nothing), so these services do without the machine lock. A knowledge base of a million
// rules takes some fifteen million blocks, and the lock would cost more than the heap.
void* HeapAlloc(std::size_t size) {
  void* block = TheMachine().ProgramHeap.Allocate(size);
  if (!block) Halt(HeapExhaustedExitCode);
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
