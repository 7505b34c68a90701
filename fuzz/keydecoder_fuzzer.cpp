// Terminal input decoded fed whole and fed in pieces within the Esc timeout: the keys must
// be the same. The first byte chooses the charset and the erase character; then each piece
// is a length byte and that many bytes.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/keydecoder.h"

namespace {

using Events = std::vector<KeyEvent>;

Events Decode(const std::vector<std::string_view>& pieces, std::uint8_t erase, const TerminalCharset& charset) {
  KeyDecoder d(erase, charset);
  Events out;
  const auto t = KeyDecoder::Clock::now();
  for (std::string_view piece : pieces) d.Feed(piece, t, out);
  d.Expire(t + KeyDecoder::EscTimeout, out);
  if (d.Waiting()) {
    std::fprintf(stderr, "the decoder still waits after its timeout\n");
    std::abort();
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t choice = data[0];
  // UTF-8, or a Latin-1 terminal
  const TerminalCharset charset =
      (choice & 1) ? TerminalCharset()
                   : TerminalCharset(
                         false, [](char32_t u) { return u < 0x100 ? std::string(1, static_cast<char>(u)) : std::string(); },
                         [](std::uint8_t byte) { return static_cast<char32_t>(byte); });
  const std::uint8_t erase = (choice & 2) ? 0x7F : 0x08;
  std::vector<std::string_view> pieces;
  std::string whole;
  for (std::size_t i = 1; i < size;) {
    const std::size_t length = std::min<std::size_t>(data[i], size - i - 1);
    pieces.emplace_back(reinterpret_cast<const char*>(data + i + 1), length);
    whole.append(pieces.back());
    i += 1 + length;
  }
  if (Decode({whole}, erase, charset) != Decode(pieces, erase, charset)) {
    std::fprintf(stderr, "fed whole and in %zu pieces, the bytes decode differently\n", pieces.size());
    std::abort();
  }
  return 0;
}
