// The terminal's character set: how it shows the code page 437 glyphs and what its typed
// bytes mean. UTF-8 shows every glyph; any other set shows its own characters, the
// line-drawing set (DEC special graphics) for frames and blocks where the terminal has
// it, and an ASCII stand-in for the rest.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class TerminalCharset {
 public:
  // How one code page 437 character is drawn: Bytes in the normal set, or one character
  // of the line-drawing set.
  struct Glyph {
    std::string Bytes;
    bool LineDrawing = false;
  };

  TerminalCharset() = default;  // UTF-8

  // A character set other than UTF-8. Encode gives a character's bytes in the set (empty
  // where the set lacks it); Decode the character of a byte from 80h on (0 where none).
  TerminalCharset(bool lineDrawing, const std::function<std::string(char32_t)>& encode,
                  const std::function<char32_t(std::uint8_t)>& decode);

  // The character set of the locale (LC_ALL, LC_CTYPE, LANG) on a terminal of type Term.
  static TerminalCharset OfLocale(const char* term);

  bool IsUtf8() const { return Utf8; }
  // Outside UTF-8: the drawing of code page 437 character C.
  const Glyph& Of(std::uint8_t c) const { return Glyphs[c]; }
  // Outside UTF-8: the code page 437 character of a typed byte from 80h on; -1 for none.
  int KeyOf(std::uint8_t byte) const { return byte < 0x80 ? byte : Keys[byte - 0x80]; }

 private:
  bool Utf8 = true;
  Glyph Glyphs[256];
  std::int16_t Keys[128] = {};
};

// Whether a terminal of type Term has the line-drawing set.
bool HasLineDrawing(const char* term);
