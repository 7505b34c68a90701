/*
 * Converts between code page 437 bytes, Unicode code points and UTF-8. Glyphs gives the code point
 * for each byte, and UnicodeToCp437 searches a reverse map built from it. Host text is decoded by
 * DecodeUtf8 and then mapped to bytes, while text for the host goes through the table and
 * AppendUtf8.
 */
#include "platform/cp437.h"

#include <array>
#include <unordered_map>

namespace {

constexpr std::array<char32_t, 256> Glyphs = {
#include "platform/cp437_table.inc"
};


}  // namespace

// The lead byte carries the top bits and each following byte six more: 2588h becomes E2 96 88. The
// value is not checked, so callers must pass a valid code point.
void AppendUtf8(std::string& out, char32_t u) {
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (u >> 18));
    out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

char32_t Cp437ToUnicode(std::uint8_t c) { return Glyphs[c]; }

int UnicodeToCp437(char32_t u) {
  if (u < 0x80) return static_cast<int>(u);
  // Built on the first lookup at or above 80h and kept. Glyphs below 80h are left out because the
  // early return answers for them; emplace keeps the lowest byte if a glyph occurs twice.
  static const std::unordered_map<char32_t, int> reverse = [] {
    std::unordered_map<char32_t, int> m;
    for (int i = 1; i < 256; ++i)
      if (Glyphs[i] >= 0x80) m.emplace(Glyphs[i], i);
    return m;
  }();
  auto it = reverse.find(u);
  return it == reverse.end() ? -1 : it->second;
}

void AppendCp437ToUtf8(std::string& out, std::string_view s) {
  // Printable ASCII is its own glyph: it goes over in runs.
  for (std::size_t i = 0; i < s.size();) {
    std::size_t end = i;
    while (end < s.size() && s[end] >= 0x20 && s[end] < 0x7F) ++end;
    out.append(s.data() + i, end - i);
    if (end == s.size()) break;
    AppendUtf8(out, Glyphs[static_cast<unsigned char>(s[end])]);
    i = end + 1;
  }
}

std::string Cp437ToUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  AppendCp437ToUtf8(out, s);
  return out;
}

std::string Cp437TextToUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (unsigned char c : s) AppendUtf8(out, c < 0x20 || c == 0x7F ? c : Glyphs[c]);
  return out;
}

int DecodeUtf8(std::string_view s, char32_t& out) {
  if (s.empty()) return 0;
  auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char c = b(0);
  int n;
  char32_t u;
  if (c < 0x80) {
    out = c;
    // Lead bytes C0h and C1h are refused, as they could only begin overlong forms of ASCII.
    return 1;
  } else if (c >= 0xC2 && c <= 0xDF) {
    n = 2, u = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3, u = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4, u = c & 0x07;
  } else {
    return 0;
  }
  if (s.size() < static_cast<std::size_t>(n)) return 0;
  for (int i = 1; i < n; ++i) {
    if ((b(i) & 0xC0) != 0x80) return 0;
    u = (u << 6) | (b(i) & 0x3F);
  }
  // Catches what the byte patterns let through: E0 80 80 (overlong), ED A0 80 (surrogate D800h)
  // and F4 90 80 80 (above 10FFFFh). The caller's out is written only on success.
  if ((n == 3 && u < 0x800) || (n == 4 && (u < 0x10000 || u > 0x10FFFF)) ||
      (u >= 0xD800 && u <= 0xDFFF))
    return 0;
  out = u;
  return n;
}

bool IsValidUtf8(std::string_view s) {
  while (!s.empty()) {
    char32_t u;
    int n = DecodeUtf8(s, u);
    if (n == 0) return false;
    s.remove_prefix(n);
  }
  return true;
}

std::string HostToCp437(std::string_view s) {
  // One malformed sequence makes the whole text go over unchanged. The check also ensures that n
  // is never 0 below, where the loop would not advance.
  if (!IsValidUtf8(s)) return std::string(s);
  std::string out;
  while (!s.empty()) {
    char32_t u;
    int n = DecodeUtf8(s, u);
    int c = UnicodeToCp437(u);
    out += c < 0 ? StandInChar : static_cast<char>(c);
    s.remove_prefix(n);
  }
  return out;
}

std::string ControlsAsGlyphs(std::string_view host) {
  std::string out;
  out.reserve(host.size());
  for (unsigned char c : host) {
    // Bytes of a multi-byte UTF-8 sequence are all 80h or above, so this test cannot split one.
    if (c < 0x20 || c == 0x7F) {
      AppendUtf8(out, Glyphs[c]);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}
