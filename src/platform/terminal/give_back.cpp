/*
 * Keeps the terminal's found state in file-level variables and routes signals to where they can be
 * acted on. Handlers for asynchronous signals pass the signal's number through a pipe to the event
 * thread; faults and std::terminate write the kept leave text and restore the modes on the spot.
 * Release clears the taken flag atomically, so only one of several callers gives the terminal
 * back. KeepModes, OpenOutput and OpenWakePipe must come before InstallHandlers, whose handlers
 * use what they set up.
 */
#include "platform/terminal/give_back.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace give_back {
namespace {

// Set before any handler is installed.
int TerminalIn = -1, TerminalOut = -1;
int OutputFlagsBefore = -1;  // of Out, when it had to be made non-blocking itself
termios Saved;
std::atomic<bool> IsTaken{false};
std::atomic<bool> WasContinued{false};
int WakeRead = -1, WakeWrite = -1;

// Two buffers, so that a handler never meets one half-written.
char LeaveText[2][256];
std::atomic<int> LeaveLength[2];
std::atomic<int> LeaveCurrent{0};

// Faults of the program's own flow: given back in the handler, on the thread at fault.
const int FatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
struct sigaction FatalBefore[NSIG];
bool IsHandled[NSIG];
std::terminate_handler TerminateBefore = nullptr;

// The nanosecond difference may be negative and still adds up: from 1.9 s to 3.1 s is 2000 - 800 =
// 1200.
int ElapsedMs(const timespec& since) {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int>((now.tv_sec - since.tv_sec) * 1000 + (now.tv_nsec - since.tv_nsec) / 1000000);
}

// Only async-signal-safe calls from here.
void GiveBackInHaste() {
  // A fault during or after another giving back ends here, so the leave text is not written twice.
  if (!Release()) return;
  int which = LeaveCurrent.load();
  WriteWithin(TerminalOut, LeaveText[which], static_cast<std::size_t>(LeaveLength[which].load()), DrainLimitMs);
  RestoreModes();
}

// errno is put back because the write in Wake may change it under the interrupted code.
extern "C" void OnSignal(int signal) {
  int saved = errno;
  if (signal == SIGCONT) WasContinued = true;
  Wake(static_cast<std::uint8_t>(signal));
  errno = saved;
}

// The raise stays pending while the handler blocks signals, and takes effect on return, under the
// action restored here.
extern "C" void OnFatal(int signal, siginfo_t* info, void*) {
  GiveBackInHaste();
  sigaction(signal, &FatalBefore[signal], nullptr);
  // A fault returns to the faulting instruction and meets the handler from before;
  // a signal that was sent is sent again.
  if (info == nullptr || info->si_code <= 0) raise(signal);
}

// An abort after the giving back raises SIGABRT and enters OnFatal, which finds the terminal
// already released.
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

}  // namespace

bool KeepModes(int in) {
  TerminalIn = in;
  return tcgetattr(in, &Saved) == 0;
}

const termios& ModesFound() { return Saved; }

// When the terminal cannot be reopened by name, OutputFlagsBefore receives the flags that
// RestoreModes puts back; otherwise it stays -1 and there is nothing to undo.
int OpenOutput(int out) {
  const char* name = ttyname(out);
  int fd = name ? open(name, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC) : -1;
  if (fd < 0) {
    OutputFlagsBefore = fcntl(out, F_GETFL);
    if (OutputFlagsBefore >= 0) fcntl(out, F_SETFL, OutputFlagsBefore | O_NONBLOCK);
    fd = out;
  }
  TerminalOut = fd;
  return fd;
}

void RestoreModes() {
  tcsetattr(TerminalIn, TCSANOW, &Saved);
  if (OutputFlagsBefore >= 0) fcntl(TerminalOut, F_SETFL, OutputFlagsBefore);
}

void MarkTaken() { IsTaken = true; }
bool Taken() { return IsTaken; }
bool Release() { return IsTaken.exchange(false); }

// Fills the buffer not in use and switches the index last, so a handler that interrupts sees the
// old text whole. Calls must not overlap, as both would pick the same buffer. Text past 256 bytes
// is cut.
void KeepLeaveText(const std::string& text) {
  int next = 1 - LeaveCurrent.load();
  int length = static_cast<int>(std::min(text.size(), sizeof LeaveText[0]));
  std::memcpy(LeaveText[next], text.data(), length);
  LeaveLength[next] = length;
  LeaveCurrent = next;
}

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
    // The limit covers the whole call: of 1000 ms, 600 remain for poll after 400 have passed. With
    // a limit of 0 the first refusal ends the loop, and the count returned may be short of size.
    int left = limitMs - ElapsedMs(start);
    if (left <= 0) break;
    pollfd p{fd, POLLOUT, 0};
    poll(&p, 1, left);
  }
  return static_cast<long>(done);
}

bool OpenWakePipe() {
  int wake[2];
  if (pipe(wake) != 0) return false;
  WakeRead = wake[0];
  WakeWrite = wake[1];
  // Neither end may block: a handler must not hang on a full pipe, and the reader drains until
  // read fails.
  for (int fd : wake) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  return true;
}

int WakeReader() { return WakeRead; }

void Wake(std::uint8_t command) {
  while (::write(WakeWrite, &command, 1) < 0 && errno == EINTR) {
  }
}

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

void InstallHandlers() {
  // Blocked everywhere, they reach the event thread only while it waits: the program's
  // flow stays undisturbed, and no terminal call is interrupted.
  sigset_t async = AsyncSet();
  pthread_sigmask(SIG_BLOCK, &async, nullptr);
  for (int s : AsyncSignals()) {
    struct sigaction before {};
    sigaction(s, nullptr, &before);
    // A signal ignored on entry, as SIGHUP is under nohup, gets no handler.
    IsHandled[s] = before.sa_handler != SIG_IGN;
    if (IsHandled[s]) InstallHandler(s);
  }
  for (int s : FatalSignals) InstallFatalHandler(s);
  TerminateBefore = std::set_terminate(OnTerminate);
}

bool Handled(int signal) { return IsHandled[signal]; }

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
  // A failed query counts as foreground, so that Suspend does not keep stopping when the terminal
  // cannot be asked.
  return group < 0 || group == getpgrp();
}

// With the default action set and the signal unblocked, raise stops the process inside this call.
// On continuing, OnSignal sets WasContinued, which is cleared before the unblocking because the
// handler can run from then on. The earlier action and the block are put back before returning.
bool StopBy(int signal) {
  struct sigaction standard {}, before {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  sigaction(signal, &standard, &before);
  sigset_t both;
  sigemptyset(&both);
  sigaddset(&both, signal);
  sigaddset(&both, SIGCONT);
  WasContinued = false;
  pthread_sigmask(SIG_UNBLOCK, &both, nullptr);
  raise(signal);
  pthread_sigmask(SIG_BLOCK, &both, nullptr);
  sigaction(signal, &before, nullptr);
  return WasContinued;
}

}  // namespace give_back
