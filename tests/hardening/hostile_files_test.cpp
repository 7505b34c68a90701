// Rule files that no one would write on purpose: binary garbage, control characters,
// escape sequences, files that are no files, and files that change while they are read.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <fstream>
#include <random>
#include <vector>
#include <string>

#include "control/end_reason.h"
#include "platform/cp437.h"
#include "platform/textfile.h"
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

std::string Repeat(const std::string& s, int n) {
  std::string all;
  for (int i = 0; i < n; ++i) all += s;
  return all;
}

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

// Characters outside code page 437 read as the stand-in, which ends no statement: random
// characters, half of them ASCII, read to the end of the file, where no goal was found.
TEST(Garbage, RandomCharactersReadToTheEndAndHaveNoGoal) {
  TempDir dir;
  const std::string garbage = GarbageUtf8(1 << 20);
  dir.Write("rules", garbage);
  RunResult r = RunRules(dir, {keys::Snap(), keys::Break()});
  ExpectOrderlyEnd(r, 1);
  EXPECT_TRUE(r.Snapshots.empty()) << "no key is awaited";
  Loaded l = LoadRules(dir);
  EXPECT_EQ(l.ExitCode, 1);
  EXPECT_EQ(l.Lines, LinesIn(garbage));
  EXPECT_EQ(Trimmed(l.Shot, 19), Blank13 + "No goal statement found!");
}

TEST(Garbage, AfterTheEndOfFileCharacterChangesNothingBeforeIt) {
  // The text before character 26 is well-formed UTF-8 and reads as code page 437 (82h is
  // é), whatever bytes follow the end of the file.
  for (const std::string& after : {std::string(), std::string("\xFF"), std::string("\xC3"), GarbageBytes(5000)}) {
    TempDir dir;
    dir.Write("rules", "goal caf\xC3\xA9\r\n\x1A" + after);
    RunResult r = RunRules(dir, {keys::Snap(), keys::Enter()});
    ExpectOrderlyEnd(r, 1);
    ASSERT_EQ(r.Snapshots.size(), 1u);
    EXPECT_EQ(Cells(r.Snapshots[0], 1, 37, 20), "Parsing error: ( expected, not \"caf\x82\"");
  }
}

TEST(Garbage, Utf8CharactersOfControlGlyphsEndNoLine) {
  // U+266A and U+25D9 are the glyphs of 0Dh and 0Ah: in a UTF-8 file they are characters
  // of the line, never its end.
  TempDir dir;
  dir.Write("rules", "intro = a \u266A b \u25D9 c.\r\ngoal y\r\n");
  RunResult r = RunRules(dir, {keys::Snap(), keys::Enter()});
  ExpectOrderlyEnd(r, 1);
  ASSERT_EQ(r.Snapshots.size(), 1u);
  EXPECT_EQ(ReportRow(r.Snapshots[0], 2), "Error occurred at line 2");
  Loaded l = LoadRules(dir, {keys::Enter()});
  EXPECT_EQ(l.KnowledgeBase, "intro a \u266A b \u25D9 c\n");
}

// Every control character that can stand inside a line: 0 to 31 and 127, but for the
// line ends (10, 13) and the end of the file (26).
std::string Controls() {
  std::string s;
  for (int c = 0; c < 32; ++c)
    if (c != 10 && c != 13 && c != 26) s += static_cast<char>(c);
  return s + '\x7f';
}

std::string Glyphs(const std::string& s) { return Cp437ToUtf8(s); }

TEST(ControlCharacters, AreKeptInNamesValuesPromptsAndIntroLines) {
  const std::string c = Controls();
  TempDir dir;
  dir.Write("rules", "prompt (n" + c + ") = q" + c + "?\r\nif a" + c + " = v" + c + " then g = x" + c +
                         ".\r\ngoal (g" + c + ")\r\nintro = i" + c + ".\r\n");
  Loaded l = LoadRules(dir);
  EXPECT_EQ(l.ExitCode, -1);
  EXPECT_EQ(l.KnowledgeBase, "rule 1: [" + Glyphs("a" + c + "=v" + c) + "] => [" + Glyphs("g=x" + c) + "]\n" +
                                 "attr g (concluded): " + Glyphs("x" + c) + "\n" +
                                 "attr " + Glyphs("a" + c) + ": " + Glyphs("v" + c) + "\n" +
                                 "attr " + Glyphs("n" + c) + ": | prompt " + Glyphs("q" + c) + "\n" +
                                 "goal " + Glyphs("g" + c) + "\n" +
                                 "intro " + Glyphs("i" + c) + "\n");
}

