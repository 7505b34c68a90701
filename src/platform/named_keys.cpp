/*
 * Computes function-key codes from a base per modifier, takes the Ctrl forms of six cursor keys
 * from a switch, and reads the rest from a table.
 */
#include "platform/named_keys.h"

std::uint8_t NamedKeyScan(NamedKey key, KeyModifiers mods, int functionKey) {
  if (key == NamedKey::F1) {
    const int n = functionKey - 1;  // 0 for F1
    if (n < 0 || n >= 12) return 0;
    // F11 and F12 have bases of their own: Alt with F12 gives 0x8B + 11 - 10 = 0x8C.
    if (n >= 10) {
      const int base = mods.Alt ? 0x8B : mods.Ctrl ? 0x89 : mods.Shift ? 0x87 : 0x85;
      return static_cast<std::uint8_t>(base + n - 10);
    }
    const int base = mods.Alt ? 0x68 : mods.Ctrl ? 0x5E : mods.Shift ? 0x54 : 0x3B;
    return static_cast<std::uint8_t>(base + n);
  }
  if (mods.Ctrl && !mods.Alt) {
    switch (key) {
      case NamedKey::Left: return 0x73;
      case NamedKey::Right: return 0x74;
      case NamedKey::End: return 0x75;
      case NamedKey::PgDn: return 0x76;
      case NamedKey::Home: return 0x77;
      case NamedKey::PgUp: return 0x84;
      default: break;
    }
  }
  // Indexed by enumerator, so the order must match NamedKey; F1 has already returned.
  static const std::uint8_t plain[] = {0x47, 0x48, 0x49, 0x4B, 0x4D, 0x4F, 0x50, 0x51, 0x52, 0x53};
  return plain[static_cast<int>(key)];
}
