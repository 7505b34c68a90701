/*
 * Runs a program on the slave side of a pseudo-terminal and plays the terminal on the master side,
 * feeding what it reads into a libvterm emulator whose cells, cursor and pen the tests query. The
 * constructor forks and execs; from then on the program's output moves only inside Pump, which
 * WaitFor repeats, so a test has to wait before it looks. Pump also reaps the child, and Status
 * leaving -1 is what WaitForEnd and the destructor go by. The slave stays open here as well, so
 * the terminal's modes can still be read after the program has gone.
 */
#include "pty_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "platform/cp437.h"

namespace {

// Three bytes at most, which covers code points below 0x10000: U+2500 becomes E2 94 80.
void AppendUtf8(std::string& out, std::uint32_t u) {
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

// libvterm calls this from within vterm_input_write. AltScreenUsed is only set here, not cleared,
// so a program that enters the alternate screen and leaves it again is still caught.
int OnTermProp(VTermProp prop, VTermValue* value, void* user) {
  auto* t = static_cast<PtyTerminal*>(user);
  if (prop == VTERM_PROP_CURSORVISIBLE) t->CursorVisible = value->boolean;
  if (prop == VTERM_PROP_ALTSCREEN && value->boolean) t->AltScreenUsed = true;
  return 1;
}

// Called when a row leaves the top of the screen for the scrollback, so one unwanted line feed at
// the bottom shows in the count.
int OnPushLine(int, const VTermScreenCell*, void* user) {
  ++static_cast<PtyTerminal*>(user)->ScrolledRows;
  return 1;
}

// The slots go by position: the fourth is the terminal property callback, the seventh the
// scrollback push. libvterm keeps the pointer, so the table must outlive every terminal.
const VTermScreenCallbacks Callbacks = {nullptr, nullptr, nullptr, OnTermProp, nullptr, nullptr, OnPushLine, nullptr};

}  // namespace

std::string Glyphs(const std::string& cp437) { return Cp437ToUtf8(cp437); }

std::string Dump(const PtyTerminal& t) {
  std::string all;
  for (int y = 1; y <= 25; ++y) all += t.Row(y) + "\n";
  return all;
}

namespace {
// The default flags are tested first because a default colour also carries an index or RGB value,
// which would be printed instead.
std::string Colour(const VTermColor& c) {
  if (VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c)) return "default";
  if (VTERM_COLOR_IS_INDEXED(&c)) return std::to_string(c.indexed.idx);
  return std::to_string(c.rgb.red) + "," + std::to_string(c.rgb.green) + "," + std::to_string(c.rgb.blue);
}
}  // namespace

std::string Look(const VTermScreenCell& c) {
  std::string look = Colour(c.fg) + " on " + Colour(c.bg);
  if (c.attrs.bold) look += " bold";
  if (c.attrs.blink) look += " blink";
  if (c.attrs.reverse) look += " reverse";
  return look;
}

// The PC has blue in bit 0 and red in bit 2, ANSI the reverse, hence the table. 1Fh gives 8 + 7 on
// ansi[1], "15 on 4"; 8Eh gives 8 + 3 on 0, "11 on 0 blink".
std::string AnsiLook(std::uint8_t attr) {
  static const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  std::string look = (attr & 0x7F) == 0x07
                         ? "default on default"
                         : std::to_string((attr & 8) + ansi[attr & 7]) + " on " + std::to_string(ansi[(attr >> 4) & 7]);
  return attr & 0x80 ? look + " blink" : look;
}

// Autowraps comes last because it writes on the screen and moves the cursor; compare rows and
// cursor before calling this.
void ExpectGivenBack(PtyTerminal& t) {
  EXPECT_TRUE(SameModes(t.Modes(), t.ModesBefore));
  EXPECT_TRUE(t.CursorVisible);
  EXPECT_TRUE(t.PenIsPlain());
  EXPECT_FALSE(t.AltScreenUsed);
  EXPECT_TRUE(t.Autowraps());
}

PlainRun RunWithoutTerminal(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  std::vector<std::string> args = argv, vars = env;
  std::vector<char*> argp, envp;
  for (auto& a : args) argp.push_back(a.data());
  argp.push_back(nullptr);
  for (auto& e : vars) envp.push_back(e.data());
  envp.push_back(nullptr);
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe failed");
  pid_t child = fork();
  if (child == 0) {
    int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    execve(argp[0], argp.data(), envp.data());
    _exit(127);
  }
  // The read ends report end of file only once every write end is closed, this process's copies
  // included.
  close(out[1]);
  close(err[1]);
  auto readAll = [](int fd) {
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    close(fd);
    return text;
  };
  PlainRun run;
  run.Out = readAll(out[0]);
  run.Err = readAll(err[0]);
  waitpid(child, &run.Status, 0);
  return run;
}

