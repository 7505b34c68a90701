// The emulated screen drawn in a terminal: each frame as the bytes that change what the
// terminal shows into what the PC shows.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "platform/machine.h"
#include "platform/terminal/charset.h"

enum class ColourMode {
  Standard,    // the 16 ANSI colours
  TrueColour,  // the exact VGA colours in 24-bit form
  Monochrome,  // reverse video for a coloured background, bold for a bright foreground
};

// NO_COLOR (set and not empty) wins; COLORTERM "truecolor" or "24bit" gives true colour.
ColourMode ColourModeOf(const char* noColor, const char* colorTerm);

// What the emulated PC shows: video memory and the BIOS cursor.
struct Frame {
  std::uint8_t Cells[Machine::VideoBytes] = {};
  int CursorColumn = 0, CursorRow = 0;  // from 0
  bool CursorVisible = true;
  static Frame Of(const Machine& m);  // the caller holds the machine lock
};

class Renderer {
 public:
  static constexpr const char* SizeMessage = "Please make the window at least 80 columns by 24 rows";

  explicit Renderer(ColourMode mode, TerminalCharset charset = {}) : Mode(mode), Charset(std::move(charset)) {}

  // The terminal's size; a change draws everything anew at the next frame.
  void SetSize(int columns, int rows);
  // The terminal's content is unknown (start, resume): the next frame clears and redraws.
  void Invalidate() { Valid = false; }

  // The bytes that make the terminal show Frame: one synchronized update, or nothing when
  // the terminal already shows it.
  std::string Render(const Frame& f);

  // The bytes that give the terminal back: modes and colours as a shell expects them and
  // the cursor at the start of the row below what is shown.
  std::string Leave() const;

  // Rows of the emulated screen that the terminal shows: 25, 24, or 0 (the size message).
  int ShownRows() const;

 private:
  struct Pen {
    int Fg = -1, Bg = -1;  // PC colours; -1: the terminal's default
    bool Bold = false, Blink = false, Reverse = false;
    friend bool operator==(const Pen&, const Pen&) = default;
  };
  struct Look {
    char32_t Glyph = U' ';
    std::uint8_t Attr = 0x07;  // as rendered: attributes that look the same are equal
    friend bool operator==(const Look&, const Look&) = default;
  };

  Pen PenOf(std::uint8_t attr) const;
  std::uint8_t LookAttr(std::uint8_t attr) const;
  Look Blank() const;  // what a cleared terminal shows
  std::string Change(const Pen& from, const Pen& to) const;
  void AppendColour(std::string& out, int colour, bool background) const;
  void AppendGlyph(std::string& out, std::uint8_t c, bool& lineDrawing) const;

  ColourMode Mode;
  TerminalCharset Charset;
  int Columns = 80, Rows = 25;
  bool Valid = false;
  Look Shown[Machine::Rows][Machine::Columns];
  Pen Current;
  enum class CursorState { Unknown, Hidden, Visible } CursorShown = CursorState::Unknown;
  int CursorAtColumn = -1, CursorAtRow = -1;  // where the terminal's cursor is; -1: unknown
};
