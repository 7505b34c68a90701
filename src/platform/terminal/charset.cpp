/*
 * Builds the tables that draw code page 437 characters and read typed bytes on a terminal whose
 * set is not UTF-8. OfLocale asks the locale for its codeset; for UTF-8 it returns the default
 * object, otherwise it hands two conversion functions to the constructor. That picks a drawing for
 * each of the 256 characters, trying the set's own bytes, then line drawing, then ASCII, and fills
 * the key table for bytes from 80h on.
 */
#include "platform/terminal/charset.h"

#include <langinfo.h>
#include <locale.h>

#include <cctype>
#include <climits>
#include <cstring>
#include <cwchar>
#include <string_view>

#include "platform/cp437.h"

namespace {

// The glyphs outside printable ASCII: the line-drawing character that draws each (0 for
// none) and its ASCII stand-in.
struct StandIn {
  char32_t Glyph;
  char LineDrawing;
  char Ascii;
};

// Double and mixed frames fall back to the single-line pieces: ╔, ╒ and ╓ use 'l', as ┌ does.
constexpr StandIn StandIns[] = {
    {U'☺', 0, 'o'},   {U'☻', 0, 'o'},   {U'♥', 0, 'v'},   {U'♦', '`', '*'}, {U'♣', 0, '+'},
    {U'♠', 0, '+'},   {U'•', '~', '*'}, {U'◘', 0, '#'},   {U'○', 0, 'o'},   {U'◙', 0, '#'},
    {U'♂', 0, 'm'},   {U'♀', 0, 'f'},   {U'♪', 0, 'd'},   {U'♫', 0, 'd'},   {U'☼', 0, '*'},
    {U'►', 0, '>'},   {U'◄', 0, '<'},   {U'↕', 0, '|'},   {U'‼', 0, '!'},   {U'¶', 0, 'P'},
    {U'§', 0, 'S'},   {U'▬', 0, '_'},   {U'↨', 0, '|'},   {U'↑', 0, '^'},   {U'↓', 0, 'v'},
    {U'→', 0, '>'},   {U'←', 0, '<'},   {U'∟', 0, 'L'},   {U'↔', 0, '-'},   {U'▲', 0, '^'},
    {U'▼', 0, 'v'},   {U'⌂', 0, '^'},   {U'Ç', 0, 'C'},   {U'ü', 0, 'u'},   {U'é', 0, 'e'},
    {U'â', 0, 'a'},   {U'ä', 0, 'a'},   {U'à', 0, 'a'},   {U'å', 0, 'a'},   {U'ç', 0, 'c'},
    {U'ê', 0, 'e'},   {U'ë', 0, 'e'},   {U'è', 0, 'e'},   {U'ï', 0, 'i'},   {U'î', 0, 'i'},
    {U'ì', 0, 'i'},   {U'Ä', 0, 'A'},   {U'Å', 0, 'A'},   {U'É', 0, 'E'},   {U'æ', 0, 'a'},
    {U'Æ', 0, 'A'},   {U'ô', 0, 'o'},   {U'ö', 0, 'o'},   {U'ò', 0, 'o'},   {U'û', 0, 'u'},
    {U'ù', 0, 'u'},   {U'ÿ', 0, 'y'},   {U'Ö', 0, 'O'},   {U'Ü', 0, 'U'},   {U'¢', 0, 'c'},
    {U'£', '}', 'L'}, {U'¥', 0, 'Y'},   {U'₧', 0, 'P'},   {U'ƒ', 0, 'f'},   {U'á', 0, 'a'},
    {U'í', 0, 'i'},   {U'ó', 0, 'o'},   {U'ú', 0, 'u'},   {U'ñ', 0, 'n'},   {U'Ñ', 0, 'N'},
    {U'ª', 0, 'a'},   {U'º', 0, 'o'},   {U'¿', 0, '?'},   {U'⌐', 0, '-'},   {U'¬', 0, '-'},
    {U'½', 0, '%'},   {U'¼', 0, '%'},   {U'¡', 0, '!'},   {U'«', 0, '<'},   {U'»', 0, '>'},
    {U'░', 'a', ':'}, {U'▒', 'a', '%'}, {U'▓', 'a', '#'}, {U'│', 'x', '|'}, {U'┤', 'u', '+'},
    {U'╡', 'u', '+'}, {U'╢', 'u', '+'}, {U'╖', 'k', '+'}, {U'╕', 'k', '+'}, {U'╣', 'u', '+'},
    {U'║', 'x', '|'}, {U'╗', 'k', '+'}, {U'╝', 'j', '+'}, {U'╜', 'j', '+'}, {U'╛', 'j', '+'},
    {U'┐', 'k', '+'}, {U'└', 'm', '+'}, {U'┴', 'v', '+'}, {U'┬', 'w', '+'}, {U'├', 't', '+'},
    {U'─', 'q', '-'}, {U'┼', 'n', '+'}, {U'╞', 't', '+'}, {U'╟', 't', '+'}, {U'╚', 'm', '+'},
    {U'╔', 'l', '+'}, {U'╩', 'v', '+'}, {U'╦', 'w', '+'}, {U'╠', 't', '+'}, {U'═', 'q', '='},
    {U'╬', 'n', '+'}, {U'╧', 'v', '+'}, {U'╨', 'v', '+'}, {U'╤', 'w', '+'}, {U'╥', 'w', '+'},
    {U'╙', 'm', '+'}, {U'╘', 'm', '+'}, {U'╒', 'l', '+'}, {U'╓', 'l', '+'}, {U'╫', 'n', '+'},
    {U'╪', 'n', '+'}, {U'┘', 'j', '+'}, {U'┌', 'l', '+'}, {U'█', 0, '#'},   {U'▄', 0, '_'},
    {U'▌', 0, '['},   {U'▐', 0, ']'},   {U'▀', 0, '^'},   {U'α', 0, 'a'},   {U'ß', 0, 'B'},
    {U'Γ', 0, 'G'},   {U'π', '{', 'p'}, {U'Σ', 0, 'S'},   {U'σ', 0, 's'},   {U'µ', 0, 'u'},
    {U'τ', 0, 't'},   {U'Φ', 0, 'F'},   {U'Θ', 0, 'O'},   {U'Ω', 0, 'O'},   {U'δ', 0, 'd'},
    {U'∞', 0, '8'},   {U'φ', 0, 'f'},   {U'ε', 0, 'e'},   {U'∩', 0, 'n'},   {U'≡', 0, '='},
    {U'±', 'g', '+'}, {U'≥', 'z', '>'}, {U'≤', 'y', '<'}, {U'⌠', 0, '('},   {U'⌡', 0, ')'},
    {U'÷', 0, '/'},   {U'≈', 0, '~'},   {U'°', 'f', 'o'}, {U'∙', '~', '.'}, {U'·', '~', '.'},
    {U'√', 0, 'v'},   {U'ⁿ', 0, 'n'},   {U'²', 0, '2'},   {U'■', 0, '#'},   {U'\u00A0', 0, ' '},
};

// A linear search is enough, as it runs only while a charset is built; null makes the caller draw
// '?'.
const StandIn* StandInOf(char32_t glyph) {
  for (const StandIn& s : StandIns)
    if (s.Glyph == glyph) return &s;
  return nullptr;
}

// Bytes that a terminal could take for a control: C0, DEL and the C1 range of 8-bit sets.
bool Printable(std::string_view bytes) {
  for (unsigned char b : bytes)
    if (b < 0x20 || (b >= 0x7F && b < 0xA0)) return false;
  return !bytes.empty();
}

// Compares without case, dashes or underscores, so "UTF-8" and "utf8" both match; a null codeset
// gives false.
bool NamesUtf8(const char* codeset) {
  std::string name;
  for (const char* c = codeset; c && *c; ++c)
    if (*c != '-' && *c != '_') name += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
  return name == "utf8";
}

}  // namespace

