#include "platform/terminal/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The PC timer: 1193182 Hz divided by 65536.
const auto TickPeriod = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(65536.0 / 1193182.0));

constexpr std::size_t HeldKeysMax = 4096;
// Commands to the event thread through its pipe, beside the numbers of the signals.
constexpr std::uint8_t FrameWanted = 0xFE, StopWanted = 0xFF;
static_assert(NSIG <= FrameWanted);

// How long a program that ends waits for a terminal that does not take its output.
constexpr int DrainLimitMs = 1000;

// What signal handlers need, set before any handler is installed.
int TerminalIn = -1, TerminalOut = -1;
int OutputFlagsBefore = -1;  // of Out, when it had to be made non-blocking itself
termios Saved;
std::atomic<bool> Taken{false};
std::atomic<bool> Continued{false};
int WakeRead = -1, WakeWrite = -1;

// The bytes that give the terminal back, ready for a handler that may only call write.
char LeaveText[2][256];
std::atomic<int> LeaveLength[2];
std::atomic<int> LeaveCurrent{0};

// Faults of the program's own flow: given back in the handler, on the thread at fault.
const int FatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
struct sigaction FatalBefore[NSIG];
bool Handled[NSIG];
std::terminate_handler TerminateBefore = nullptr;

// The signals the event thread acts on: the break key, the window, stopping and
// continuing, and every other signal whose default action ends the process.
const std::vector<int>& AsyncSignals() {
  static const std::vector<int> signals = [] {
    std::vector<int> s = {SIGINT,  SIGTERM, SIGHUP,    SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT,
                          SIGWINCH, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ,
                          SIGPIPE, SIGIO};
#ifdef SIGPWR
    s.push_back(SIGPWR);
#endif
#ifdef SIGSTKFLT
    s.push_back(SIGSTKFLT);
#endif
    for (int r = SIGRTMIN; r <= SIGRTMAX; ++r) s.push_back(r);
    return s;
  }();
  return signals;
}

sigset_t AsyncSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : AsyncSignals()) sigaddset(&set, s);
  return set;
}

int ElapsedMs(const timespec& since) {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int>((now.tv_sec - since.tv_sec) * 1000 + (now.tv_nsec - since.tv_nsec) / 1000000);
}

// Writes to the non-blocking output, waiting at most LimitMs in all for a terminal that
// does not take it. Gives the bytes written, or -1 once the terminal refuses output.
// Async-signal-safe.
long WriteWithin(int fd, const char* bytes, std::size_t size, int limitMs) {
  timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd, bytes + done, size - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return -1;
    int left = limitMs - ElapsedMs(start);
    if (left <= 0) break;
    pollfd p{fd, POLLOUT, 0};
    poll(&p, 1, left);
  }
  return static_cast<long>(done);
}

void KeepLeaveText(const std::string& text) {
  int next = 1 - LeaveCurrent.load();
  int length = static_cast<int>(std::min(text.size(), sizeof LeaveText[0]));
  std::memcpy(LeaveText[next], text.data(), length);
  LeaveLength[next] = length;
  LeaveCurrent = next;
}

// Async-signal-safe.
void RestoreModes() {
  tcsetattr(TerminalIn, TCSANOW, &Saved);
  if (OutputFlagsBefore >= 0) fcntl(TerminalOut, F_SETFL, OutputFlagsBefore);
}

// Only async-signal-safe calls from here.
void GiveBackInHaste() {
  if (!Taken.exchange(false)) return;
  int which = LeaveCurrent.load();
  WriteWithin(TerminalOut, LeaveText[which], static_cast<std::size_t>(LeaveLength[which].load()), DrainLimitMs);
  RestoreModes();
}

extern "C" void OnSignal(int signal) {
  int saved = errno;
  if (signal == SIGCONT) Continued = true;
  auto command = static_cast<std::uint8_t>(signal);
  ssize_t ignored = write(WakeWrite, &command, 1);
  (void)ignored;
  errno = saved;
}

extern "C" void OnFatal(int signal, siginfo_t* info, void*) {
  GiveBackInHaste();
  sigaction(signal, &FatalBefore[signal], nullptr);
  // A fault returns to the faulting instruction and meets the handler from before;
  // a signal that was sent is sent again.
  if (info == nullptr || info->si_code <= 0) raise(signal);
}

void OnTerminate() {
  GiveBackInHaste();
  if (TerminateBefore) TerminateBefore();
  std::abort();
}

