/*
 * Searches four key rows, unshifted and shifted, and adds the position found to the row's first
 * code; other characters go through a switch.
 */
#include "platform/scancodes.h"

#include <cstring>
#include <initializer_list>

std::uint8_t KeyScanCode(std::uint8_t c) {
  static const char* rows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`", "\\zxcvbnm,./"};
  static const char* shifted[] = {"!@#$%^&*()_+", "QWERTYUIOP{}", "ASDFGHJKL:\"~", "|ZXCVBNM<>?"};
  static const std::uint8_t first[] = {0x02, 0x10, 0x1E, 0x2B};
  // strchr also finds the terminating null, so zero must leave before the search.
  if (c == 0 || c >= 0x80) return 0;
  for (int r = 0; r < 4; ++r) {
    for (const char* set : {rows[r], shifted[r]}) {
      if (const char* p = std::strchr(set, c))
        return static_cast<std::uint8_t>(first[r] + (p - set));
    }
  }
  switch (c) {
    case ' ':
      return 0x39;
    case 0x08:
    case 0x7F:
      return 0x0E;
    case 0x09:
      return 0x0F;
    case 0x0A:
    case 0x0D:
      return 0x1C;
    case 0x1B:
      return 0x01;
    case 0x1C:
      return 0x2B;
    case 0x1D:
      return 0x1B;
    case 0x1E:
      return 0x07;
    case 0x1F:
      return 0x0C;
  }
  // Ctrl letters are looked up as letters: 3 becomes 'c', at 0x2B + 3 = 0x2E.
  if (c <= 26) return KeyScanCode(static_cast<std::uint8_t>('a' + c - 1));
  return 0;
}
