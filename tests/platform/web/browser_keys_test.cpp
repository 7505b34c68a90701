/*
 * Holds the browser's key translation to the terminal back end's, so that a key means the same to
 * the program wherever it is pressed. A key's xterm bytes go through a KeyDecoder, the single
 * event that comes out is turned into a BrowserInput, and BrowserKey must give an equal one for
 * the DOM key name and modifiers. The break key's other names and the keys that give nothing are
 * compared with values written out here.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminal/keydecoder.h"
#include "platform/web/browser_keys.h"

namespace {

// What the terminal back end makes of the bytes a UTF-8 xterm sends for a key.
BrowserInput FromTerminal(const std::string& bytes) {
  // A new decoder for each call keeps a half-read escape sequence from running into the next key.
  KeyDecoder d;
  std::vector<KeyEvent> out;
  const auto t = KeyDecoder::Clock::now();
  d.Feed(bytes, t, out);
  // A lone "\x1b" may be Escape or the start of a sequence. Passing a later time lets the wait run
  // out without sleeping, so the "escape" row gets its event.
  d.Expire(t + KeyDecoder::EscTimeout, out);
  // Bytes that make no event, or more than one, are no single key and give the empty input.
  if (out.size() != 1) return {};
  if (out[0].What == KeyEvent::Break) return {BrowserInput::Break, {}};
  if (out[0].What == KeyEvent::Press) return {BrowserInput::Press, out[0].K};
  return {};
}

constexpr KeyModifiers Plain{}, Shift{.Shift = true}, Ctrl{.Ctrl = true}, Alt{.Alt = true};

struct SameKey {
  const char* Name;
  const char* DomKey;
  KeyModifiers Mods;
  std::string TerminalBytes;
};

TEST(BrowserKeys, EachKeyIsTheKeyTheTerminalBackEndGives) {
  const SameKey cases[] = {
      {"up", "ArrowUp", Plain, "\x1b[A"},
      {"down", "ArrowDown", Plain, "\x1b[B"},
      {"left", "ArrowLeft", Plain, "\x1b[D"},
      {"right", "ArrowRight", Plain, "\x1b[C"},
      {"home", "Home", Plain, "\x1b[H"},
      {"end", "End", Plain, "\x1b[F"},
      {"page up", "PageUp", Plain, "\x1b[5~"},
      {"page down", "PageDown", Plain, "\x1b[6~"},
      {"insert", "Insert", Plain, "\x1b[2~"},
      {"delete", "Delete", Plain, "\x1b[3~"},
      {"ctrl left", "ArrowLeft", Ctrl, "\x1b[1;5D"},
      {"ctrl page up", "PageUp", Ctrl, "\x1b[5;5~"},
      {"F1", "F1", Plain, "\x1bOP"},
      {"shift F2", "F2", Shift, "\x1b[1;2Q"},
      {"F12", "F12", Plain, "\x1b[24~"},
      {"enter", "Enter", Plain, "\r"},
      {"escape", "Escape", Plain, "\x1b"},
      {"backspace", "Backspace", Plain, "\x7f"},
      {"tab", "Tab", Plain, "\t"},
      {"shift tab", "Tab", Shift, "\x1b[Z"},
      {"letter", "y", Plain, "y"},
      {"capital", "N", Shift, "N"},
      {"digit", "7", Plain, "7"},
      {"space", " ", Plain, " "},
      {"a letter of code page 437", "\xc3\xa9", Plain, "\xc3\xa9"},
      {"ctrl letter", "a", Ctrl, "\x01"},
      {"alt letter", "x", Alt, "\x1bx"},
      {"alt digit", "3", Alt, "\x1b" "3"},
      {"ctrl c is the break key", "c", Ctrl, "\x03"},
      {"ctrl shift c too", "C", KeyModifiers{.Shift = true, .Ctrl = true}, "\x03"},
  };
  for (const SameKey& c : cases) {
    const BrowserInput want = FromTerminal(c.TerminalBytes);
    // Without this check, bytes the decoder cannot read would equal a DOM name that BrowserKey
    // does not know, and the row would pass having compared nothing with nothing.
    EXPECT_NE(want.What, BrowserInput::None) << c.Name;
    EXPECT_EQ(BrowserKey(c.DomKey, c.Mods), want) << c.Name;
  }
}

TEST(BrowserKeys, CtrlBreakIsTheBreakKeyAndKeysThePcLacksGiveNothing) {
  const BrowserInput breakKey{BrowserInput::Break, {}}, nothing{};
  EXPECT_EQ(BrowserKey("Cancel", Ctrl), breakKey);  // browsers name Ctrl-Break so
  EXPECT_EQ(BrowserKey("Pause", Ctrl), breakKey);
  EXPECT_EQ(BrowserKey("Pause", Plain), nothing);
  // The euro sign is one printable character, as é is, but code page 437 has no place for it.
  for (const char* key : {"Shift", "Control", "Unidentified", "Dead", "F13", "\xe2\x82\xac" /* euro */, ""})
    EXPECT_EQ(BrowserKey(key, Plain), nothing) << key;
  EXPECT_EQ(BrowserKey("z", Ctrl), nothing) << "a tab cannot be suspended";
}

}  // namespace
