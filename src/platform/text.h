// Text: the system's string. At most 255 code page 437 characters, held by value
// (a length and the characters, like the PC's own strings), compared exactly.
// Joins keep the first 255 characters and drop the rest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

class Text {
 public:
  static constexpr int MaxLength = 255;

  Text() = default;
  Text(const char* s);                  // NOLINT: texts are written as literals everywhere
  Text(const char* s, std::size_t n);
  explicit Text(std::string_view s) : Text(s.data(), s.size()) {}
  static Text Char(char c) { return Text(&c, 1); }
  // Holds the first 255 characters of S, as Text(S) would.
  void Assign(std::string_view s);

  int Length() const { return Len; }
  bool IsEmpty() const { return Len == 0; }
  const char* Data() const { return Chars; }
  std::string_view View() const { return {Chars, Len}; }
  char operator[](int i) const { return Chars[i]; }
  char& operator[](int i) { return Chars[i]; }

  // Keeps the first n characters (n <= Length()).
  void Truncate(int n) {
    if (n >= 0 && n < Len) Len = static_cast<std::uint8_t>(n);
  }
  // Removes the first n characters.
  void Delete(int n);
  // The characters from position start (from 0), at most count of them.
  Text Copy(int start, int count) const;
  // Position (from 0) of the first c, or -1.
  int Find(char c) const;

  Text& operator+=(const Text& t) { return Append(t.View()); }
  // Adds the characters of S, as far as they fit.
  Text& Append(std::string_view s);
  Text& operator+=(char c) {
    if (Len < MaxLength) Chars[Len++] = c;
    return *this;
  }
  friend Text operator+(Text a, const Text& b) { return a += b; }

  friend bool operator==(const Text& a, const Text& b) { return a.View() == b.View(); }
  friend bool operator==(const Text& a, const char* b) { return a.View() == std::string_view(b); }

 private:
  std::uint8_t Len = 0;
  char Chars[MaxLength];
};

// Where words go piece by piece: the console's WriteText on the screen, or a collector.
using TextSink = std::function<void(const Text&)>;