TEST(ControlCharacters, AreDrawnAsGlyphsWhereTheConsoleDoesNotActOnThem) {
  TempDir dir;
  dir.Write("rules", "goal x" + Controls() + "\r\n");
  RunResult r = RunRules(dir, {keys::Snap(), keys::Enter()});
  ExpectOrderlyEnd(r, 1);
  ASSERT_EQ(r.Snapshots.size(), 1u);
  const Screen& s = r.Snapshots[0];
  std::string opening = "Parsing error: ( expected, not \"";
  int at = static_cast<int>(opening.size()) + 1;
  EXPECT_EQ(Cells(s, 1, at - 1, 20), opening);
  // The bell sounds and leaves no cell; the backspace steps back over character 6, which
  // the tab then covers. Everything else is a glyph in video memory.
  std::string shown = std::string("x\0\1\2\3\4\5\t\v\f", 10);
  for (int ch = 14; ch < 32; ++ch)
    if (ch != 26) shown += static_cast<char>(ch);
  shown += "\x7f\"";
  EXPECT_EQ(Cells(s, at, at - 1 + static_cast<int>(shown.size()), 20), shown);
  EXPECT_EQ(Trimmed(s, 20), Glyphs(opening + shown));
  EXPECT_EQ(ReportRow(s, 2), "Error occurred at line 1");
  EXPECT_EQ(ReportRow(s, 3), "Press any key to continue");
}