void InstallHandler(int signal) {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, nullptr);
}

void InstallFatalHandler(int signal) {
  struct sigaction action {};
  action.sa_sigaction = OnFatal;
  sigfillset(&action.sa_mask);  // a terminal call in the handler cannot stop the process
  action.sa_flags = SA_SIGINFO;
  sigaction(signal, &action, &FatalBefore[signal]);
}

bool EndsTheProcess(int signal) {
  switch (signal) {
    case SIGINT: case SIGWINCH: case SIGCONT: case SIGTSTP: case SIGTTIN: case SIGTTOU:
      return false;
    default:
      return true;
  }
}

bool InForeground(int in) {
  pid_t group = tcgetpgrp(in);
  return group < 0 || group == getpgrp();
}

// Stops the whole process by Signal, as its default action does. True once the process
// has been continued; false when the system would not stop it (an orphaned job).
bool StopBy(int signal) {
  struct sigaction standard {}, before {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  sigaction(signal, &standard, &before);
  sigset_t both;
  sigemptyset(&both);
  sigaddset(&both, signal);
  sigaddset(&both, SIGCONT);
  Continued = false;
  pthread_sigmask(SIG_UNBLOCK, &both, nullptr);
  raise(signal);
  pthread_sigmask(SIG_BLOCK, &both, nullptr);
  sigaction(signal, &before, nullptr);
  return Continued;
}

// The terminal opened anew for writing without blocking, so that the file description
// the shell shares keeps its flags; where it cannot be opened anew, Out itself is made
// non-blocking until the terminal is given back.
int OpenOutput(int out) {
  const char* name = ttyname(out);
  int fd = name ? open(name, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC) : -1;
  if (fd >= 0) return fd;
  OutputFlagsBefore = fcntl(out, F_GETFL);
  if (OutputFlagsBefore >= 0) fcntl(out, F_SETFL, OutputFlagsBefore | O_NONBLOCK);
  return out;
}

}  // namespace

const char* TerminalProblem(int in, int out, const char* term) {
  if (!isatty(in) || !isatty(out)) return "standard input and output must be a terminal";
  if (!term || !*term || std::strcmp(term, "dumb") == 0)
    return "TERM is unset or \"dumb\"; a terminal with cursor addressing is needed";
  return nullptr;
}

TerminalBackend::TerminalBackend(ColourMode mode, TerminalCharset charset, int in, int out)
    : In(in), Out(out), Charset(std::move(charset)), Screen(mode, Charset) {}

TerminalBackend::~TerminalBackend() {
  Stop();
  if (OutFd >= 0 && OutFd != Out) close(OutFd);
}

void TerminalBackend::Take() {
  TerminalIn = In;
  if (tcgetattr(In, &Saved) != 0) throw std::runtime_error(std::string("cannot read the terminal's modes: ") + std::strerror(errno));
  Decoder = KeyDecoder(static_cast<std::uint8_t>(Saved.c_cc[VERASE] == _POSIX_VDISABLE ? 0 : Saved.c_cc[VERASE]), Charset);
  int wake[2];
  if (pipe(wake) != 0) throw std::runtime_error("cannot create the event thread's pipe");
  WakeRead = wake[0];
  WakeWrite = wake[1];
  for (int fd : wake) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  // A job started in the background waits until it has the terminal, as the shell expects.
  if (!InForeground(In)) raise(SIGTTOU);
  OutFd = TerminalOut = OpenOutput(Out);

  // The signals are blocked everywhere and reach the event thread only while it waits:
  // the program's flow stays undisturbed, and no terminal call is interrupted.
  sigset_t async = AsyncSet();
  pthread_sigmask(SIG_BLOCK, &async, nullptr);
  for (int s : AsyncSignals()) {
    struct sigaction before {};
    sigaction(s, nullptr, &before);
    Handled[s] = before.sa_handler != SIG_IGN;  // what the parent made us ignore stays ignored
    if (Handled[s]) InstallHandler(s);
  }
  for (int s : FatalSignals) InstallFatalHandler(s);
  TerminateBefore = std::set_terminate(OnTerminate);

  KeepLeaveText(Screen.Leave());
  EnterRaw();
  ReadSize();
}

