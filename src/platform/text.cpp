/*
 * Builds and edits the fixed-size text. Counts are cut to what the text or its buffer can hold
 * before CopyChars moves anything, so a request that is too long is shortened and does not fail.
 */
#include "platform/text.h"

#include <algorithm>
#include <cstring>

Text::Text(const char* s) : Text(s, std::strlen(s)) {}

namespace {

// Most texts are a few characters: a call of the C library would cost more than the copy.
void CopyChars(char* to, const char* from, std::size_t n) {
  if (n > 16) {
    std::memmove(to, from, n);
    return;
  }
  for (std::size_t i = 0; i < n; ++i) to[i] = from[i];
}

}  // namespace

Text::Text(const char* s, std::size_t n) { Assign(std::string_view(s, n)); }

void Text::Assign(std::string_view s) {
  Len = static_cast<std::uint8_t>(std::min<std::size_t>(s.size(), MaxLength));
  CopyChars(Chars, s.data(), Len);
}

void Text::Delete(int n) {
  n = std::clamp(n, 0, static_cast<int>(Len));
  // Source and target may overlap, so the copy must run front to back: deleting 2 from "abcd"
  // moves c, then d, to the start.
  CopyChars(Chars, Chars + n, static_cast<std::size_t>(Len - n));
  Len = static_cast<std::uint8_t>(Len - n);
}

Text Text::Copy(int start, int count) const {
  start = std::clamp(start, 0, static_cast<int>(Len));
  // The limit counts from the clamped start: with 5 characters, Copy(3, 10) gives 2 and Copy(9, 1)
  // none.
  count = std::clamp(count, 0, Len - start);
  return Text(Chars + start, count);
}

int Text::Find(char c) const {
  const void* p = std::memchr(Chars, c, Len);
  return p ? static_cast<int>(static_cast<const char*>(p) - Chars) : -1;
}

Text& Text::Append(std::string_view s) {
  const int n = static_cast<int>(std::min<std::size_t>(s.size(), static_cast<std::size_t>(MaxLength - Len)));
  CopyChars(Chars + Len, s.data(), static_cast<std::size_t>(n));
  Len = static_cast<std::uint8_t>(Len + n);
  return *this;
}
