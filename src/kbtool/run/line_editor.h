// Lines typed on the terminal with the usual editing keys: Left, Right, Home, End,
// Backspace, Delete, Ctrl-A, Ctrl-E, Ctrl-K, Ctrl-U, Ctrl-W. The prompt and the echo go to
// standard error. Where standard input is no terminal, lines are read as they come.
#pragma once

#include <signal.h>

#include <array>
#include <optional>
#include <string>

inline constexpr std::array<int, 4> EndingSignals = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

// While it lives the terminal takes keys one at a time without echo, so that keys typed
// ahead of a line, while messages are written, wait for it in that mode. A signal that
// ends the program meanwhile gives the terminal its modes back first.
class LineEditor {
 public:
  LineEditor();
  ~LineEditor();
  LineEditor(const LineEditor&) = delete;
  LineEditor& operator=(const LineEditor&) = delete;

  // The line without its end (UTF-8, as typed); none at the end of input (Ctrl-D on an
  // empty line).
  std::optional<std::string> Read(const std::string& prompt);

 private:
  bool Held = false;  // standard input is a terminal, and its modes are kept to give back
  bool Raw = false;   // keys come one at a time
  struct sigaction Before[EndingSignals.size()]{};
};
