// Code page 437, the PC's character set, and its meeting with Unicode and UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The Unicode code point of the glyph the PC shows for a code page 437 byte
// (codes 00h to 1Fh and 7Fh included: they are drawn, never acted on).
char32_t Cp437ToUnicode(std::uint8_t c);

// The code page 437 byte for a code point; -1 when the code page lacks it.
// Code points below 80h map to themselves.
int UnicodeToCp437(char32_t u);

// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t u);

// Every byte as its glyph, in UTF-8.
std::string Cp437ToUtf8(std::string_view s);
void AppendCp437ToUtf8(std::string& out, std::string_view s);

// Like Cp437ToUtf8, but bytes below 20h and 7Fh stay as they are (for names and
// text that the host gives back: file names, environment values).
std::string Cp437TextToUtf8(std::string_view s);

// True when s is well-formed UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(std::string_view s);

// Decodes one UTF-8 sequence at the start of s. Returns its length in bytes, or 0
// when s does not begin with a complete well-formed sequence.
int DecodeUtf8(std::string_view s, char32_t& out);

// What the screen shows for a character that code page 437 lacks: the small black square
// (FEh), which no rule, prompt or file name gives a meaning to, as "?" or "." would.
inline constexpr char StandInChar = '\xFE';

// Host text to code page 437: valid UTF-8 is decoded and each character becomes its
// code page 437 byte, or StandInChar where the code page lacks it; any other text is taken
// byte for byte.
std::string HostToCp437(std::string_view s);

// Host text as it is, but for its control characters (below 20h, and 7Fh), which become
// their glyphs: nothing in a name then reaches a terminal as a command.
std::string ControlsAsGlyphs(std::string_view host);
