// Rule files that no one would write on purpose: binary garbage, control characters,
// escape sequences, files that are no files, and files that change while they are read.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "runs.h"

namespace {

using namespace hardening;

// A megabyte of bytes from a seeded generator. Character 26 would end the file at once,
// so it never appears: the whole megabyte is read.
std::string GarbageBytes(std::size_t size) {
  std::mt19937 gen(20261220);
  std::string s(size, '\0');
  for (char& c : s) {
    c = static_cast<char>(gen() & 0xFF);
    if (c == 26) c = 0;
  }
  return s;
}

void AppendUtf8(std::string& s, char32_t u) {
  if (u < 0x80) {
    s += static_cast<char>(u);
  } else if (u < 0x800) {
    s += static_cast<char>(0xC0 | (u >> 6));
    s += static_cast<char>(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    s += static_cast<char>(0xE0 | (u >> 12));
    s += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (u >> 18));
    s += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (u & 0x3F));
  }
}

// Well-formed UTF-8 of random characters, so that the file is decoded on the way in.
std::string GarbageUtf8(std::size_t size) {
  std::mt19937 gen(1996);
  std::string s;
  while (s.size() < size) {
    char32_t u = gen() % 0x10FFFF + 1;
    if (gen() % 2) u &= 0x7F;  // half of them ASCII, where the tokens are
    if (u == 26 || u == 0 || (u >= 0xD800 && u <= 0xDFFF)) continue;
    AppendUtf8(s, u);
  }
  return s;
}

// Lines as the reader counts them: each ends at CR, CR LF or LF, or at the end of the file.
int LinesIn(const std::string& s) {
  int lines = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
    if (s[i] == '\r' || s[i] == '\n') ++lines;
  }
  if (!s.empty() && s.back() != '\r' && s.back() != '\n') ++lines;
  return lines;
}

const std::string Blank13(13, ' ');

TEST(Garbage, BinaryBytesAreReadToTheEndAndHaveNoGoal) {
  TempDir dir;
  std::string garbage = GarbageBytes(1 << 20);
  dir.Write("rules", garbage);
  RunResult r = RunRules(dir, {keys::Snap(), keys::Break()});
  ExpectOrderlyEnd(r, 1);
  EXPECT_TRUE(r.Snapshots.empty()) << "no key is awaited";
  Loaded l = LoadRules(dir);
  EXPECT_EQ(l.ExitCode, 1);
  EXPECT_EQ(l.Lines, LinesIn(garbage));
  EXPECT_EQ(Trimmed(l.Shot, 19), Blank13 + "No goal statement found!");
}

TEST(Garbage, RandomCharactersStopAtTheFirstBadStatement) {
  TempDir dir;
  dir.Write("rules", GarbageUtf8(1 << 20));
  RunResult r = RunRules(dir, {keys::Snap(), keys::Enter(), keys::Snap(), keys::Break()});
  ExpectOrderlyEnd(r, 1);
  ASSERT_EQ(r.Snapshots.size(), 1u);
  EXPECT_EQ(ReportRow(r.Snapshots[0], 1), "Parsing error: = expected, not \"?\"");
  EXPECT_EQ(ReportRow(r.Snapshots[0], 2), "Error occurred at line 1323");
  EXPECT_EQ(ReportRow(r.Snapshots[0], 3), "Press any key to continue");
}

}  // namespace