TEST(EscapeSequences, AreDrawnAsGlyphsInVideoMemory) {
  struct {
    std::string Token, Shown;
  } cases[] = {
      {"\x1b[2J", "\x1b[2J"},
      {"\x1b]0;title\x07", "\x1b]0;title"},  // the bell leaves no cell
      {"\x1b[1;31m\x1b[H\x1b" "c", "\x1b[1;31m\x1b[H\x1b" "c"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    std::string name = "\x1b[H" + c.Token;
    dir.Write(name, "goal " + c.Token + "\r\n");
    RunResult r = RunHeadless({.Args = {name}, .WorkingDirectory = dir.Path}, {keys::Snap(), keys::Enter()},
                              ProgramMain);
    ExpectOrderlyEnd(r, 1);
    ASSERT_EQ(r.Snapshots.size(), 1u);
    const Screen& s = r.Snapshots[0];
    std::string report = "Parsing error: ( expected, not \"" + c.Shown + "\"";
    EXPECT_EQ(Cells(s, 1, static_cast<int>(report.size()), 20), report);
    EXPECT_EQ(Trimmed(s, 20), Glyphs(report));
    EXPECT_NE(Trimmed(s, 20).find("\u2190"), std::string::npos) << "the glyph of 1Bh";
    EXPECT_EQ(Trimmed(s, 18), Blank13 + Glyphs("Loading file \x1b[H" + c.Shown));
  }
}

// What the file dialog says of a name that opens no readable file.
void ExpectNotFound(const RunResult& r) {
  ExpectOrderlyEnd(r, 1);
  ASSERT_EQ(r.Snapshots.size(), 1u);
  EXPECT_EQ(Trimmed(r.Snapshots[0], 19), Blank13 + "I can't find the file you want!");
  EXPECT_EQ(Trimmed(r.Snapshots[0], 20), Blank13 + "Press any key to continue (<esc> to exit)");
}

TEST(NoReadableFile, IsNotFound) {
  struct {
    const char* What;
    std::function<void(const std::string& path)> Make;
  } cases[] = {
      {"a directory", [](const std::string& p) { std::filesystem::create_directory(p); }},
      {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
      {"a FIFO with a writer", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
      {"a link to itself", [](const std::string& p) { std::filesystem::create_symlink("rules", p); }},
      {"a link to nothing", [](const std::string& p) { std::filesystem::create_symlink("gone", p); }},
      {"a device", [](const std::string& p) { std::filesystem::create_symlink("/dev/zero", p); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TempDir dir;
    std::string path = dir.Path + "/rules";
    c.Make(path);
    int writer = -1;
    if (std::string(c.What) == "a FIFO with a writer") {
      int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
      writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
      ASSERT_GE(writer, 0);
      ASSERT_EQ(::write(writer, "goal (g)\r\n", 10), 10);
      ::close(reader);
    }
    ExpectNotFound(RunRules(dir, {keys::Snap(), keys::Esc()}));
    if (writer >= 0) ::close(writer);
  }
}

bool OpenIsDenied(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd >= 0) ::close(fd);
  return fd < 0 && errno == EACCES;
}

TEST(NoReadableFile, PermissionDeniedIsNotFound) {
  TempDir dir;
  std::string path = dir.Write("rules", "goal (g)\r\n");
  ASSERT_EQ(::chmod(path.c_str(), 0), 0);
  if (!OpenIsDenied(path)) {
    // Root reads whatever the mode says; the kernel still refuses it a write-only attribute.
    std::filesystem::remove(path);
    std::filesystem::create_symlink("/sys/bus/cpu/drivers_probe", path);
    if (!OpenIsDenied(path)) GTEST_SKIP() << "this user may read any file, and no write-only sysfs file is at hand";
  }
  ExpectNotFound(RunRules(dir, {keys::Snap(), keys::Esc()}));
}

TEST(NoReadableFile, AFailingReadEndsAtOnceWithTheGoodbyeScreen) {
  // Reading a process's memory from address 0 fails with an I/O error.
  RunResult r = RunHeadless({.Args = {"/proc/self/mem"}}, {keys::Snap(), keys::Esc()}, ProgramMain);
  ExpectOrderlyEnd(r, ReadFaultExitCode);
  EXPECT_TRUE(r.Snapshots.empty()) << "no key is awaited";
  EXPECT_EQ(EndReason(r.ExitCode, 0), "quimbrel: /proc/self/mem: reading the file failed: Input/output error\n");
}

int OpenDescriptors() {
  int n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

TEST(NoReadableFile, NoEndLeavesTheRuleFileOpen) {
  struct {
    const char* What;
    std::string Name, Content;
    std::size_t HeapLimit;
  } cases[] = {
      {"loaded", "rules", "goal (g)\r\n", 0},
      {"parsing error", "rules", "goal g\r\n", 0},
      {"no goal", "rules", "if a = b then c = d.\r\n", 0},
      {"heap exhausted", "rules", Repeat("if a = b then c = d.\r\n", 1000), 16 << 10},
      {"failed read", "/proc/self/mem", "", 0},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.Write("rules", c.Content);
    int before = OpenDescriptors();
    RunResult r = RunHeadless({.Args = {c.Name}, .WorkingDirectory = dir.Path, .HeapLimit = c.HeapLimit},
                              {keys::Enter(), keys::Break()}, ProgramMain);
    EXPECT_EQ(r.Failure, "") << c.What;
    EXPECT_EQ(OpenDescriptors(), before) << c.What;
  }
}

// A file that changes while it is read. Loading waits for no key between its first and
// its last line, so a whole run cannot stop at a chosen point in the middle: the change is
// made between two line reads through the text file service that the reader uses, with
// its 4096-byte buffer.
class ChangingFile : public testing::Test {
 protected:
  // 1000 lines of 11 bytes: "line 0000" to "line 0999"; the first buffer ends 4 bytes
  // into line 372.
  void SetUp() override {
    for (int i = 0; i < 1000; ++i) {
      char line[16];
      std::snprintf(line, sizeof line, "line %04d\r\n", i);
      content += line;
    }
    path = dir.Write("rules", content);
    pc.M.WorkingDirectory = dir.Path;
  }
  // Opens the file, reads its first line, lets Change act on the file, reads the rest.
  std::vector<std::string> ReadAround(const std::function<void()>& change) {
    TextFile f;
    EXPECT_TRUE(OpenTextFile(f, "rules"));
    SetTextBuffer(f, buffer, sizeof buffer);
    std::vector<std::string> lines{std::string(ReadTextLine(f).View())};
    change();
    while (!EndOfFile(f)) lines.emplace_back(ReadTextLine(f).View());
    CloseTextFile(f);
    return lines;
  }
  void Append(const std::string& bytes) { std::ofstream(path, std::ios::binary | std::ios::app) << bytes; }

  TempDir dir;
  HeadlessPC pc;
  std::string content, path;
  std::uint8_t buffer[ReadBufferSize];
};

TEST_F(ChangingFile, TruncatedItEndsWithWhatWasStillThere) {
  struct {
    off_t Size;
    std::size_t Lines;
    std::string Last;
  } cases[] = {{0, 373, "line"}, {6000, 546, "line "}, {4096, 373, "line"}, {11000, 1000, "line 0999"}};
  for (const auto& c : cases) {
    std::vector<std::string> lines = ReadAround([&] { ASSERT_EQ(::truncate(path.c_str(), c.Size), 0); });
    ASSERT_EQ(lines.size(), c.Lines) << c.Size;
    EXPECT_EQ(lines[371], "line 0371");
    EXPECT_EQ(lines.back(), c.Last);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
  }
}

TEST_F(ChangingFile, GrownItIsReadToItsNewEnd) {
  std::vector<std::string> lines = ReadAround([&] { Append("grown\r\nagain"); });
  ASSERT_EQ(lines.size(), 1002u);
  EXPECT_EQ(lines[999], "line 0999");
  EXPECT_EQ(lines[1000], "grown");
  EXPECT_EQ(lines[1001], "again");
}

TEST_F(ChangingFile, GrownAfterItsEndIsOverForGood) {
  TextFile f;
  ASSERT_TRUE(OpenTextFile(f, "rules"));
  SetTextBuffer(f, buffer, sizeof buffer);
  while (!EndOfFile(f)) ReadTextLine(f);
  Append("late\r\n");
  EXPECT_TRUE(EndOfFile(f));
  EXPECT_EQ(ReadTextLine(f), "");
  CloseTextFile(f);
}

TEST_F(ChangingFile, BytesThatAreNoLongerUtf8ReadAsStandIns) {
  // Decoded from UTF-8 from the start; what the file holds after the first buffer is
  // overwritten with bytes that no UTF-8 sequence holds.
  content.clear();
  for (int i = 0; i < 1000; ++i) content += "caf\xC3\xA9\r\n";  // 7 bytes: 585 lines in a buffer
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
  std::vector<std::string> lines = ReadAround([&] {
    std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(4096);
    f << std::string(content.size() - 4096, '\xFF');
  });
  ASSERT_EQ(lines.size(), 586u);
  EXPECT_EQ(lines[584], "caf\x82");
  EXPECT_EQ(lines[585], "c" + std::string(254, '\xFE'));
}

}  // namespace