// Field by field, so that line speeds and padding do not count.
bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

PtyTerminal::PtyTerminal(const Launch& launch) {
  winsize ws{};
  ws.ws_col = static_cast<unsigned short>(launch.Columns);
  ws.ws_row = static_cast<unsigned short>(launch.Rows);
  if (openpty(&Master, &Slave, nullptr, nullptr, &ws) != 0) throw std::runtime_error("openpty failed");
  // Taken before the fork, so the program cannot have changed them yet.
  tcgetattr(Slave, &ModesBefore);
  Vt = vterm_new(launch.Rows, launch.Columns);
  vterm_set_utf8(Vt, 1);
  Vs = vterm_obtain_screen(Vt);
  // Without this libvterm ignores a switch to the alternate screen and OnTermProp would not hear
  // of it.
  vterm_screen_enable_altscreen(Vs, 1);
  vterm_screen_set_callbacks(Vs, &Callbacks, this);
  vterm_screen_reset(Vs, 1);

  std::vector<std::string> args = {launch.Program};
  args.insert(args.end(), launch.Args.begin(), launch.Args.end());
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = launch.Env;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  int told[2], go[2];  // the job's process id to us; the leader's go to the job
  if (pipe(told) != 0 || pipe(go) != 0) throw std::runtime_error("pipe failed");
  auto exec = [&] {
    dup2(Slave, 0);
    dup2(Slave, 1);
    dup2(Slave, 2);
    // If the slave already is 0, 1 or 2, closing it would take away a standard stream just set up.
    if (Slave > 2) close(Slave);
    close(Master);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  };
  Child = fork();
  if (Child == 0) {
    rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);  // SIGQUIT leaves no core behind
    // Only a session leader without a controlling terminal can take one with TIOCSCTTY, so setsid
    // comes first.
    setsid();
    ioctl(Slave, TIOCSCTTY, 0);
    if (!launch.AsJob) exec();
    signal(SIGTTOU, SIG_IGN);
    pid_t job = fork();
    if (job == 0) {
      setpgid(0, 0);
      // An ignored signal stays ignored across execve; the program must start with the default.
      signal(SIGTTOU, SIG_DFL);
      char byte;
      // Holds the program back until its group has the terminal; otherwise it could touch the
      // modes from the background and be stopped.
      while (read(go[0], &byte, 1) < 0 && errno == EINTR) {
      }
      exec();
    }
    // Parent and job both set the group, so it exists whichever of them runs first; tcsetpgrp
    // needs it.
    setpgid(job, job);
    tcsetpgrp(Slave, job);  // the job has the terminal, as after a shell starts it
    ssize_t ignored = write(go[1], "g", 1) + write(told[1], &job, sizeof job);
    (void)ignored;
    int status;
    while (waitpid(job, &status, 0) < 0 && errno == EINTR) {
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  }
  Program = Child;
  // Blocks until the leader has written the id, which it does after tcsetpgrp, so the job owns the
  // terminal when the constructor returns.
  if (launch.AsJob && read(told[0], &Program, sizeof Program) != sizeof Program)
    throw std::runtime_error("the job did not start");
  for (int fd : {told[0], told[1], go[0], go[1]}) close(fd);
  // Lets Pump's read loop end when the pty is drained, and keeps Type from hanging on a full one.
  fcntl(Master, F_SETFL, fcntl(Master, F_GETFL) | O_NONBLOCK);
}

PtyTerminal::~PtyTerminal() {
  // Once reaped, the process id may belong to another process, so nothing is killed then. A job
  // needs its own kill, as the leader's death would not end it.
  if (Child > 0 && Status == -1) {
    kill(Program, SIGKILL);
    kill(Child, SIGKILL);
    waitpid(Child, nullptr, 0);
  }
  close(Master);
  close(Slave);
  vterm_free(Vt);
}

void PtyTerminal::Pump(int milliseconds) {
  pollfd p{Master, POLLIN, 0};
  // While paused, poll gets no descriptor and merely sleeps; the child is still reaped below.
  poll(Paused ? nullptr : &p, Paused ? 0 : 1, milliseconds);
  char buffer[8192];
  while (!Paused) {
    ssize_t n = read(Master, buffer, sizeof buffer);
    if (n <= 0) break;
    BytesRead += static_cast<std::size_t>(n);
    Output.append(buffer, static_cast<std::size_t>(n));
    vterm_input_write(Vt, buffer, static_cast<std::size_t>(n));
  }
  if (Status == -1) {
    int status;
    if (waitpid(Child, &status, WNOHANG) == Child) Status = status;
  }
}

