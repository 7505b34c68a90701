/*
 * Turns a browser key name and its modifiers into a character and scan code pair, a break, or
 * nothing. BrowserKey tries the break names first, then the fixed keys, the cursor keys and the
 * function keys, and takes what is left as a single character, where CharacterKey applies Ctrl or
 * Alt.
 */
#include "platform/web/browser_keys.h"

#include <cstring>

#include "platform/cp437.h"
#include "platform/scancodes.h"

namespace {

BrowserInput Press(std::uint8_t c, std::uint8_t scan) { return {BrowserInput::Press, {c, scan}}; }
// Character 0 marks a key known by its scan code alone. A scan code of 0 means that there is no
// such key, and gives None.
BrowserInput Extended(std::uint8_t scan) { return scan ? Press(0, scan) : BrowserInput{}; }

struct Named {
  const char* Name;
  NamedKey Key;
};
constexpr Named NamedKeys[] = {
    {"Home", NamedKey::Home}, {"ArrowUp", NamedKey::Up},       {"PageUp", NamedKey::PgUp},
    {"ArrowLeft", NamedKey::Left}, {"ArrowRight", NamedKey::Right}, {"End", NamedKey::End},
    {"ArrowDown", NamedKey::Down}, {"PageDown", NamedKey::PgDn}, {"Insert", NamedKey::Ins},
    {"Delete", NamedKey::Del},
};

// F1 to F12; 0 for any other name.
int FunctionKeyNumber(std::string_view key) {
  if (key.size() < 2 || key.size() > 3 || key[0] != 'F') return 0;
  int n = 0;
  for (char c : key.substr(1)) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n >= 1 && n <= 12 ? n : 0;
}

// Alt with a character key, where the BIOS reports one (letters, digits, '-' and '=').
BrowserInput AltKey(std::uint8_t c) {
  if (c >= 'A' && c <= 'Z') c = static_cast<std::uint8_t>(c | 0x20);
  if (c >= 'a' && c <= 'z') return Extended(KeyScanCode(c));
  // The digits run on from 78h: '1' gives 78h and '9' gives 80h, so '0' follows at 81h.
  if (c >= '1' && c <= '9') return Extended(static_cast<std::uint8_t>(0x78 + c - '1'));
  if (c == '0') return Extended(0x81);
  if (c == '-') return Extended(0x82);
  if (c == '=') return Extended(0x83);
  return {};
}

BrowserInput CharacterKey(char32_t u, KeyModifiers mods) {
  const int code = UnicodeToCp437(u);
  if (code < 0) return {};
  const auto c = static_cast<std::uint8_t>(code);
  // Ctrl and Alt together, as AltGr is often reported, pass both tests and give the plain
  // character.
  if (mods.Alt && !mods.Ctrl) return AltKey(c);
  if (mods.Ctrl && !mods.Alt) {
    // Setting bit 20h folds capitals onto small letters, so Ctrl-A and Ctrl-Shift-A both give
    // control code 1.
    const std::uint8_t letter = c | 0x20;
    if (letter == 'c') return {BrowserInput::Break, {}};
    if (letter == 'z') return {};  // the terminal's suspend key: a tab cannot stop
    if (letter >= 'a' && letter <= 'z') {
      const auto control = static_cast<std::uint8_t>(letter - 'a' + 1);
      return Press(control, KeyScanCode(control));
    }
    return {};
  }
  return Press(c, c < 0x80 ? KeyScanCode(c) : 0);
}

}  // namespace

BrowserInput BrowserKey(std::string_view key, KeyModifiers mods) {
  if (key == "Cancel" || (key == "Pause" && mods.Ctrl)) return {BrowserInput::Break, {}};
  if (key == "Enter") return Press(0x0D, 0x1C);
  if (key == "Escape") return Press(0x1B, 0x01);
  if (key == "Backspace") return Press(0x08, 0x0E);
  if (key == "Tab") return mods.Shift ? Extended(0x0F) : Press(0x09, 0x0F);
  for (const Named& n : NamedKeys)
    if (key == n.Name) return Extended(NamedKeyScan(n.Key, mods));
  // A lone "F" gives 0 here and goes on to be typed as a letter.
  if (int f = FunctionKeyNumber(key)) return Extended(NamedKeyScan(NamedKey::F1, mods, f));
  char32_t u;
  // The one character must use up the whole name: "Shift" decodes to S with length 1, not 5, and
  // is ignored.
  if (!key.empty() && DecodeUtf8(key, u) == static_cast<int>(key.size())) return CharacterKey(u, mods);
  return {};
}