void TerminalBackend::EnterRaw() {
  termios raw = Saved;
  raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  raw.c_oflag &= ~OPOST;
  raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  Taken = true;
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
  if (!Taken.exchange(false)) return;
  Outbox += last;
  if (!OutputGone) WriteWithin(OutFd, Outbox.data(), Outbox.size(), limitMs);
  Outbox.clear();
  RestoreModes();
}

void TerminalBackend::Flush() {
  long n = WriteWithin(OutFd, Outbox.data(), Outbox.size(), 0);
  if (n < 0) {
    OutputGone = true;
    Outbox.clear();
  } else {
    Outbox.erase(0, static_cast<std::size_t>(n));
  }
}

void TerminalBackend::ReadSize() {
  winsize ws{};
  if ((ioctl(Out, TIOCGWINSZ, &ws) != 0 && ioctl(In, TIOCGWINSZ, &ws) != 0) || ws.ws_col == 0 || ws.ws_row == 0) {
    ws.ws_col = Machine::Columns;
    ws.ws_row = Machine::Rows;
  }
  Screen.SetSize(ws.ws_col, ws.ws_row);
  if (Screen.ShownRows() > 0 && !Held.empty()) {
    MachineLock lock(*M);
    M->Keyboard.insert(M->Keyboard.end(), Held.begin(), Held.end());
    Held.clear();
    M->Notify();
  }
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
  } catch (const std::exception& e) {
    return Failed(e.what());
  } catch (...) {
    return Failed(nullptr);
  }
  Stop();
  std::string last = HaveFinal ? Screen.Render(Final) : std::string();
  last += Screen.Leave();  // below what the final frame shows
  GiveBack(last, DrainLimitMs);
  return code;
}

// The program failed inside: the terminal first, then the reason.
int TerminalBackend::Failed(const char* what) {
  Stop();
  GiveBack(Screen.Leave(), DrainLimitMs);
  if (what) {
    std::fprintf(stderr, "quimbrel: internal error: %s\n", what);
  } else {
    std::fputs("quimbrel: internal error\n", stderr);
  }
  return InternalErrorExitCode;
}

void TerminalBackend::Stop() {
  if (!Events.joinable()) return;
  std::uint8_t command = StopWanted;
  while (::write(WakeWrite, &command, 1) < 0 && errno == EINTR) {
  }
  Events.join();
}

void TerminalBackend::AwaitKey(Machine& m) {
  Busy(m);
  m.WaitForEvent([&m] { return !m.Keyboard.empty() || m.BreakPending; });
}

void TerminalBackend::Busy(Machine&) {
  std::uint8_t command = FrameWanted;
  ssize_t ignored = ::write(WakeWrite, &command, 1);  // a full pipe has a frame coming anyway
  (void)ignored;
}

void TerminalBackend::ProgramEnded(Machine& m) {
  Final = Frame::Of(m);
  HaveFinal = true;
}

void TerminalBackend::EventLoop() {
  // The mask while waiting: the signals get through.
  sigset_t waiting;
  pthread_sigmask(SIG_SETMASK, nullptr, &waiting);
  for (int s : AsyncSignals()) sigdelset(&waiting, s);

  auto nextTick = Clock::now() + TickPeriod;
  std::vector<KeyEvent> events;
  while (!Stopping) {
    auto now = Clock::now();
    auto wake = nextTick;
    if (Decoder.Waiting()) wake = std::min(wake, Decoder.Deadline());
    auto wait = std::chrono::ceil<std::chrono::nanoseconds>(std::max(wake - now, Clock::duration::zero())).count();
    timespec timeout{static_cast<time_t>(wait / 1000000000), static_cast<long>(wait % 1000000000)};
    bool writing = !Outbox.empty() && !OutputGone;
    pollfd fds[3] = {{WakeRead, POLLIN, 0}, {InputGone ? -1 : In, POLLIN, 0}, {writing ? OutFd : -1, POLLOUT, 0}};
    if (ppoll(fds, 3, &timeout, &waiting) < 0) {
      for (pollfd& p : fds) p.revents = 0;
    }

    if (fds[0].revents & POLLIN) RunPendingCommands();
    if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
      char bytes[4096];
      ssize_t n = read(In, bytes, sizeof bytes);
      if (n > 0) {
        Decoder.Feed(std::string_view(bytes, static_cast<std::size_t>(n)), Clock::now(), events);
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        InputGone = true;
        Die(SIGHUP);  // the terminal has hung up
      }
    }
    if (fds[2].revents) Flush();
    if (Decoder.Waiting()) Decoder.Expire(Clock::now(), events);
    if (!events.empty()) {
      Deliver(events);
      events.clear();
    }

    now = Clock::now();
    if (now >= nextTick) {
      M->Tick();
      nextTick += TickPeriod;
      if (nextTick <= now) nextTick = now + TickPeriod;  // after a stop: no burst of ticks
      Repaint = true;
    }
    if (Repaint && !Stopping) Present();
  }
}

