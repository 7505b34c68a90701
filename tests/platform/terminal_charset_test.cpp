/*
 * Checks how the 256 screen codes are drawn, and typed bytes read, on terminals whose character
 * set is not UTF-8. A TerminalCharset is built from a flag for the line-drawing set and two
 * functions that convert between Unicode and the set's bytes; the tests pass in Latin-1 or a set
 * with nothing beyond ASCII. The same object then serves the key decoder for input and the
 * renderer for output. The last test follows one row of mixed characters through to the escape
 * sequences sent.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/terminal/charset.h"
#include "platform/terminal/keydecoder.h"
#include "platform/terminal/renderer.h"

namespace {

// ISO 8859-1: the first 256 code points, byte for byte.
std::string Latin1Encode(char32_t u) {
  // An empty string means the set lacks the character. ASCII gives one too, so the charset has to
  // draw 'A' without help from this function.
  return u >= 0xA0 && u <= 0xFF ? std::string(1, static_cast<char>(u)) : std::string();
}
// 0 stands for no character; 0x80 to 0x9F are controls in this set.
char32_t Latin1Decode(std::uint8_t b) { return b >= 0xA0 ? b : 0; }

// A set with no character beyond ASCII, as the C locale.
std::string NoEncode(char32_t) { return {}; }
char32_t NoDecode(std::uint8_t) { return 0; }

TEST(TerminalCharset, EveryGlyphIsDrawnInPrintableBytes) {
  for (bool lineDrawing : {false, true}) {
    TerminalCharset ascii(lineDrawing, NoEncode, NoDecode);
    for (int c = 0; c < 256; ++c) {
      const TerminalCharset::Glyph& g = ascii.Of(static_cast<std::uint8_t>(c));
      ASSERT_EQ(g.Bytes.size(), 1u) << c;
      unsigned char b = static_cast<unsigned char>(g.Bytes[0]);
      EXPECT_TRUE(b >= 0x20 && b < 0x7F) << c;
      // A glyph may need the line-drawing set only where the terminal was said to have it.
      EXPECT_TRUE(lineDrawing || !g.LineDrawing) << c;
      // Only the question marks are drawn as one: the table holds every other glyph.
      if (g.Bytes == "?") {
        EXPECT_TRUE(c == '?' || c == 0xA8) << c;
      }
    }
  }
}

TEST(TerminalCharset, EachGlyphInTheBestWayTheSetHas) {
  struct Case {
    const char* Name;
    std::uint8_t Code;
    std::string Latin1, Ascii, Lines;  // the bytes drawn; a line-drawing character in Lines
  };
  const Case cases[] = {
      {"letter", 'A', "A", "A", ""},
      {"accented letter", 0x82, "\xE9", "e", ""},
      {"pound sign", 0x9C, "\xA3", "L", "}"},
      {"double corner", 0xC9, "", "+", "l"},
      {"double line", 0xCD, "", "=", "q"},
      {"single line", 0xB3, "", "|", "x"},
      {"shade", 0xB1, "", "%", "a"},
      {"full block", 0xDB, "#", "#", ""},
      {"pi", 0xE3, "", "p", "{"},
      {"degree", 0xF8, "\xB0", "o", "f"},
      {"smiling face", 0x01, "o", "o", ""},
      {"house", 0x7F, "^", "^", ""},
      {"code 0", 0x00, " ", " ", ""},
  };
  // Three terminals: Latin-1 with line drawing, plain ASCII without it, and ASCII with it.
  TerminalCharset latin1(true, Latin1Encode, Latin1Decode), ascii(false, NoEncode, NoDecode),
      lines(true, NoEncode, NoDecode);
  for (const Case& c : cases) {
    const auto& l = latin1.Of(c.Code);
    // The order of choice is the set's own character, then line drawing, then an ASCII likeness.
    // The degree sign is 0xB0 in Latin-1, "f" in line drawing and "o" in ASCII, and a double
    // corner in Latin-1 falls to "l".
    if (!c.Latin1.empty()) {
      EXPECT_EQ(l.Bytes, c.Latin1) << c.Name;
      EXPECT_FALSE(l.LineDrawing) << c.Name;
    } else {
      EXPECT_EQ(l.Bytes, c.Lines) << c.Name;  // the set's own characters first, then lines
      EXPECT_TRUE(l.LineDrawing) << c.Name;
    }
    EXPECT_EQ(ascii.Of(c.Code).Bytes, c.Ascii) << c.Name;
    const auto& d = lines.Of(c.Code);
    EXPECT_EQ(d.Bytes, c.Lines.empty() ? c.Ascii : c.Lines) << c.Name;
    EXPECT_EQ(d.LineDrawing, !c.Lines.empty()) << c.Name;
  }
}

TEST(TerminalCharset, TypedBytesAreCharactersOfTheSet) {
  TerminalCharset latin1(true, Latin1Encode, Latin1Decode), ascii(true, NoEncode, NoDecode);
  EXPECT_EQ(latin1.KeyOf(0xE9), 0x82);  // é
  EXPECT_EQ(latin1.KeyOf(0xA3), 0x9C);  // £
  EXPECT_EQ(latin1.KeyOf(0xC3), -1);    // Ã: code page 437 lacks it
  EXPECT_EQ(latin1.KeyOf(0x90), -1);    // a control
  EXPECT_EQ(ascii.KeyOf(0xE9), -1);
  EXPECT_EQ(ascii.KeyOf('a'), 'a');

  auto decode = [](const TerminalCharset& charset, const std::string& bytes) {
    KeyDecoder d(0x7F, charset);
    std::vector<KeyEvent> out;
    d.Feed(bytes, KeyDecoder::Clock::now(), out);
    return out;
  };
  // The accented letter has no scan code, while 'a' carries 0x1E.
  const std::vector<KeyEvent> e = {{KeyEvent::Press, {0x82, 0}}, {KeyEvent::Press, {'a', 0x1E}}};
  EXPECT_EQ(decode(latin1, "\xE9" "a"), e);
  // Outside UTF-8 the pair C3 A9 is not joined into one letter: the ASCII set drops all three high
  // bytes and just 'a' remains.
  EXPECT_EQ(decode(ascii, "\xE9\xC3\xA9" "a"), std::vector<KeyEvent>(e.begin() + 1, e.end()));
}

TEST(TerminalCharset, TheLocaleSaysWhetherItIsUtf8) {
  const char* before = std::getenv("LC_ALL");
  // Copied, because the pointer from getenv may not survive the setenv calls below.
  std::string kept = before ? before : "";
  setenv("LC_ALL", "C.UTF-8", 1);
  EXPECT_TRUE(TerminalCharset::OfLocale("xterm").IsUtf8());
  setenv("LC_ALL", "C", 1);
  TerminalCharset c = TerminalCharset::OfLocale("xterm");
  EXPECT_FALSE(c.IsUtf8());
  EXPECT_EQ(c.Of(0xC9).Bytes, "l");
  EXPECT_EQ(c.Of(0x82).Bytes, "e");
  EXPECT_EQ(TerminalCharset::OfLocale("ansi").Of(0xC9).Bytes, "+");
  // A variable that was not set is removed again, not left behind empty, so later tests see the
  // environment as it was.
  if (before) setenv("LC_ALL", kept.c_str(), 1); else unsetenv("LC_ALL");
}

TEST(TerminalCharset, TerminalsWithoutTheLineDrawingSet) {
  EXPECT_TRUE(HasLineDrawing("xterm-256color"));
  EXPECT_TRUE(HasLineDrawing("linux"));
  EXPECT_TRUE(HasLineDrawing("screen"));
  EXPECT_FALSE(HasLineDrawing("ansi"));
  EXPECT_FALSE(HasLineDrawing("sun-color"));
  // A name that merely starts with "ansi" is not taken for "ansi".
  EXPECT_TRUE(HasLineDrawing("ansiterm"));
}

TEST(TerminalRenderer, OutsideUtf8LinesAreShiftedInAndOutWithinAFrame) {
  Renderer r(ColourMode::Standard, TerminalCharset(true, Latin1Encode, Latin1Decode));
  Frame f;
  for (std::size_t i = 0; i < Machine::VideoBytes; i += 2) {
    f.Cells[i] = ' ';
    f.Cells[i + 1] = 0x07;
  }
  f.CursorVisible = false;
  // Sets the baseline, so that the next Render sends differences alone.
  r.Render(f);
  const std::string row = "\xC9\xCD\xBB \x82t\xB3";  // ╔═╗, a blank as before, é t │
  for (std::size_t i = 0; i < row.size(); ++i) f.Cells[i * 2] = static_cast<std::uint8_t>(row[i]);
  // Column 4 is unchanged and is skipped by a cursor move. The switch back to the normal set comes
  // when the next letter needs it, and once more after the final line so that the frame does not
  // end in line drawing.
  EXPECT_EQ(r.Render(f), "\x1b[?2026h\x1b[1;1H\x1b(0lqk\x1b[1;5H\x1b(B\xE9t\x1b(0x\x1b(B\x1b[?2026l");
  EXPECT_EQ(r.Leave(), "\x1b[?2026l\x1b[0m\x1b[?25h\x1b[?7h\x1b(B\x1b[2;1H");
}

}  // namespace
