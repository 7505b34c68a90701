// A line typed on the terminal with the usual editing keys: Left, Right, Home, End,
// Backspace, Delete, Ctrl-A, Ctrl-E, Ctrl-K, Ctrl-U, Ctrl-W. The prompt and the echo go to
// standard error. Where standard input is no terminal, the line is read as it comes.
#pragma once

#include <optional>
#include <string>

// The line without its end (UTF-8, as typed); none at the end of input (Ctrl-D on an empty
// line).
std::optional<std::string> ReadEditedLine(const std::string& prompt);
