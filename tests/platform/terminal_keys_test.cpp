/*
 * Feeds raw terminal bytes to the key decoder and compares the key events that come out. Time is
 * passed in as a value, so the Esc timeout is tested without waiting: Feed takes bytes with the
 * moment they arrived, and Expire settles what is still pending at a given moment. A byte sequence
 * may come in one read or several, and the events must be the same as long as it arrives in time.
 * Expected keys come from the same key helpers the headless scripts use, or from a character and
 * scan code.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/terminal/keydecoder.h"

namespace {

using namespace std::chrono_literals;
using Events = std::vector<KeyEvent>;

// Takes the key out of a script step, so that decoded and scripted keys are held to the same
// codes.
KeyEvent P(const Step& s) { return {KeyEvent::Press, s.K}; }
KeyEvent P(std::uint8_t c, std::uint8_t scan) { return {KeyEvent::Press, {c, scan}}; }
// Break and suspend are events of their own, with an empty key.
const KeyEvent BreakKey{KeyEvent::Break, {}};
const KeyEvent SuspendKey{KeyEvent::Suspend, {}};

// Everything the bytes give once the Esc timeout has run out.
Events Decode(const std::string& bytes, std::uint8_t erase = 0x7F) {
  KeyDecoder d(erase);
  Events out;
  auto t = KeyDecoder::Clock::now();
  d.Feed(bytes, t, out);
  // Reaching the deadline exactly counts as past it, so this settles a pending Esc or drops an
  // unfinished sequence.
  d.Expire(t + KeyDecoder::EscTimeout, out);
  return out;
}

struct Case {
  const char* Name;
  std::string Bytes;
  Events Want;
};

TEST(TerminalKeys, DecodesEachKeyInEachVariant) {
  // Terminals send different bytes for one key, so Home appears in four forms. The number after
  // the semicolon is the modifier: 2 for Shift, 3 for Alt, 5 for Ctrl. Where the combination has a
  // scan code of its own it is used, as 0x73 for Ctrl-Left; otherwise the modifier is dropped, as
  // Shift-Up gives Up. Broken UTF-8 loses the bad bytes but keeps the '(' after them. A character
  // that code page 437 lacks gives 0xFE and keeps the original in Typed. Ctrl-C inside a sequence
  // discards it and still breaks.
  const Case cases[] = {
      {"letter", "a", {P(keys::Char('a'))}},
      {"capital", "A", {P(keys::Char('A'))}},
      {"digit and symbol", "7?", {P(keys::Char('7')), P(keys::Char('?'))}},
      {"space", " ", {P(' ', 0x39)}},
      {"Enter as CR", "\r", {P(keys::Enter())}},
      {"Enter as LF", "\n", {P(keys::Enter())}},
      {"Backspace as DEL", "\x7f", {P(keys::Backspace())}},
      {"Backspace as BS", "\x08", {P(keys::Backspace())}},
      {"Tab", "\t", {P(keys::Tab())}},
      {"Ctrl-A", "\x01", {P(0x01, 0x1E)}},
      {"Ctrl-Q", "\x11", {P(0x11, 0x10)}},
      {"Ctrl-C is the break key", "\x03", {BreakKey}},
      {"Ctrl-Z suspends", "\x1a", {SuspendKey}},
      {"Alt letter", "\x1bx", {P(keys::AltLetter('x'))}},
      {"Alt capital letter", "\x1bX", {P(keys::AltLetter('x'))}},
      {"Alt digit", "\x1b" "1", {P(0, 0x78)}},
      {"Up", "\x1b[A", {P(keys::Up())}},
      {"Down", "\x1b[B", {P(keys::Down())}},
      {"Right", "\x1b[C", {P(keys::Right())}},
      {"Left", "\x1b[D", {P(keys::Left())}},
      {"Up, application mode", "\x1bOA", {P(keys::Up())}},
      {"Down, application mode", "\x1bOB", {P(keys::Down())}},
      {"Right, application mode", "\x1bOC", {P(keys::Right())}},
      {"Left, application mode", "\x1bOD", {P(keys::Left())}},
      {"Home", "\x1b[H", {P(keys::Home())}},
      {"Home, application mode", "\x1bOH", {P(keys::Home())}},
      {"Home, VT220", "\x1b[1~", {P(keys::Home())}},
      {"Home, rxvt", "\x1b[7~", {P(keys::Home())}},
      {"End", "\x1b[F", {P(keys::End())}},
      {"End, application mode", "\x1bOF", {P(keys::End())}},
      {"End, VT220", "\x1b[4~", {P(keys::End())}},
      {"End, rxvt", "\x1b[8~", {P(keys::End())}},
      {"PgUp", "\x1b[5~", {P(keys::PgUp())}},
      {"PgDn", "\x1b[6~", {P(keys::PgDn())}},
      {"Ins", "\x1b[2~", {P(keys::Ins())}},
      {"Del", "\x1b[3~", {P(keys::Del())}},
      {"F1 to F4, SS3", "\x1bOP\x1bOQ\x1bOR\x1bOS", {P(keys::F(1)), P(keys::F(2)), P(keys::F(3)), P(keys::F(4))}},
      {"F1 to F4, VT220", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~", {P(keys::F(1)), P(keys::F(2)), P(keys::F(3)), P(keys::F(4))}},
      {"F1 to F5, Linux console", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E",
       {P(keys::F(1)), P(keys::F(2)), P(keys::F(3)), P(keys::F(4)), P(keys::F(5))}},
      {"F5 to F10", "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
       {P(keys::F(5)), P(keys::F(6)), P(keys::F(7)), P(keys::F(8)), P(keys::F(9)), P(keys::F(10))}},
      {"Shift-Up: Shift dropped", "\x1b[1;2A", {P(keys::Up())}},
      {"Ctrl-Down: Ctrl dropped", "\x1b[1;5B", {P(keys::Down())}},
      {"Alt-PgDn: Alt dropped", "\x1b[6;3~", {P(keys::PgDn())}},
      {"Shift-Up, rxvt", "\x1b[a", {P(keys::Up())}},
      {"Shift-PgUp, rxvt", "\x1b[5$", {P(keys::PgUp())}},
      {"Ctrl-Left", "\x1b[1;5D", {P(0, 0x73)}},
      {"Ctrl-Left, rxvt", "\x1bOd", {P(0, 0x73)}},
      {"Ctrl-Home", "\x1b[1;5H", {P(0, 0x77)}},
      {"Ctrl-PgUp", "\x1b[5;5~", {P(0, 0x84)}},
      {"Ctrl-PgUp, rxvt", "\x1b[5^", {P(0, 0x84)}},
      {"Shift-F1", "\x1b[1;2P", {P(0, 0x54)}},
      {"Ctrl-F10", "\x1b[21;5~", {P(0, 0x67)}},
      {"Alt-F5", "\x1b[15;3~", {P(0, 0x6C)}},
      {"Shift-Tab", "\x1b[Z", {P(0, 0x0F)}},
      {"F11 and F12", "\x1b[23~\x1b[24~", {P(0, 0x85), P(0, 0x86)}},
      {"keypad Enter and 1, application mode", "\x1bOM\x1bOq", {P(keys::Enter()), P('1', 0x4F)}},
      {"UTF-8 to code page 437", "\xc3\xa9\xe2\x96\x91", {P(0x82, 0), P(0xB0, 0)}},
      {"UTF-8 without a code page 437 character: its stand-in",
       "\xe2\x82\xac" "a",
       {{KeyEvent::Press, {.Char = 0xFE, .Typed = U'\u20AC'}}, P(keys::Char('a'))}},
      {"malformed UTF-8", "\xc3(\xff", {P(keys::Char('(')) }},
      {"unknown sequence swallowed", "\x1b[200~x\x1b[?1;2c\x1b[99~", {P(keys::Char('x'))}},
      {"sequence broken off by Ctrl-C", "\x1b[1;\x03", {BreakKey}},
      {"Esc Esc", "\x1b\x1b", {P(keys::Esc()), P(keys::Esc())}},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.Bytes), c.Want) << c.Name;
}

TEST(TerminalKeys, TheTerminalsEraseCharacterIsBackspace) {
  // The erase character set for the terminal wins over its usual meaning as a control key.
  EXPECT_EQ(Decode("\x17", 0x17), Events{P(keys::Backspace())});
  EXPECT_EQ(Decode("\x17", 0x7F), Events{P(0x17, 0x11)});  // otherwise Ctrl-W
}

TEST(TerminalKeys, LoneEscWaitsForTheTimeout) {
  KeyDecoder d;
  Events out;
  auto t = KeyDecoder::Clock::now();
  d.Feed("\x1b", t, out);
  // Nothing can be reported yet: the byte may be the Esc key or the start of a longer sequence.
  EXPECT_TRUE(out.empty());
  ASSERT_TRUE(d.Waiting());
  EXPECT_EQ(d.Deadline(), t + KeyDecoder::EscTimeout);
  // At 49 ms the Esc is still held back and at 50 ms it is given, which pins both the length of
  // the timeout and its inclusive end.
  d.Expire(t + 49ms, out);
  EXPECT_TRUE(out.empty());
  d.Expire(t + 50ms, out);
  EXPECT_EQ(out, Events{P(keys::Esc())});
  EXPECT_FALSE(d.Waiting());
}

TEST(TerminalKeys, InputSplitAcrossReadsInsideTheTimeout) {
  struct Split {
    const char* Name;
    std::vector<std::string> Reads;
    Events Want;
  };
  const Split splits[] = {
      {"Esc then a letter", {"\x1b", "x"}, {P(keys::AltLetter('x'))}},
      {"a sequence in three parts", {"\x1b[", "1;5", "D"}, {P(0, 0x73)}},
      {"application-mode Up", {"\x1bO", "A"}, {P(keys::Up())}},
      {"a UTF-8 character", {"\xe2\x96", "\x91"}, {P(0xB0, 0)}},
  };
  for (const Split& s : splits) {
    KeyDecoder d;
    Events out;
    auto t = KeyDecoder::Clock::now();
    for (const std::string& read : s.Reads) {
      // Expire runs before Feed, so a part that arrived too late would find the earlier one
      // already settled.
      d.Expire(t, out);
      d.Feed(read, t, out);
      // The third part of the cursor sequence arrives 60 ms after the first, beyond a single 50 ms
      // timeout. It is still joined on, so each read has to start the wait anew.
      t += 30ms;
    }
    EXPECT_EQ(out, s.Want) << s.Name;
    EXPECT_FALSE(d.Waiting()) << s.Name;
  }
}

TEST(TerminalKeys, EscAfterTheTimeoutIsItsOwnKey) {
  KeyDecoder d;
  Events out;
  auto t = KeyDecoder::Clock::now();
  d.Feed("\x1b", t, out);
  // At 60 ms the Esc has become a key of its own, so the 'x' that follows is a plain letter and
  // not Alt-X.
  d.Expire(t + 60ms, out);
  d.Feed("x", t + 60ms, out);
  EXPECT_EQ(out, (Events{P(keys::Esc()), P(keys::Char('x'))}));
}

TEST(TerminalKeys, UnfinishedSequenceAtTheTimeoutIsDropped) {
  // Unlike a lone Esc, a sequence that has got further leaves no trace: neither an Esc nor its
  // digits turn up as keys.
  EXPECT_EQ(Decode("\x1b[1;5"), Events{});
  EXPECT_EQ(Decode("\xe2\x96"), Events{});
}

}  // namespace

namespace {

// The bytes fed in one read, and one byte a read, within the timeout.
Events DecodeByteByByte(const std::string& bytes) {
  KeyDecoder d;
  Events out;
  auto t = KeyDecoder::Clock::now();
  // Every byte is fed at the same moment, so no timeout can fall between two of them and the
  // result should equal that of a single read.
  for (char c : bytes) d.Feed(std::string(1, c), t, out);
  d.Expire(t + KeyDecoder::EscTimeout, out);
  return out;
}

TEST(TerminalKeys, ASequenceTooLongForAKeyIsSwallowedWholeHoweverItArrives) {
  // The neighbouring lengths 61, 62 and 63 would show a fault at one exact length; 5000 shows that
  // the swallowing has no upper end.
  for (std::size_t params : {10u, 61u, 62u, 63u, 200u, 5000u}) {
    const std::string csi = "\x1b[" + std::string(params, '1');
    // The 'x' is the final byte and belongs to the sequence, so 'a' is the first key. Enter is a
    // control: it breaks the sequence off and is still a key. After the intermediate '#' a
    // parameter byte such as ':' is not allowed, so the sequence ends there and ':' is read as
    // typed.
    const Case cases[] = {
        {"ended by its final byte", csi + "xa", {P(keys::Char('a'))}},
        {"broken off by Enter", csi + "\ra", {P(keys::Enter()), P(keys::Char('a'))}},
        {"broken off by a parameter after an intermediate", csi + "#:a", {P(keys::Char(':')), P(keys::Char('a'))}},
        {"unfinished", csi, {}},
    };
    for (const Case& c : cases) {
      EXPECT_EQ(Decode(c.Bytes), c.Want) << c.Name << ", " << params << " parameter bytes";
      EXPECT_EQ(DecodeByteByByte(c.Bytes), c.Want) << c.Name << ", " << params << " parameter bytes";
    }
  }
}

}  // namespace
