#include "kbtool/run/line_editor.h"

#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <iostream>

namespace {

termios ModesToGiveBack;

// A signal that ends the program while a line is edited gives the terminal its modes back
// first: the shell must not be left without echo.
extern "C" void GiveBackAndEnd(int signal) {
  tcsetattr(STDIN_FILENO, TCSANOW, &ModesToGiveBack);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Cursor positions stand at the start of a UTF-8 character.
std::size_t CharBefore(const std::string& s, std::size_t at) {
  if (at == 0) return 0;
  do --at;
  while (at > 0 && IsContinuation(s[at]));
  return at;
}

std::size_t CharAfter(const std::string& s, std::size_t at) {
  if (at >= s.size()) return s.size();
  do ++at;
  while (at < s.size() && IsContinuation(s[at]));
  return at;
}

std::size_t Columns(const std::string& s, std::size_t from, std::size_t to) {
  std::size_t n = 0;
  for (std::size_t i = from; i < to; ++i) n += !IsContinuation(s[i]);
  return n;
}

void Redraw(const std::string& prompt, const std::string& line, std::size_t cursor) {
  std::string out = "\r" + prompt + line + "\x1b[K";
  if (const std::size_t back = Columns(line, cursor, line.size()))
    out += "\x1b[" + std::to_string(back) + "D";
  std::fputs(out.c_str(), stderr);
  std::fflush(stderr);
}

int ReadByte() {
  unsigned char c;
  return read(STDIN_FILENO, &c, 1) == 1 ? c : -1;
}

// The character whose first byte is First: the rest of its UTF-8 bytes are read with it,
// so that the line is never drawn with half a character.
std::string WholeCharacter(int first) {
  std::string bytes(1, static_cast<char>(first));
  const int more = first >= 0xF0 ? 3 : first >= 0xE0 ? 2 : first >= 0xC0 ? 1 : 0;
  for (int i = 0; i < more; ++i) {
    const int c = ReadByte();
    if (c < 0) break;
    bytes += static_cast<char>(c);
  }
  return bytes;
}

// An escape sequence's final key, by the letter or number it ends with: 'C' Right, 'D'
// Left, 'H' Home, 'F' End, '3' Delete.
int EscapeKey() {
  const int kind = ReadByte();
  if (kind != '[' && kind != 'O') return -1;
  int c = ReadByte();
  if (c >= '0' && c <= '9') {
    const int number = c;
    while ((c = ReadByte()) >= '0' && c <= '9') {
    }
    if (number == '1' || number == '7') return 'H';
    if (number == '4' || number == '8') return 'F';
    return number;
  }
  return c;
}

std::optional<std::string> EditLine(const std::string& prompt) {
  std::string line;
  std::size_t cursor = 0;
  Redraw(prompt, line, cursor);
  for (;;) {
    int c = ReadByte();
    if (c == 0x1B) c = 0x100 + EscapeKey();
    switch (c) {
      case -1:
        return std::nullopt;
      case '\r':
      case '\n':
        std::fputs("\n", stderr);
        return line;
      case 4:  // Ctrl-D
        if (line.empty()) {
          std::fputs("\n", stderr);
          return std::nullopt;
        }
        line.erase(cursor, CharAfter(line, cursor) - cursor);
        break;
      case 0x7F:
      case 8: {
        const std::size_t from = CharBefore(line, cursor);
        line.erase(from, cursor - from);
        cursor = from;
        break;
      }
      case 0x100 + '3':
        line.erase(cursor, CharAfter(line, cursor) - cursor);
        break;
      case 0x100 + 'D':
      case 2:
        cursor = CharBefore(line, cursor);
        break;  // Left, Ctrl-B
      case 0x100 + 'C':
      case 6:
        cursor = CharAfter(line, cursor);
        break;  // Right, Ctrl-F
      case 0x100 + 'H':
      case 1:
        cursor = 0;
        break;  // Home, Ctrl-A
      case 0x100 + 'F':
      case 5:
        cursor = line.size();
        break;  // End, Ctrl-E
      case 11:
        line.erase(cursor);
        break;  // Ctrl-K
      case 21:  // Ctrl-U
        line.erase(0, cursor);
        cursor = 0;
        break;
      case 23: {  // Ctrl-W: the word before the cursor
        std::size_t from = cursor;
        while (from > 0 && line[from - 1] == ' ') --from;
        while (from > 0 && line[from - 1] != ' ') --from;
        line.erase(from, cursor - from);
        cursor = from;
        break;
      }
      default:
        if (c >= 0x20 && c < 0x100 && c != 0x7F) {
          const std::string typed = WholeCharacter(c);
          line.insert(cursor, typed);
          cursor += typed.size();
        }
        break;
    }
    Redraw(prompt, line, cursor);
  }
}

}  // namespace

LineEditor::LineEditor() {
  Held = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &ModesToGiveBack) == 0;
  if (!Held) return;
  struct sigaction ending {};
  ending.sa_handler = GiveBackAndEnd;
  for (std::size_t i = 0; i < EndingSignals.size(); ++i)
    sigaction(EndingSignals[i], &ending, &Before[i]);
  termios raw = ModesToGiveBack;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  Raw = tcsetattr(STDIN_FILENO, TCSADRAIN, &raw) == 0;
}

LineEditor::~LineEditor() {
  if (!Held) return;
  tcsetattr(STDIN_FILENO, TCSADRAIN, &ModesToGiveBack);
  for (std::size_t i = 0; i < EndingSignals.size(); ++i)
    sigaction(EndingSignals[i], &Before[i], nullptr);
}

std::optional<std::string> LineEditor::Read(const std::string& prompt) {
  if (Raw) return EditLine(prompt);
  std::fputs(prompt.c_str(), stderr);
  std::string line;
  if (!std::getline(std::cin, line)) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}