TerminalCharset::TerminalCharset(bool lineDrawing, const std::function<std::string(char32_t)>& encode,
                                 const std::function<char32_t(std::uint8_t)>& decode)
    : Utf8(false) {
  for (int c = 0; c < 256; ++c) {
    char32_t u = Cp437ToUnicode(static_cast<std::uint8_t>(c));
    Glyph& g = Glyphs[c];
    if (u >= 0x20 && u < 0x7F) {
      g.Bytes = std::string(1, static_cast<char>(u));
    } else if (std::string own = encode(u); Printable(own)) {
      g.Bytes = own;
    } else if (const StandIn* s = StandInOf(u); s && lineDrawing && s->LineDrawing) {
      // Without bytes of its own in the set, ─ becomes 'q' with the flag set; where line drawing
      // is lacking it becomes '-' below.
      g = {std::string(1, s->LineDrawing), true};
    } else {
      g.Bytes = std::string(1, s ? s->Ascii : '?');
    }
  }
  for (int b = 0x80; b < 0x100; ++b) {
    char32_t u = decode(static_cast<std::uint8_t>(b));
    // A result below 0x80, including the 0 for an undecodable byte, is stored as -1, which a
    // signed 16-bit entry can hold beside codes up to 255.
    Keys[b - 0x80] = static_cast<std::int16_t>(u >= 0x80 ? UnicodeToCp437(u) : -1);
  }
}

TerminalCharset TerminalCharset::OfLocale(const char* term) {
  locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  // A locale named in the environment but not installed makes newlocale fail; the plain C locale
  // then serves.
  if (!locale) locale = newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
  if (!locale) return TerminalCharset();
  if (NamesUtf8(nl_langinfo_l(CODESET, locale))) {
    freelocale(locale);
    return TerminalCharset();
  }
  // The C library converts in the thread's locale; wide characters are Unicode here.
  locale_t before = uselocale(locale);
  // Each character starts from a fresh state, so no conversion affects the next.
  auto encode = [](char32_t u) {
    char bytes[MB_LEN_MAX];
    std::mbstate_t state{};
    std::size_t n = std::wcrtomb(bytes, static_cast<wchar_t>(u), &state);
    return n == static_cast<std::size_t>(-1) ? std::string() : std::string(bytes, n);
  };
  auto decode = [](std::uint8_t byte) {
    wchar_t w;
    std::mbstate_t state{};
    char c = static_cast<char>(byte);
    // Only a byte that is a whole character counts: the lead byte of a multi-byte character makes
    // mbrtowc return -2 and decodes to 0.
    return std::mbrtowc(&w, &c, 1, &state) == 1 ? static_cast<char32_t>(w) : U'\0';
  };
  // Must run before the old locale is put back, since both functions convert in the thread's
  // locale. The object keeps only the results, so the locale can be freed afterwards.
  TerminalCharset charset(HasLineDrawing(term), encode, decode);
  uselocale(before);
  freelocale(locale);
  return charset;
}

bool HasLineDrawing(const char* term) {
  // The consoles of the PC (ANSI.SYS and its likes) and of Sun workstations lack it;
  // every terminal descended from the VT100 has it.
  std::string_view type = term ? term : "";
  // Compares the part before the first dash: "sun-color" is refused as "sun", while
  // "xterm-256color" passes. A null type, taken as empty, passes too.
  for (std::string_view lacking : {"ansi", "sun"})
    if (type.substr(0, type.find('-')) == lacking) return false;
  return true;
}