// The condition is tested after each Pump and before the deadline, so it gets at least one try. A
// condition that stays false makes this a fixed delay that keeps reading.
bool PtyTerminal::WaitFor(const std::function<bool()>& ready, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    Pump(10);
    if (ready()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
  }
}

// Pump reads before it reaps, so bytes written between those two steps are left for one more Pump.
bool PtyTerminal::WaitForEnd() {
  if (!WaitFor([&] { return Status != -1; })) return false;
  Pump(0);  // what the program wrote last
  return true;
}

void PtyTerminal::Type(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(Master, bytes.data(), bytes.size());
    if (n <= 0) break;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void PtyTerminal::Resize(int columns, int rows) {
  // Output drawn for the old size goes in before the emulator changes; the program is told last,
  // so its redraw meets the new size.
  Pump(0);
  vterm_set_size(Vt, rows, columns);
  winsize ws{};
  ws.ws_col = static_cast<unsigned short>(columns);
  ws.ws_row = static_cast<unsigned short>(rows);
  ioctl(Master, TIOCSWINSZ, &ws);  // the terminal tells the program with SIGWINCH
}

void PtyTerminal::Signal(int signal) { kill(Program, signal); }

bool PtyTerminal::Stopped() const {
  std::FILE* stat = std::fopen(("/proc/" + std::to_string(Program) + "/stat").c_str(), "r");
  if (!stat) return false;
  char state = 0;
  // Skips the process id and the name in brackets: "1234 (probe) T 1" leaves 'T', the state of a
  // stopped process.
  int scanned = std::fscanf(stat, "%*d (%*[^)]) %c", &state);
  std::fclose(stat);
  return scanned == 1 && state == 'T';
}

std::string PtyTerminal::Row(int y) const {
  int rows, columns;
  vterm_get_size(Vt, &rows, &columns);
  std::string text;
  for (int x = 1; x <= columns; ++x) {
    VTermScreenCell cell = Cell(x, y);
    // A cell not written to holds 0 and counts as a blank.
    AppendUtf8(text, cell.chars[0] ? cell.chars[0] : ' ');
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

VTermScreenCell PtyTerminal::Cell(int x, int y) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(Vs, VTermPos{y - 1, x - 1}, &cell);
  return cell;
}

VTermPos PtyTerminal::Cursor() const {
  VTermPos p;
  vterm_state_get_cursorpos(vterm_obtain_state(Vt), &p);
  return p;
}

bool PtyTerminal::PenIsPlain() const {
  VTermState* state = vterm_obtain_state(Vt);
  VTermValue v;
  for (VTermAttr a : {VTERM_ATTR_BOLD, VTERM_ATTR_BLINK, VTERM_ATTR_REVERSE, VTERM_ATTR_UNDERLINE, VTERM_ATTR_ITALIC}) {
    vterm_state_get_penattr(state, a, &v);
    // libvterm keeps underline as a number, the other attributes here as booleans.
    if (a == VTERM_ATTR_UNDERLINE ? v.number != 0 : v.boolean) return false;
  }
  vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &v);
  if (!VTERM_COLOR_IS_DEFAULT_FG(&v.color)) return false;
  vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &v);
  return VTERM_COLOR_IS_DEFAULT_BG(&v.color);
}

bool PtyTerminal::Autowraps() {
  int rows, columns;
  vterm_get_size(Vt, &rows, &columns);
  // Writes "xy" from the last column of row 1: with wrapping on, y lands in column 1 of row 2. The
  // program knows nothing of it.
  std::string probe = "\x1b[1;" + std::to_string(columns) + "Hxy";
  vterm_input_write(Vt, probe.data(), probe.size());
  return Cell(1, 2).chars[0] == 'y';
}

void PtyTerminal::Scribble(const std::string& bytes) { vterm_input_write(Vt, bytes.data(), bytes.size()); }

termios PtyTerminal::Modes() const {
  termios t{};
  tcgetattr(Slave, &t);
  return t;
}

void PtyTerminal::FillUp() {
  // O_NONBLOCK belongs to the open file description, and the program shares Slave's, so a second
  // one is opened. O_NOCTTY keeps the terminal from becoming the test's own.
  int other = open(ttyname(Slave), O_WRONLY | O_NONBLOCK | O_NOCTTY);
  if (other < 0) throw std::runtime_error("cannot open the pty once more");
  const std::string line(1024, '.');
  while (write(other, line.data(), line.size()) > 0) {
  }
  close(other);
}
