#include "platform/text.h"

#include <algorithm>
#include <cstring>

Text::Text(const char* s) : Text(s, std::strlen(s)) {}

Text::Text(const char* s, std::size_t n) {
  Len = static_cast<std::uint8_t>(std::min<std::size_t>(n, MaxLength));
  std::memcpy(Chars, s, Len);
}

void Text::Delete(int n) {
  n = std::clamp(n, 0, static_cast<int>(Len));
  std::memmove(Chars, Chars + n, Len - n);
  Len = static_cast<std::uint8_t>(Len - n);
}

Text Text::Copy(int start, int count) const {
  start = std::clamp(start, 0, static_cast<int>(Len));
  count = std::clamp(count, 0, Len - start);
  return Text(Chars + start, count);
}

int Text::Find(char c) const {
  const void* p = std::memchr(Chars, c, Len);
  return p ? static_cast<int>(static_cast<const char*>(p) - Chars) : -1;
}

Text& Text::operator+=(const Text& t) {
  int n = std::min(t.Len + 0, MaxLength - Len);
  std::memmove(Chars + Len, t.Chars, n);
  Len = static_cast<std::uint8_t>(Len + n);
  return *this;
}