void TerminalBackend::RunPendingCommands() {
  std::uint8_t commands[64];
  for (ssize_t n; (n = read(WakeRead, commands, sizeof commands)) > 0;)
    for (ssize_t i = 0; i < n; ++i) Command(commands[i]);
}

void TerminalBackend::Command(std::uint8_t command) {
  switch (command) {
    case FrameWanted:
      Repaint = true;
      return;
    case StopWanted:
      Stopping = true;
      return;
    case SIGINT: {
      MachineLock lock(*M);
      M->BreakPending = true;
      M->Notify();
      return;
    }
    case SIGWINCH:
      ReadSize();
      Repaint = true;
      return;
    case SIGCONT:
      if (!Taken) return;  // the continue that ends a stop of our own
      if (InForeground(In)) {
        TakeBack();
      } else {
        Taken = false;  // continued in the background: the shell has the terminal now
        Suspend(SIGTTOU);
      }
      return;
    case SIGTSTP:
    case SIGTTIN:
    case SIGTTOU:
      if (Taken) Suspend(command);  // a stop that came while stopped is void, as the continue made it
      return;
    default:
      if (command < NSIG && EndsTheProcess(command)) Die(command);
  }
}

void TerminalBackend::Deliver(const std::vector<KeyEvent>& events) {
  bool suspend = false;
  {
    MachineLock lock(*M);
    for (const KeyEvent& e : events) {
      switch (e.What) {
        case KeyEvent::Break:
          M->BreakPending = true;
          break;
        case KeyEvent::Suspend:
          suspend = true;
          break;
        case KeyEvent::Press:
          if (Screen.ShownRows() > 0) {
            M->Keyboard.push_back(e.K);
          } else if (Held.size() < HeldKeysMax) {
            Held.push_back(e.K);
          }
      }
    }
    M->Notify();
  }
  if (suspend && Handled[SIGTSTP]) Suspend(SIGTSTP);
}

void TerminalBackend::Present() {
  if (OutputGone) {
    Repaint = false;
    return;
  }
  if (!Outbox.empty()) return;  // once the terminal has taken this frame, the newest follows
  Repaint = false;
  Frame f;
  {
    MachineLock lock(*M);
    f = Frame::Of(*M);
  }
  Outbox = Screen.Render(f);
  KeepLeaveText(Screen.Leave());
  if (!Outbox.empty()) Flush();
}

void TerminalBackend::Suspend(int signal) {
  GiveBack(Screen.Leave(), DrainLimitMs);
  for (int stop = signal; StopBy(stop); stop = SIGTTOU) {
    RunPendingCommands();  // what came while stopped acts now: the shell's kill sends a continue after it
    if (InForeground(In)) break;
    // Continued in the background: stopped again until it has the terminal.
  }
  TakeBack();
}

void TerminalBackend::Die(int signal) {
  // After a hang-up the terminal may be gone: one try, dropped if it cannot be written.
  GiveBack(Screen.Leave(), signal == SIGHUP ? 0 : DrainLimitMs);
  ::signal(signal, SIG_DFL);
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, signal);
  pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
  raise(signal);
  _exit(128 + signal);
}

extern char** environ;

int RunOnTerminal(int argc, char** argv, std::size_t heapLimit, void (*entry)()) {
  if (const char* problem = TerminalProblem(0, 1, std::getenv("TERM"))) {
    std::fprintf(stderr, "quimbrel: %s\n", problem);
    return NoTerminalExitCode;
  }
  TerminalBackend terminal(ColourModeOf(std::getenv("NO_COLOR"), std::getenv("COLORTERM")),
                           TerminalCharset::OfLocale(std::getenv("TERM")));
  Machine m(terminal);
  m.Arguments.assign(argv + 1, argv + argc);
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    std::size_t equals = entry.find('=');
    if (equals != std::string::npos) m.Environment[entry.substr(0, equals)] = entry.substr(equals + 1);
  }
  m.ProgramHeap.Limit = heapLimit;
  return terminal.Run(m, entry);
}
