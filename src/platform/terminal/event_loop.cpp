// The event thread: the PC's hardware while the program runs.
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string_view>
#include <vector>

#include "platform/terminal/give_back.h"
#include "platform/terminal/terminal.h"

using namespace give_back;

namespace {

using Clock = std::chrono::steady_clock;

// The PC timer: 1193182 Hz divided by 65536.
const auto TickPeriod = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(65536.0 / 1193182.0));

constexpr std::size_t HeldKeysMax = 4096;

}  // namespace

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
    if (Repaint && Outbox.empty() && !OutputGone) wake = now;  // a frame of the past went out: now the present
    auto wait = std::chrono::ceil<std::chrono::nanoseconds>(std::max(wake - now, Clock::duration::zero())).count();
    timespec timeout{static_cast<time_t>(wait / 1000000000), static_cast<long>(wait % 1000000000)};
    bool writing = !Outbox.empty() && !OutputGone;
    pollfd fds[3] = {{WakeReader(), POLLIN, 0}, {InputGone ? -1 : In, POLLIN, 0}, {writing ? OutFd : -1, POLLOUT, 0}};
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
  for (ssize_t n; (n = read(WakeReader(), commands, sizeof commands)) > 0;)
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
      if (!Taken()) return;  // the continue that ends a stop of our own
      if (InForeground(In)) {
        TakeBack();
      } else {
        Release();  // continued in the background: the shell has the terminal now
        Suspend(SIGTTOU);
      }
      return;
    case SIGTSTP:
    case SIGTTIN:
    case SIGTTOU:
      if (Taken()) Suspend(command);  // a stop that came while stopped is void, as the continue made it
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
  if (suspend && Handled(SIGTSTP)) Suspend(SIGTSTP);
}

void TerminalBackend::Present() {
  if (OutputGone) {
    Repaint = false;
    return;
  }
  if (!Outbox.empty()) return;  // once the terminal has taken this frame, the newest follows
  Frame f;
  {
    MachineLock lock(*M);
    if (!Snapshots.empty()) {
      f = Snapshots.front();  // the screens of moments that have passed, then the one of now
      Snapshots.erase(Snapshots.begin());
    } else {
      f = Frame::Of(*M);
      Repaint = false;
    }
  }
  Outbox = Screen.Render(f);
  KeepLeaveText(Screen.Leave());
  if (!Outbox.empty()) Flush();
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
