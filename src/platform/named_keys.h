// The keys of a PC keyboard that give no character (cursor, editing and function keys),
// as the scan codes the BIOS reports for them with Shift, Ctrl or Alt held.
#pragma once

#include <cstdint>

enum class NamedKey { Home, Up, PgUp, Left, Right, End, Down, PgDn, Ins, Del, F1 };

struct KeyModifiers {
  bool Shift = false, Ctrl = false, Alt = false;
};

// The scan code of Key, or of F1 + N for the function key N + 1 (F1 to F12); modifiers
// the BIOS does not report with a key are dropped. 0 past F12.
std::uint8_t NamedKeyScan(NamedKey key, KeyModifiers mods = {}, int functionKey = 1);
