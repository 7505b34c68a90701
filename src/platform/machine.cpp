#include "platform/machine.h"

#include "platform/cells.h"
#include "platform/dos.h"

#include <pthread.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <new>
#include <stdexcept>

namespace machine_detail {

Machine* Current = nullptr;

void NoMachine() { throw std::logic_error("no machine is current"); }

}  // namespace machine_detail

using machine_detail::Current;

namespace {

DosDateTime HostClock() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return {{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_wday},
          {tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ts.tv_nsec / 10000000)}};
}

}  // namespace

void BiosTickHandler() {}

// ---- Machine ---------------------------------------------------------------

Machine::Machine(Backend& backend) : Back(backend), TickVector(BiosTickHandler), Clock(HostClock) {
  FillScreen(0x07);
}

Machine::~Machine() {
  if (Current == this) Current = nullptr;
}

void Machine::FillScreen(std::uint8_t attr) {
  for (std::size_t i = 0; i < VideoBytes; i += 2) {
    Video[i] = ' ';
    Video[i + 1] = attr;
  }
  CursorColumn = CursorRow = 0;
}

// Owner needs no ordering of its own: only a thread itself ever stores its id there (and
// takes it out before the mutex goes), so a thread finds its id there exactly when it
// holds the lock, whatever it reads of other threads' stores. The mutex orders the rest.
void Machine::Lock() {
  auto self = std::this_thread::get_id();
  if (Owner.load(std::memory_order_relaxed) == self) {
    ++Depth;
    return;
  }
  Mutex.lock();
  Owner.store(self, std::memory_order_relaxed);
  Depth = 1;
}

void Machine::Unlock() {
  if (--Depth == 0) {
    Owner.store(std::thread::id(), std::memory_order_relaxed);
    Mutex.unlock();
  }
}

void Machine::WaitForEvent(const std::function<bool()>& ready) {
  int saved = Depth;
  Depth = 0;
  Owner = std::thread::id();
  std::unique_lock<std::mutex> held(Mutex, std::adopt_lock);
  Event.wait(held, ready);
  held.release();
  Owner = std::this_thread::get_id();
  Depth = saved;
}

void Machine::Notify() { Event.notify_all(); }

void Machine::Tick() {
  MachineLock lock(*this);
  if (InTick) return;  // one tick at a time
  ++TimerTicks;
  InTick = true;
  try {
    TickVector();
  } catch (...) {
    InTick = false;
    throw;
  }
  InTick = false;
}

void Machine::MakeCurrent() { Current = this; }

// ---- Running the program ---------------------------------------------------

#ifndef __EMSCRIPTEN__
namespace {

struct FlowArgs {
  std::function<void()> Action;
  std::exception_ptr Failure;
};

void* FlowMain(void* p) {
  auto* args = static_cast<FlowArgs*>(p);
  try {
    args->Action();
  } catch (...) {
    args->Failure = std::current_exception();
  }
  return nullptr;
}

}  // namespace
#endif

void RunOnProgramStack(const std::function<void()>& action) {
#ifdef __EMSCRIPTEN__
  // A browser tab has one thread: the program runs on the page's own, whose stack the
  // build sizes, and waits for keys by yielding to the browser.
  action();
#else
  FlowArgs args{action, nullptr};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, ProgramStackBytes);
  pthread_t flow;
  int rc = pthread_create(&flow, &attr, FlowMain, &args);
  pthread_attr_destroy(&attr);
  if (rc != 0) throw std::runtime_error("cannot start the program flow: " + std::string(std::strerror(rc)));
  pthread_join(flow, nullptr);
  if (args.Failure) std::rethrow_exception(args.Failure);
#endif
}

int RunProgram(Machine& m, void (*entry)()) {
  m.MakeCurrent();
  int code = 0;
  StartConsole(m);
  RunOnProgramStack([&] {
    try {
      NoteHostMemoryRefused(false);
      entry();
    } catch (const ProgramEnd& end) {
      code = end.Code;
    } catch (const std::bad_alloc&) {
      NoteHostMemoryRefused(true);  // the program's own end of exhaustion, from wherever it came
      code = HeapExhaustedExitCode;
    }
    MachineLock lock(m);
    m.Ending = true;
    m.BreakPending = false;
    while (ExitProcedure handler = m.ExitHandler) {
      m.ExitHandler = nullptr;
      try {
        handler();
      } catch (const ProgramEnd& end) {
        code = end.Code;
      }
    }
    m.Back.ProgramEnded(m);
  });
  return code;
}
