// The scan codes of a US-layout PC keyboard, for keys that give a character.
#pragma once

#include <cstdint>

// The scan code of the key that types C (Ctrl letters and controls included); 0 when no
// key of the layout types it.
std::uint8_t KeyScanCode(std::uint8_t c);
