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

namespace {

using Clock = std::chrono::steady_clock;

// The PC timer: 1193182 Hz divided by 65536.
const auto TickPeriod = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(65536.0 / 1193182.0));

constexpr std::size_t HeldKeysMax = 4096;
constexpr std::uint8_t FrameWanted = 'F', StopWanted = 'Q';

// What signal handlers need, set before any handler is installed.
int TerminalIn = -1, TerminalOut = -1;
termios Saved;
std::atomic<bool> Taken{false};
int WakeRead = -1, WakeWrite = -1;

// The bytes that give the terminal back, ready for a handler that may only call write.
char LeaveText[2][256];
std::atomic<int> LeaveLength[2];
std::atomic<int> LeaveCurrent{0};

const int AsyncSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH};
const int FatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction FatalBefore[NSIG];
bool Handled[NSIG];
std::terminate_handler TerminateBefore = nullptr;

void KeepLeaveText(const std::string& text) {
  int next = 1 - LeaveCurrent.load();
  int length = static_cast<int>(std::min(text.size(), sizeof LeaveText[0]));
  std::memcpy(LeaveText[next], text.data(), length);
  LeaveLength[next] = length;
  LeaveCurrent = next;
}

// Only async-signal-safe calls from here.
void GiveBackInHaste() {
  if (!Taken.exchange(false)) return;
  int which = LeaveCurrent.load();
  ssize_t ignored = write(TerminalOut, LeaveText[which], LeaveLength[which].load());
  (void)ignored;
  tcsetattr(TerminalIn, TCSANOW, &Saved);
}

extern "C" void OnSignal(int signal) {
  int saved = errno;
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

sigset_t AsyncSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : AsyncSignals) sigaddset(&set, s);
  return set;
}

}  // namespace

const char* TerminalProblem(int in, int out, const char* term) {
  if (!isatty(in) || !isatty(out)) return "standard input and output must be a terminal";
  if (!term || !*term || std::strcmp(term, "dumb") == 0)
    return "TERM is unset or \"dumb\"; a terminal with cursor addressing is needed";
  return nullptr;
}

TerminalBackend::TerminalBackend(ColourMode mode, int in, int out) : In(in), Out(out), Screen(mode) {}

TerminalBackend::~TerminalBackend() { Stop(); }

void TerminalBackend::Take() {
  TerminalIn = In;
  TerminalOut = Out;
  if (tcgetattr(In, &Saved) != 0) throw std::runtime_error(std::string("cannot read the terminal's modes: ") + std::strerror(errno));
  Decoder = KeyDecoder(static_cast<std::uint8_t>(Saved.c_cc[VERASE] == _POSIX_VDISABLE ? 0 : Saved.c_cc[VERASE]));
  int wake[2];
  if (pipe(wake) != 0) throw std::runtime_error("cannot create the event thread's pipe");
  WakeRead = wake[0];
  WakeWrite = wake[1];
  for (int fd : wake) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);

  // The signals reach only the event thread: the program's flow stays undisturbed.
  sigset_t async = AsyncSet();
  pthread_sigmask(SIG_BLOCK, &async, nullptr);
  for (int s : AsyncSignals) {
    struct sigaction before {};
    sigaction(s, nullptr, &before);
    Handled[s] = before.sa_handler != SIG_IGN;  // what the parent made us ignore stays ignored
    if (Handled[s]) InstallHandler(s);
  }
  for (int s : FatalSignals) {
    struct sigaction action {};
    action.sa_sigaction = OnFatal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO;
    sigaction(s, &action, &FatalBefore[s]);
  }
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
  tcsetattr(In, TCSADRAIN, &raw);
}

void TerminalBackend::GiveBack(bool write) {
  if (!Taken.exchange(false)) return;
  if (write) Write(Screen.Leave());
  tcsetattr(In, write ? TCSADRAIN : TCSANOW, &Saved);
}

