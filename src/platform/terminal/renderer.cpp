/*
 * Draws frames by difference. Render compares each cell with Shown, its record of what the
 * terminal displays, and writes only runs of changed cells, with the colour changes between them.
 * Shown, Current and the cursor fields carry over from call to call, so each result is right only
 * if the terminal got the earlier ones in order; after a resize or Invalidate, Render clears the
 * screen and starts these records afresh. Leave reads the same records to find where the shown
 * text ends.
 */
#include "platform/terminal/renderer.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/cp437.h"

namespace {

constexpr std::string_view SyncBegin = "\x1b[?2026h", SyncEnd = "\x1b[?2026l";
constexpr std::string_view LineDrawingSet = "\x1b(0", NormalSet = "\x1b(B";

// PC colour order (blue first) to ANSI order (red first).
constexpr int AnsiOf[8] = {0, 4, 2, 6, 1, 5, 3, 7};

struct Rgb {
  int R, G, B;
};
constexpr Rgb Vga[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

// Weighted brightness times 1000, kept in integers since it is only compared.
int Luma(int colour) {
  const Rgb& c = Vga[colour];
  return 299 * c.R + 587 * c.G + 114 * c.B;
}

void MoveTo(std::string& out, int row, int column) {  // both from 0
  out += "\x1b[";
  out += std::to_string(row + 1);
  out += ';';
  out += std::to_string(column + 1);
  out += 'H';
}

void AddParameter(std::string& params, std::string_view p) {
  if (!params.empty()) params += ';';
  params += p;
}

}  // namespace

ColourMode ColourModeOf(const char* noColor, const char* colorTerm) {
  if (noColor && *noColor) return ColourMode::Monochrome;
  if (colorTerm && (std::strcmp(colorTerm, "truecolor") == 0 || std::strcmp(colorTerm, "24bit") == 0))
    return ColourMode::TrueColour;
  return ColourMode::Standard;
}

Frame Frame::Of(const Machine& m) {
  Frame f;
  std::memcpy(f.Cells, m.Video, sizeof f.Cells);
  f.CursorColumn = m.CursorColumn;
  f.CursorRow = m.CursorRow;
  // Bit 5 of the cursor's start line hides the cursor, as on PC video hardware.
  f.CursorVisible = (m.CursorStart & 0x20) == 0;
  return f;
}

void Renderer::SetSize(int columns, int rows) {
  // An unchanged size must keep Valid, or each repeated report would force a full redraw.
  if (columns == Columns && rows == Rows) return;
  Columns = columns;
  Rows = rows;
  Valid = false;
}

int Renderer::ShownRows() const {
  // An 80 by 24 window still works and loses only the bottom row; anything smaller gets the
  // message.
  if (Columns < Machine::Columns || Rows < Machine::Rows - 1) return 0;
  return Rows >= Machine::Rows ? Machine::Rows : Machine::Rows - 1;
}

Renderer::Pen Renderer::PenOf(std::uint8_t attr) const {
  Pen p;
  p.Blink = (attr & 0x80) != 0;
  // Bit 7 is blink, which leaves three bits for the background: 0x9E is blinking colour 14 on
  // colour 1.
  int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
  if (Mode == ColourMode::Monochrome) {
    // A background lighter than its text (the bar, the pop-up) shows in reverse video.
    p.Reverse = Luma(bg) > Luma(fg);
    p.Bold = fg >= 8;
  } else if ((attr & 0x7F) != 0x07) {  // the DOS console's own colours are the terminal's
    p.Fg = fg;
    p.Bg = bg;
  }
  return p;
}

std::uint8_t Renderer::LookAttr(std::uint8_t attr) const {
  Pen p = PenOf(attr);
  // Packs bold, blink and reverse into bits 0 to 2. In monochrome 0x17 and 0x07 both become 0, so
  // changing one into the other redraws nothing; 0x70 becomes 4.
  if (Mode == ColourMode::Monochrome) return static_cast<std::uint8_t>(p.Bold | p.Blink << 1 | p.Reverse << 2);
  return (attr & 0x7F) == 0x07 ? static_cast<std::uint8_t>((attr & 0x80) | 0x07) : attr;
}

Renderer::Look Renderer::Blank() const { return {U' ', LookAttr(0x07)}; }

void Renderer::AppendColour(std::string& params, int colour, bool background) const {
  if (colour < 0) {
    AddParameter(params, background ? "49" : "39");
  } else if (Mode == ColourMode::TrueColour) {
    const Rgb& c = Vga[colour];
    AddParameter(params, std::string(background ? "48;2;" : "38;2;") + std::to_string(c.R) + ';' +
                             std::to_string(c.G) + ';' + std::to_string(c.B));
  } else {
    int base = background ? 40 : colour >= 8 ? 90 : 30;
    // Light red, 12, gives 90 + AnsiOf[4] = 91; background blue, 1, gives 40 + 4 = 44.
    AddParameter(params, std::to_string(base + AnsiOf[colour & 7]));
  }
}

// Each attribute has its own off code, so nothing needs a full reset. From the default pen to 0x1E
// in Standard mode this gives "\x1b[93;44m".
std::string Renderer::Change(const Pen& from, const Pen& to) const {
  std::string params;
  if (from.Bold != to.Bold) AddParameter(params, to.Bold ? "1" : "22");
  if (from.Blink != to.Blink) AddParameter(params, to.Blink ? "5" : "25");
  if (from.Reverse != to.Reverse) AddParameter(params, to.Reverse ? "7" : "27");
  if (from.Fg != to.Fg) AppendColour(params, to.Fg, false);
  if (from.Bg != to.Bg) AppendColour(params, to.Bg, true);
  // With no difference it must stay empty, since "\x1b[m" would reset every attribute.
  return params.empty() ? params : "\x1b[" + params + "m";
}

void Renderer::AppendGlyph(std::string& out, std::uint8_t c, bool& lineDrawing) const {
  if (Charset.IsUtf8()) {
    AppendUtf8(out, Cp437ToUnicode(c));
    return;
  }
  const TerminalCharset::Glyph& g = Charset.Of(c);
  // The set is switched only where neighbouring cells differ in it. The caller's flag carries the
  // terminal's state from cell to cell.
  if (g.LineDrawing != lineDrawing) out += g.LineDrawing ? LineDrawingSet : NormalSet;
  lineDrawing = g.LineDrawing;
  out += g.Bytes;
}

std::string Renderer::Render(const Frame& f) {
  std::string out;
  int shown = ShownRows();
  if (!Valid) {
    // Autowrap off: a cell in the last column never scrolls the terminal.
    out += "\x1b[?7l\x1b[0m\x1b[2J";
    // These records must match the reset and clear just sent; otherwise cells would be skipped or
    // drawn in the wrong colours.
    Current = Pen();
    for (auto& row : Shown) std::fill(std::begin(row), std::end(row), Blank());
    CursorShown = CursorState::Unknown;
    CursorAtColumn = CursorAtRow = -1;
    Valid = true;
    if (shown == 0) {
      std::string_view text = SizeMessage;
      // Cut to one column less than the window and never negative. The 53 characters start at
      // column 3 in a window of 60; a window of 40 shows 39 of them from column 0.
      int width = std::max(0, std::min<int>(static_cast<int>(text.size()), Columns - 1));
      MoveTo(out, (std::max(Rows, 1) - 1) / 2, (Columns - width) / 2);
      out += text.substr(0, width);
      out += "\x1b[?25l";
      CursorShown = CursorState::Hidden;
    }
  }
  // The message is drawn once; later calls give nothing until the size changes or the screen is
  // invalidated.
  if (shown == 0) return out.empty() ? out : std::string(SyncBegin) + out + std::string(SyncEnd);

  bool wrote = false, lineDrawing = false;
  for (int row = 0; row < shown; ++row) {
    for (int col = 0; col < Machine::Columns;) {
      auto look = [&](int c) {
        int at = (row * Machine::Columns + c) * 2;
        return Look{Cp437ToUnicode(f.Cells[at]), LookAttr(f.Cells[at + 1])};
      };
      if (look(col) == Shown[row][col]) {
        ++col;
        continue;
      }
      // One move serves the whole run, as each glyph advances the terminal's cursor. The run stops
      // at the first cell that is already right.
      MoveTo(out, row, col);
      for (; col < Machine::Columns; ++col) {
        Look l = look(col);
        if (l == Shown[row][col]) break;
        Pen pen = PenOf(f.Cells[(row * Machine::Columns + col) * 2 + 1]);
        out += Change(Current, pen);
        Current = pen;
        AppendGlyph(out, f.Cells[(row * Machine::Columns + col) * 2], lineDrawing);
        Shown[row][col] = l;
      }
      wrote = true;
      CursorAtRow = row;
      CursorAtColumn = col < Columns ? col : -1;  // after the last column the position is unsure
    }
  }
  if (lineDrawing) out += NormalSet;  // between frames the terminal keeps its normal set

  // A cursor on the 25th row is hidden when only 24 rows are shown.
  bool visible = f.CursorVisible && f.CursorRow < shown;
  if (visible) {
    if (wrote || CursorAtRow != f.CursorRow || CursorAtColumn != f.CursorColumn) {
      MoveTo(out, f.CursorRow, f.CursorColumn);
      CursorAtRow = f.CursorRow;
      CursorAtColumn = f.CursorColumn;
    }
    if (CursorShown != CursorState::Visible) out += "\x1b[?25h";
    CursorShown = CursorState::Visible;
  } else {
    if (CursorShown != CursorState::Hidden) out += "\x1b[?25l";
    CursorShown = CursorState::Hidden;
  }
  if (out.empty()) return out;
  return std::string(SyncBegin) + out + std::string(SyncEnd);
}

std::string Renderer::Leave() const {
  // Comes first to close a synchronized update that may have been cut off.
  std::string out = std::string(SyncEnd) + "\x1b[0m\x1b[?25h\x1b[?7h";
  if (!Charset.IsUtf8()) out += NormalSet;  // a frame may have been cut off in the line-drawing set
  int shown = ShownRows();
  // Without a valid record, Shown says nothing about the screen, so the cursor stays where it is.
  if (!Valid) return out;
  if (shown == 0) return out + "\x1b[2J\x1b[H";  // no screen to keep: only the message
  int below = 0;  // the row after the last one that shows anything
  for (int row = 0; row < shown; ++row) {
    for (const Look& l : Shown[row]) {
      if (l != Blank()) {
        below = row + 1;
        break;
      }
    }
  }
  // If all 25 rows of a 25-row window show something, below is 25 and no free row exists; the line
  // feed from the bottom row then scrolls one in.
  if (below < Rows) {
    MoveTo(out, below, 0);
  } else {
    MoveTo(out, Rows - 1, 0);
    out += "\r\n";
  }
  return out;
}
