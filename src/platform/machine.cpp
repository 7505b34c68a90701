#include "platform/machine.h"

#include "platform/cells.h"

#include <pthread.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <new>
#include <stdexcept>

namespace {

Machine* Current = nullptr;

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

// ---- Heap ------------------------------------------------------------------

struct Heap::Header {
  Header* Prev;
  Header* Next;
  std::size_t Size;
  std::size_t Check;
};

namespace {
constexpr std::size_t HeaderCheck = 0x51B7E1A0C3D2E1F0u;
}

void* Heap::Allocate(std::size_t size) {
  if (Limit != 0 && (size > Limit || InUse > Limit - size)) return nullptr;
  auto* h = static_cast<Header*>(std::malloc(sizeof(Header) + size));
  if (!h) return nullptr;
  h->Prev = nullptr;
  h->Next = First;
  h->Size = size;
  h->Check = HeaderCheck ^ reinterpret_cast<std::uintptr_t>(h);
  if (First) First->Prev = h;
  First = h;
  InUse += size;
  ++Blocks;
  if (InUse > Peak) Peak = InUse;
  return h + 1;
}

void Heap::Release(void* block, std::size_t size) {
  if (!block) throw std::logic_error("heap: release of no block");
  Header* h = static_cast<Header*>(block) - 1;
  if (h->Check != (HeaderCheck ^ reinterpret_cast<std::uintptr_t>(h)))
    throw std::logic_error("heap: release of a block the heap did not give");
  if (h->Size != size) throw std::logic_error("heap: block released with a wrong size");
  h->Check = 0;
  if (h->Prev) h->Prev->Next = h->Next; else First = h->Next;
  if (h->Next) h->Next->Prev = h->Prev;
  InUse -= size;
  --Blocks;
  std::free(h);
}

Heap::~Heap() {
  // What the program never released goes back with its end, as on the PC.
  while (First) {
    Header* next = First->Next;
    std::free(First);
    First = next;
  }
}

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

void Machine::Lock() {
  auto self = std::this_thread::get_id();
  if (Owner.load() == self) {
    ++Depth;
    return;
  }
  Mutex.lock();
  Owner = self;
  Depth = 1;
}

void Machine::Unlock() {
  if (--Depth == 0) {
    Owner = std::thread::id();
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

Machine& TheMachine() {
  if (!Current) throw std::logic_error("no machine is current");
  return *Current;
}

// ---- Running the program ---------------------------------------------------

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

void RunOnProgramStack(const std::function<void()>& action) {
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
}

int RunProgram(Machine& m, void (*entry)()) {
  m.MakeCurrent();
  int code = 0;
  StartConsole(m);
  RunOnProgramStack([&] {
    try {
      entry();
    } catch (const ProgramEnd& end) {
      code = end.Code;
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