void TerminalBackend::Write(const std::string& bytes) {
  std::size_t done = 0;
  while (!OutputGone && done < bytes.size()) {
    ssize_t n = ::write(Out, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{Out, POLLOUT, 0};
      poll(&p, 1, 100);
    } else if (n < 0 && errno != EINTR) {
      OutputGone = true;
    }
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
  Events = std::thread([this] {
    sigset_t async = AsyncSet();
    pthread_sigmask(SIG_UNBLOCK, &async, nullptr);
    EventLoop();
  });
  int code;
  try {
    code = RunProgram(m, entry);
  } catch (const std::exception& e) {
    Stop();
    GiveBack(true);
    std::fprintf(stderr, "quimbrel: internal error: %s\n", e.what());
    return InternalErrorExitCode;
  } catch (...) {
    Stop();
    GiveBack(true);
    std::fputs("quimbrel: internal error\n", stderr);
    return InternalErrorExitCode;
  }
  Stop();
  std::string last = HaveFinal ? Screen.Render(Final) : std::string();
  last += Screen.Leave();
  Taken = false;
  Write(last);
  tcsetattr(In, TCSADRAIN, &Saved);
  return code;
}

void TerminalBackend::Stop() {
  if (!Events.joinable()) return;
  std::uint8_t command = StopWanted;
  while (::write(WakeWrite, &command, 1) < 0 && errno == EINTR) {
  }
  Events.join();
}

void TerminalBackend::AwaitKey(Machine& m) {
  std::uint8_t command = FrameWanted;
  ssize_t ignored = ::write(WakeWrite, &command, 1);  // a full pipe has a frame coming anyway
  (void)ignored;
  m.WaitForEvent([&m] { return !m.Keyboard.empty() || m.BreakPending; });
}

void TerminalBackend::ProgramEnded(Machine& m) {
  Final = Frame::Of(m);
  HaveFinal = true;
}

void TerminalBackend::EventLoop() {
  auto nextTick = Clock::now() + TickPeriod;
  std::vector<KeyEvent> events;
  while (!Stopping) {
    auto now = Clock::now();
    auto wake = nextTick;
    if (Decoder.Waiting()) wake = std::min(wake, Decoder.Deadline());
    auto wait = std::chrono::ceil<std::chrono::milliseconds>(wake - now).count();
    pollfd fds[2] = {{WakeRead, POLLIN, 0}, {InputGone ? -1 : In, POLLIN, 0}};
    poll(fds, 2, static_cast<int>(std::max<long long>(0, wait)));

    if (fds[0].revents & POLLIN) {
      std::uint8_t commands[64];
      ssize_t n = read(WakeRead, commands, sizeof commands);
      for (ssize_t i = 0; i < n; ++i) Command(commands[i]);
    }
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
      // Whoever stopped us may have changed the terminal: take it again, draw it all.
      EnterRaw();
      Screen.Invalidate();
      ReadSize();
      Repaint = true;
      return;
    case SIGTSTP:
      Suspend();
      return;
    case SIGTERM:
    case SIGHUP:
    case SIGQUIT:
      Die(command);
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
  if (suspend && Handled[SIGTSTP]) Suspend();
}

void TerminalBackend::Present() {
  Repaint = false;
  Frame f;
  {
    MachineLock lock(*M);
    f = Frame::Of(*M);
  }
  std::string bytes = Screen.Render(f);
  if (bytes.empty()) return;
  Write(bytes);
  KeepLeaveText(Screen.Leave());
}

void TerminalBackend::Suspend() {
  GiveBack(true);
  signal(SIGTSTP, SIG_DFL);
  raise(SIGTSTP);  // the whole process stops here until it is continued
  InstallHandler(SIGTSTP);
  // The continue signal has left its mark in the pipe: this is that repaint.
  std::uint8_t commands[64];
  for (ssize_t n; (n = read(WakeRead, commands, sizeof commands)) > 0;) {
    for (ssize_t i = 0; i < n; ++i)
      if (commands[i] != SIGCONT) Command(commands[i]);
  }
  EnterRaw();
  Screen.Invalidate();
  ReadSize();
  Repaint = true;
}

void TerminalBackend::Die(int signal) {
  GiveBack(signal != SIGHUP);  // nothing more to a terminal that hung up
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
  TerminalBackend terminal(ColourModeOf(std::getenv("NO_COLOR"), std::getenv("COLORTERM")));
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
