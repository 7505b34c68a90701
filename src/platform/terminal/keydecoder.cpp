/*
 * Turns raw terminal bytes into PC key events. Feed appends to Pending, and Drain calls DecodeOne
 * on its front again and again, erasing as many bytes as each call reports; a result of 0 leaves
 * the rest for the next Feed. Expire runs the same loop with final set, in which case DecodeOne
 * never gives 0, so Pending ends up empty. DecodeOne sorts by the first byte and hands escape
 * sequences to the Emit helpers, which add nothing for a key they do not know. Swallowing lives on
 * between calls, because the tail of an overlong sequence may come in a later read.
 */
#include "platform/terminal/keydecoder.h"

#include <algorithm>
#include <cstring>

#include "platform/cp437.h"

namespace {

// Counted from the Esc itself. It bounds how much of an unfinished sequence Pending can hold
// between reads.
constexpr std::size_t LongestSequence = 64;

// Modifier bits of a terminal's key parameter (the parameter minus 1).
constexpr int Shift = 1, Alt = 2, Ctrl = 4;

KeyEvent Press(std::uint8_t c, std::uint8_t scan) { return {KeyEvent::Press, {c, scan}}; }
KeyEvent Extended(std::uint8_t scan) { return Press(0, scan); }

enum Named { None, Home, Up, PgUp, Left, Right, End, Down, PgDn, Ins, Del, F1 };  // F1 + n - 1: Fn

// The key with its modifiers as the BIOS reports it; modifiers it does not report are dropped.
void EmitNamed(int key, int mods, std::vector<KeyEvent>& out) {
  // Indexed by Named, so the order must match the enum up to Del: Left is 4 and finds 0x4B.
  // Function keys return before the lookup.
  static const std::uint8_t plain[] = {0, 0x47, 0x48, 0x49, 0x4B, 0x4D, 0x4F, 0x50, 0x51, 0x52, 0x53};
  if (key == None) return;
  if (key >= F1) {
    int n = key - F1;  // 0 for F1
    if (n >= 12) return;
    if (n >= 10) {  // F11, F12
      // One modifier wins: Alt over Ctrl over Shift. Ctrl-F12 has n = 11 and gives 0x89 + 1 =
      // 0x8A.
      int base = mods & Alt ? 0x8B : mods & Ctrl ? 0x89 : mods & Shift ? 0x87 : 0x85;
      out.push_back(Extended(static_cast<std::uint8_t>(base + n - 10)));
      return;
    }
    // Same precedence as for F11 and F12. Shift-F3 gives 0x54 + 2 = 0x56.
    int base = mods & Alt ? 0x68 : mods & Ctrl ? 0x5E : mods & Shift ? 0x54 : 0x3B;
    out.push_back(Extended(static_cast<std::uint8_t>(base + n)));
    return;
  }
  // Only these six keys have a code of their own with Ctrl. Ctrl-Up, or any of the six with Alt
  // held as well, falls through to the plain code.
  if (mods & Ctrl && !(mods & Alt)) {
    switch (key) {
      case Left: out.push_back(Extended(0x73)); return;
      case Right: out.push_back(Extended(0x74)); return;
      case End: out.push_back(Extended(0x75)); return;
      case PgDn: out.push_back(Extended(0x76)); return;
      case Home: out.push_back(Extended(0x77)); return;
      case PgUp: out.push_back(Extended(0x84)); return;
      default: break;
    }
  }
  out.push_back(Extended(plain[key]));
}

int TildeKey(int number) {
  switch (number) {
    case 1: case 7: return Home;
    case 2: return Ins;
    case 3: return Del;
    case 4: case 8: return End;
    case 5: return PgUp;
    case 6: return PgDn;
    // The numbering skips 16 and 22, hence three ranges: 15 is F5, 17 is F6, 21 is F10 and 23 is
    // F11.
    case 11: case 12: case 13: case 14: case 15: return F1 + number - 11;
    case 17: case 18: case 19: case 20: case 21: return F1 + 5 + number - 17;
    case 23: case 24: return F1 + 10 + number - 23;
    default: return None;
  }
}

int LetterKey(char final) {
  switch (final) {
    case 'A': return Up;
    case 'B': return Down;
    case 'C': return Right;
    case 'D': return Left;
    case 'H': return Home;
    case 'F': return End;
    case 'P': case 'Q': case 'R': case 'S': return F1 + final - 'P';
    default: return None;
  }
}

// Parameters of a control sequence: numbers separated by ';' (sub-parameters after ':'
// are ignored). False when the parameters are not plain numbers (private sequences).
bool ParseParameters(std::string_view p, int (&values)[2], int& count) {
  values[0] = values[1] = 0;
  count = 0;
  if (p.empty()) return true;
  if (p[0] < '0' || p[0] > ';') return false;  // '<', '=', '>', '?' mark private sequences
  int field = 0;
  bool sub = false;
  for (char c : p) {
    if (c == ';') {
      ++field;
      sub = false;
    } else if (c == ':') {
      sub = true;
    } else if (c >= '0' && c <= '9' && !sub) {
      // A value stops growing once it reaches 1000, so it never exceeds 9999 and cannot overflow.
      // Fields after the second are checked but not stored.
      if (field < 2 && values[field] < 1000) values[field] = values[field] * 10 + (c - '0');
    } else if (c < '0' || c > '9') {
      return false;
    }
  }
  // Empty fields count too: ";5" gives values 0 and 5 with a count of 2.
  count = field + 1;
  return true;
}

int ModifiersOf(const int (&values)[2], int count) {
  // "1;5" gives 5 - 1 = 4, which is Ctrl. A missing field, 0 or 1 means no modifier.
  return count >= 2 && values[1] > 1 ? values[1] - 1 : 0;
}

void EmitCsi(std::string_view params, std::string_view intermediates, char final,
             std::vector<KeyEvent>& out) {
  int values[2];
  int count;
  // Such a sequence is still used up by DecodeOne; it just yields no key.
  if (!intermediates.empty() || !ParseParameters(params, values, count)) return;
  int mods = ModifiersOf(values, count);
  switch (final) {
    case '~': EmitNamed(TildeKey(values[0]), mods, out); return;
    case '$': EmitNamed(TildeKey(values[0]), Shift, out); return;  // rxvt
    case '^': EmitNamed(TildeKey(values[0]), Ctrl, out); return;
    // EmitNamed tests Ctrl before Shift, so Shift has no effect on the code here.
    case '@': EmitNamed(TildeKey(values[0]), Ctrl | Shift, out); return;
    case 'a': EmitNamed(Up, Shift, out); return;
    case 'b': EmitNamed(Down, Shift, out); return;
    case 'c': EmitNamed(Right, Shift, out); return;
    case 'd': EmitNamed(Left, Shift, out); return;
    case 'Z': out.push_back(Extended(0x0F)); return;  // Shift-Tab
    default: EmitNamed(LetterKey(final), mods, out);
  }
}

void EmitSs3(std::string_view params, char final, std::vector<KeyEvent>& out) {
  int mods = 0;
  if (!params.empty() && params.find_first_not_of("0123456789") == std::string_view::npos)
    mods = std::max(0, params[params.size() - 1] - '1');
  static const char keypad[] = "*+,-./0123456789";
  // Parallel to keypad, 16 entries for 'j' to 'y': 'p' is index 6, the character '0' with scan
  // code 0x52.
  static const std::uint8_t keypadScan[] = {0x37, 0x4E, 0x33, 0x4A, 0x53, 0x35, 0x52, 0x4F,
                                            0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
  if (final == 'M') {
    out.push_back(Press(0x0D, 0x1C));
  } else if (final >= 'j' && final <= 'y') {
    out.push_back(Press(static_cast<std::uint8_t>(keypad[final - 'j']), keypadScan[final - 'j']));
  } else if (final >= 'a' && final <= 'd') {  // rxvt: Ctrl with the cursor keys
    static const int arrows[] = {Up, Down, Right, Left};
    EmitNamed(arrows[final - 'a'], Ctrl, out);
  } else {
    EmitNamed(LetterKey(final), mods, out);
  }
}

// Esc then a printable character: the Alt key with it, where the BIOS reports one.
void EmitAlt(std::uint8_t c, std::vector<KeyEvent>& out) {
  // Folds capitals to small letters, so Alt with 'A' and with 'a' report the same scan code.
  if (c >= 'A' && c <= 'Z') c = static_cast<std::uint8_t>(c | 0x20);
  if (c >= 'a' && c <= 'z') {
    out.push_back(Extended(KeyScanCode(c)));
  } else if (c >= '1' && c <= '9') {
    // '1' gives 0x78 and '9' gives 0x80, just below the 0x81 of '0'.
    out.push_back(Extended(static_cast<std::uint8_t>(0x78 + c - '1')));
  } else if (c == '0') {
    out.push_back(Extended(0x81));
  } else if (c == '-') {
    out.push_back(Extended(0x82));
  } else if (c == '=') {
    out.push_back(Extended(0x83));
  }
}

bool IsParameter(unsigned char c) { return c >= 0x30 && c <= 0x3F; }
// '$' is left to IsFinal because rxvt ends shifted keys with it, as in Esc [ 3 $. The three
// classes must not overlap, or the scan in DecodeOne would run past the end of such a key.
bool IsIntermediate(unsigned char c) { return c >= 0x20 && c <= 0x2F && c != '$'; }
bool IsFinal(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || c == '$'; }

int Utf8Length(unsigned char lead) {
  // 0xC0 and 0xC1 would only start overlong forms, so they give 0, as do continuation bytes and
  // anything above 0xF4.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

}  // namespace

std::size_t KeyDecoder::DecodeOne(bool final, std::vector<KeyEvent>& out) {
  // Pending must not be empty, which Drain's loop ensures. The view stays valid because Pending
  // changes only after this call returns.
  std::string_view s = Pending;
  auto c = static_cast<unsigned char>(s[0]);

  if (Swallowing != Swallow::None) {
    // Parameter bytes are dropped only until the first intermediate; after that one breaks the
    // sequence off.
    if (Swallowing == Swallow::Parameters && IsParameter(c)) return 1;
    if (IsIntermediate(c)) {
      Swallowing = Swallow::Intermediates;
      return 1;
    }
    const bool final = IsFinal(c);
    Swallowing = Swallow::None;
    if (final) return 1;
    // broken off by any other byte, which is decoded as itself
  }

  if (c == 0x1B) {
    if (s.size() == 1) {
      if (final) out.push_back(Press(0x1B, 0x01));
      return final ? 1 : 0;
    }
    auto next = static_cast<unsigned char>(s[1]);
    if (next == '[' || next == 'O') {
      std::size_t i = 2;
      if (s.size() == 2) {  // Esc and '[' or 'O' with nothing after: Alt with that key
        if (final) EmitAlt(next, out);
        return final ? 2 : 0;
      }
      if (next == '[' && s[2] == '[') {  // Linux console: F1 to F5
        // At the deadline the unfinished prefix is dropped without a key.
        if (s.size() == 3) return final ? 3 : 0;
        auto key = static_cast<unsigned char>(s[3]);
        // Only the three prefix bytes go; the fourth is decoded anew on the next round.
        if (!IsFinal(key)) return 3;
        if (key >= 'A' && key <= 'E') EmitNamed(F1 + key - 'A', 0, out);
        return 4;
      }
      while (i < s.size() && IsParameter(static_cast<unsigned char>(s[i]))) ++i;
      std::size_t endParams = i;
      while (i < s.size() && IsIntermediate(static_cast<unsigned char>(s[i]))) ++i;
      // What no terminal sends is swallowed up to its end, however the bytes arrive: the
      // part that has come is dropped now, the rest as it comes.
      const bool tooLong = i >= LongestSequence;
      if (i == s.size()) {
        if (final) return s.size();
        if (!tooLong) return 0;  // unfinished: wait for its end
        // Remembers which bytes may still follow. Esc [ and 62 digits make 64 bytes, so further
        // digits are swallowed up to the final byte.
        Swallowing = endParams < i ? Swallow::Intermediates : Swallow::Parameters;
        return s.size();
      }
      auto last = static_cast<unsigned char>(s[i]);
      if (!IsFinal(last)) return i;  // broken off by a control: dropped, the control stays
      // The whole sequence came at once, yet it is dropped just as it would be had it come in
      // pieces.
      if (tooLong) return i + 1;
      if (next == '[') {
        EmitCsi(s.substr(2, endParams - 2), s.substr(endParams, i - endParams), static_cast<char>(last), out);
      } else if (endParams == i) {
        EmitSs3(s.substr(2, endParams - 2), static_cast<char>(last), out);
      }
      return i + 1;
    }
    if (next >= 0x20 && next < 0x7F) {
      EmitAlt(next, out);
      return 2;
    }
    // The second byte stays in Pending, so Esc Esc [ A gives the Esc key and then Up.
    out.push_back(Press(0x1B, 0x01));  // Esc, then the control or character after it
    return 1;
  }

  if (c >= 0x80 && !Charset.IsUtf8()) {
    int code = Charset.KeyOf(c);
    if (code >= 0) out.push_back(Press(static_cast<std::uint8_t>(code), 0));
    return 1;
  }
  if (c >= 0x80) {
    int length = Utf8Length(c);
    if (length == 0) return 1;
    // Checks what has come before waiting for more, so a wrong byte shows at once: E2 41 drops E2
    // and then decodes 'A'.
    for (std::size_t k = 1; k < s.size() && k < static_cast<std::size_t>(length); ++k) {
      auto cont = static_cast<unsigned char>(s[k]);
      if (cont < 0x80 || cont > 0xBF) return 1;  // not a character: the lead byte is dropped
    }
    if (s.size() < static_cast<std::size_t>(length)) return final ? s.size() : 0;
    char32_t u;
    if (DecodeUtf8(s.substr(0, length), u) != length) return 1;
    int code = UnicodeToCp437(u);
    if (code >= 0) {
      out.push_back(Press(static_cast<std::uint8_t>(code), 0));
    } else {
      out.push_back({KeyEvent::Press, {.Char = static_cast<std::uint8_t>(StandInChar), .Typed = u}});
    }
    return length;
  }

  if (c == 0x03) {
    out.push_back({KeyEvent::Break, {}});
  } else if (c == 0x1A) {
    out.push_back({KeyEvent::Suspend, {}});
  } else if (c == 0x0D || c == 0x0A) {
    out.push_back(Press(0x0D, 0x1C));
  } else if (c == 0x08 || c == 0x7F || (Erase != 0 && c == Erase)) {
    // Erase is tested against 0 first; otherwise a terminal without an erase character would turn
    // Ctrl-@ into Backspace.
    out.push_back(Press(0x08, 0x0E));
  } else if (c == 0x00) {
    out.push_back(Extended(0x03));  // Ctrl-@
  } else {
    out.push_back(Press(c, KeyScanCode(c)));
  }
  return 1;
}

void KeyDecoder::Drain(bool final, std::vector<KeyEvent>& out) {
  while (!Pending.empty()) {
    std::size_t used = DecodeOne(final, out);
    if (used == 0) return;
    Pending.erase(0, used);
  }
}

void KeyDecoder::Feed(std::string_view bytes, Clock::time_point now, std::vector<KeyEvent>& out) {
  // An empty read must not touch LastByte, or it would push the deadline back for bytes already
  // waiting.
  if (bytes.empty()) return;
  Pending.append(bytes);
  LastByte = now;
  Drain(false, out);
}

void KeyDecoder::Expire(Clock::time_point now, std::vector<KeyEvent>& out) {
  if (!Waiting() || now < Deadline()) return;
  Drain(true, out);
  Swallowing = Swallow::None;  // what follows a pause is new
}
