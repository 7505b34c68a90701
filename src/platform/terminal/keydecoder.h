// Terminal input as the keys of a PC keyboard: (character code, scan code) pairs.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/machine.h"
#include "platform/scancodes.h"
#include "platform/terminal/charset.h"

// One thing the keyboard did: a key press, the break key (Ctrl-C), or the suspend key
// (Ctrl-Z, which the terminal no longer turns into a signal in raw mode).
struct KeyEvent {
  enum Kind { Press, Break, Suspend } What = Press;
  Key K;
  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

// Decodes the bytes a terminal sends. An escape sequence or a UTF-8 character may arrive
// split over several reads; what is unfinished waits for its rest until Deadline(), and a
// lone Esc is only known to be the Esc key once that time has passed. Bytes fed whole or
// in pieces (within the deadline) decode alike.
class KeyDecoder {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds EscTimeout{50};

  // Erase: the terminal's erase character, which is Backspace (0 when it has none).
  // Bytes from 80h on are characters of Charset.
  explicit KeyDecoder(std::uint8_t erase = 0x7F, TerminalCharset charset = {})
      : Erase(erase), Charset(std::move(charset)) {}

  void Feed(std::string_view bytes, Clock::time_point now, std::vector<KeyEvent>& out);
  bool Waiting() const { return !Pending.empty() || Swallowing != Swallow::None; }
  Clock::time_point Deadline() const { return LastByte + EscTimeout; }
  // Settles what is unfinished when its deadline has passed at Now.
  void Expire(Clock::time_point now, std::vector<KeyEvent>& out);

 private:
  // Decodes from the start of Pending; gives the bytes used, 0 when more must come.
  std::size_t DecodeOne(bool final, std::vector<KeyEvent>& out);
  void Drain(bool final, std::vector<KeyEvent>& out);

  std::uint8_t Erase;
  TerminalCharset Charset;
  std::string Pending;
  // Inside a sequence too long to be a key, until its end: in its parameters, or in the
  // intermediate bytes after them.
  enum class Swallow : std::uint8_t { None, Parameters, Intermediates } Swallowing = Swallow::None;
  Clock::time_point LastByte{};
};

