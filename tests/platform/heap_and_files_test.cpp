/*
 * Tests the program heap, reading of text files, and the parameters and environment the program
 * sees, all on a simulated PC. The heap tests take blocks and give them back with their sizes,
 * checking the byte and block counts, the limit and the refusal of wrong releases. The text file
 * tests write real files into a directory of their own, which the simulated PC uses as its working
 * directory, and read them back through the program's calls. Text arrives in code page 437, while
 * file names and some parameter calls keep the host's bytes.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/dos.h"
#include "platform/headless/headless.h"
#include "platform/textfile.h"

namespace {

TEST(Heap, CountsExactBytesAndEndsTheProgramAtItsLimit) {
  HeadlessPC pc({.HeapLimit = 100});
  void* a = HeapAlloc(1);
  void* b = HeapAlloc(60);
  EXPECT_EQ(pc.HeapInUse(), 61u);
  // 61 bytes are held, so 40 more would make 101, one over the limit. The refused request adds
  // nothing to the count.
  EXPECT_EQ(ExitCodeOf([] { HeapAlloc(40); }), 203);
  HeapRelease(b, 60);
  // A release must name the size that was asked for. The refused one leaves the block held, so the
  // correct release below still works.
  EXPECT_THROW(HeapRelease(a, 2), std::logic_error);
  HeapRelease(a, 1);
  EXPECT_EQ(pc.HeapInUse(), 0u);
  // Exactly the limit still fits.
  void* c = HeapAlloc(100);
  EXPECT_EQ(pc.HeapInUse(), 100u);
  HeapRelease(c, 100);
}

TEST(Heap, EverySizeExactlyAlignedAndApart) {
  HeadlessPC pc;
  std::vector<std::pair<std::uint8_t*, std::size_t>> blocks;
  std::size_t bytes = 0;
  // Runs from size 0 to past twice SmallBlockMax, so sizes on both sides of that bound are
  // covered. A block of 0 bytes counts as a block too and has to be released.
  for (std::size_t size = 0; size <= 2 * Heap::SmallBlockMax + 8; ++size) {
    for (int copy = 0; copy < 3; ++copy) {
      auto* b = static_cast<std::uint8_t*>(HeapAlloc(size));
      // As aligned as an object of that size can need.
      std::size_t align = 1;
      while (align < 16 && size % (align * 2) == 0 && size > 0) align *= 2;
      // Size 24 calls for alignment 8, size 13 for 1 and size 32 for 16, the most that is asked.
      ASSERT_EQ(reinterpret_cast<std::uintptr_t>(b) % align, 0u) << size;
      // The fill is the low byte of the size, so a block overrun by a neighbour of another size
      // shows up in the later check.
      std::memset(b, static_cast<int>(size & 0xFF), size);
      blocks.emplace_back(b, size);
      bytes += size;
    }
  }
  EXPECT_EQ(pc.HeapInUse(), bytes);
  EXPECT_EQ(pc.M.ProgramHeap.BlocksInUse(), blocks.size());
  // Nothing written into one block reached another.
  for (auto [b, size] : blocks)
    for (std::size_t i = 0; i < size; ++i) ASSERT_EQ(b[i], static_cast<std::uint8_t>(size & 0xFF)) << size;
  // Given back in another order, and taken again.
  for (std::size_t i = 0; i < blocks.size(); i += 2) HeapRelease(blocks[i].first, blocks[i].second);
  for (std::size_t i = 1; i < blocks.size(); i += 2) HeapRelease(blocks[i].first, blocks[i].second);
  EXPECT_EQ(pc.HeapInUse(), 0u);
  EXPECT_EQ(pc.M.ProgramHeap.BlocksInUse(), 0u);
  // The peak stays at the highest total after everything has been given back.
  EXPECT_EQ(pc.M.ProgramHeap.PeakBytes(), bytes);
}

TEST(Heap, FaultsOfTheProgramAreCaught) {
  HeadlessPC pc;
  void* small = HeapAlloc(24);
  void* large = HeapAlloc(5000);
  int onTheStack = 0;
  void* foreign = std::malloc(24);
  // None of these refused releases may change the heap: the correct releases further down have to
  // succeed and bring the count to 0.
  EXPECT_THROW(HeapRelease(small, 32), std::logic_error);
  EXPECT_THROW(HeapRelease(large, 4999), std::logic_error);
  EXPECT_THROW(HeapRelease(&onTheStack, sizeof onTheStack), std::logic_error);
  EXPECT_THROW(HeapRelease(foreign, 24), std::logic_error);
  // The pointer lies inside the block and the size reaches exactly to its end, yet a release has
  // to name the block's start.
  EXPECT_THROW(HeapRelease(static_cast<std::uint8_t*>(small) + 8, 16), std::logic_error);
  EXPECT_THROW(HeapRelease(nullptr, 1), std::logic_error);
  HeapRelease(small, 24);
  EXPECT_THROW(HeapRelease(small, 24), std::logic_error) << "given back already";
  HeapRelease(large, 5000);
  EXPECT_THROW(HeapRelease(large, 5000), std::logic_error) << "given back already";
  EXPECT_EQ(pc.HeapInUse(), 0u);
  std::free(foreign);
}

TEST(Heap, AMillionSmallBlocksCostTheirSizes) {
  HeadlessPC pc({.HeapLimit = 40u << 20});
  std::vector<void*> blocks;
  for (int i = 0; i < 1000000; ++i) blocks.push_back(HeapAlloc(i % 3 == 0 ? 2 : i % 3 == 1 ? 24 : 88));
  // 333,333 rounds of 2, 24 and 88 bytes, and 2 more for the last block, make 37,999,964 bytes,
  // under the limit of 41,943,040.
  EXPECT_EQ(pc.HeapInUse(), 1000000u / 3 * (2 + 24 + 88) + 2);
  for (int i = 0; i < 1000000; ++i) HeapRelease(blocks[i], i % 3 == 0 ? 2 : i % 3 == 1 ? 24 : 88);
  EXPECT_EQ(pc.HeapInUse(), 0u);
  // The limit counts the bytes asked for: the same blocks again fill what they filled.
  EXPECT_EQ(ExitCodeOf([] {
              for (;;) HeapAlloc(88);
            }),
            203);
  // 476,625 blocks of 88 bytes fit and leave 40 bytes over, too few for another. Had the heap
  // counted its own overhead, fewer would have fitted.
  EXPECT_EQ(pc.HeapInUse() / 88, (40u << 20) / 88);
}

TEST(Heap, EmptyChunksGoBackAndServeAgainWhileTheRestKeepTheirBytes) {
  HeadlessPC pc;
  std::vector<std::uint8_t*> blocks;
  for (int i = 0; i < 100000; ++i) {
    blocks.push_back(static_cast<std::uint8_t*>(HeapAlloc(24)));
    // The remainder by 251 fits a byte and differs among the 20 blocks that are kept, so bytes
    // mixed up between them would be noticed.
    std::memset(blocks.back(), i % 251, 24);
  }
  // Every 5,000th stays: some chunks keep one block, the others empty.
  for (std::size_t i = 0; i < blocks.size(); ++i)
    if (i % 5000 != 0) HeapRelease(std::exchange(blocks[i], nullptr), 24);
  // Blocks are never moved: the pointers kept in the vector must still reach their bytes after the
  // empty chunks are gone.
  TheMachine().ProgramHeap.GiveBackEmptyChunks();
  for (std::size_t i = 0; i < blocks.size(); i += 5000)
    for (int b = 0; b < 24; ++b) ASSERT_EQ(blocks[i][b], i % 251) << "block " << i;
  EXPECT_EQ(pc.HeapInUse(), 20u * 24);
  std::vector<std::uint8_t*> again;
  for (int i = 0; i < 100000; ++i) {
    again.push_back(static_cast<std::uint8_t*>(HeapAlloc(24)));
    // None of the kept blocks is filled with 7, so a new block laid over the last byte of an old
    // one would show in the check below.
    std::memset(again.back(), 7, 24);
  }
  EXPECT_EQ(pc.HeapInUse(), 100020u * 24);
  for (std::size_t i = 0; i < blocks.size(); i += 5000) EXPECT_EQ(blocks[i][23], i % 251) << "block " << i;
  for (std::uint8_t* b : again) HeapRelease(b, 24);
  for (std::size_t i = 0; i < blocks.size(); i += 5000) HeapRelease(blocks[i], 24);
  EXPECT_EQ(pc.HeapInUse(), 0u);
}

#if defined(__SANITIZE_ADDRESS__)
TEST(HeapDeathTest, AddressSanitizerSeesUsesAfterReleaseAndOverruns) {
  // This style runs the test binary afresh for the child process instead of going on from a bare
  // fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        HeadlessPC pc;
        auto* b = static_cast<volatile std::uint8_t*>(HeapAlloc(24));
        HeapRelease(const_cast<std::uint8_t*>(b), 24);
        b[0] = 1;
      },
      "use-after-poison|heap-use-after-free");
  // Byte 13 is the first past the block; it must be caught even though 13 is no multiple of an
  // alignment. The pointer is volatile so that the stray write is not optimised away.
  EXPECT_DEATH(
      {
        HeadlessPC pc;
        auto* b = static_cast<volatile std::uint8_t*>(HeapAlloc(13));
        b[13] = 1;
      },
      "use-after-poison|heap-buffer-overflow");
}
#endif

class TextFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep tests that run at the same time out of each other's files.
    dir = std::filesystem::temp_directory_path() /
          ("quimbrel-files-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
    // Relative names given to OpenTextFile are looked up here, so the tests can use bare names.
    pc.M.WorkingDirectory = dir.string();
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
  }
  std::vector<std::string> Lines(const std::string& name) {
    TextFile f;
    EXPECT_TRUE(OpenTextFile(f, Text(name)));
    // The buffer lives on this function's stack, so the file has to be closed before returning.
    std::uint8_t buffer[4096];
    SetTextBuffer(f, buffer, sizeof buffer);
    std::vector<std::string> lines;
    while (!EndOfFile(f)) lines.emplace_back(ReadTextLine(f).View());
    CloseTextFile(f);
    return lines;
  }
  HeadlessPC pc;
  std::filesystem::path dir;
};

using L = std::vector<std::string>;

TEST_F(TextFileTest, LinesEndAtCrCrLfOrLf) {
  struct Case {
    std::string bytes;
    L lines;
  };
  // CR LF is one line end, but LF CR is two and leaves an empty line between. An empty file has no
  // lines, a lone LF makes one empty line, and a last line without an end still counts.
  for (const Case& k : {Case{"a\r\nb\r\n", {"a", "b"}}, {"a\nb\n", {"a", "b"}}, {"a\rb\r", {"a", "b"}},
                        {"a\r\n\r\nb", {"a", "", "b"}}, {"a\n\rb", {"a", "", "b"}},
                        {"", {}}, {"\n", {""}}, {"x", {"x"}}}) {
    Write("f", k.bytes);
    EXPECT_EQ(Lines("f"), k.lines) << k.bytes;
  }
}

TEST_F(TextFileTest, CharacterTwentySixEndsTheFile) {
  Write("f", "one\r\ntwo\x1Athree\r\n");
  EXPECT_EQ(Lines("f"), (L{"one", "two"}));
}

TEST_F(TextFileTest, LongLinesKeepTheirFirst255CharactersAcrossBufferRefills) {
  // At 10,255 characters the line spans several fills of the 4096-byte buffer. The part beyond 255
  // is skipped, not returned as further lines.
  std::string longLine = std::string(255, 'a') + std::string(10000, 'b');
  Write("f", longLine + "\nnext\n");
  L lines = Lines("f");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::string(255, 'a'));
  EXPECT_EQ(lines[1], "next");
}

TEST_F(TextFileTest, Utf8FilesAreReadAsCodePage437) {
  Write("f", "caf\xC3\xA9 \xE2\x82\xAC \xE2\x96\x93\n");  // é, €, ▓
  EXPECT_EQ(Lines("f"), (L{"caf\x82 \xFE \xB2"}));  // what the code page lacks: its stand-in
  // 0xE9 followed by a line end is not valid UTF-8, so the byte stays 0xE9 instead of becoming
  // 0x82.
  Write("g", "caf\xE9\n");  // not UTF-8: byte for byte
  EXPECT_EQ(Lines("g"), (L{"caf\xE9"}));
}

TEST_F(TextFileTest, OnlyRegularFilesOpen) {
  TextFile f;
  EXPECT_FALSE(OpenTextFile(f, "."));
  EXPECT_FALSE(OpenTextFile(f, "missing"));
  EXPECT_FALSE(OpenTextFile(f, ""));
  std::filesystem::create_directory(dir / "sub");
  EXPECT_FALSE(OpenTextFile(f, "sub"));
  // A plain open of a FIFO for reading would wait for a writer, so the refusal must come without
  // such a wait.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  EXPECT_FALSE(OpenTextFile(f, "fifo"));
  Write("plain", "x\n");
  EXPECT_TRUE(OpenTextFile(f, "plain"));
  CloseTextFile(f);
}

TEST_F(TextFileTest, NamesOpenByTheHostsOwnBytes) {
  const std::string names[] = {"r\xC3\xA8gles", "\xD0\xBF\xD1\x80\xD0\xB0\xD0\xB2\xD0\xB8\xD0\xBB\xD0\xB0/price \xE2\x82\xAC.rules",
                               "latin1-\xE9"};  // règles, правила/price €.rules, not UTF-8
  // Write does not create directories, so the one in the second name must exist first.
  std::filesystem::create_directory(dir / "\xD0\xBF\xD1\x80\xD0\xB0\xD0\xB2\xD0\xB8\xD0\xBB\xD0\xB0");
  for (const std::string& name : names) {
    Write(name, "ok\n");
    TextFile f;
    EXPECT_TRUE(OpenTextFile(f, name)) << name;
    EXPECT_EQ(ReadTextLine(f), "ok") << name;
    CloseTextFile(f);
  }
}

TEST_F(TextFileTest, ARefusedOpenKeepsTheSystemsReason) {
  TextFile f;
  EXPECT_FALSE(OpenTextFile(f, "missing"));
  EXPECT_EQ(TextFileFailure(), "No such file or directory");
  EXPECT_FALSE(OpenTextFile(f, "."));
  EXPECT_EQ(TextFileFailure(), "Is a directory");
}

TEST(Parameters, AreCodePage437TextOrWholeInTheHostsBytes) {
  // The simulated PC gets its own arguments and environment. Variables not listed here, such as
  // HOME, read as empty whatever the host has set.
  HeadlessPC pc({.Args = {"caf\xC3\xA9 \xE2\x82\xAC.rules", "two"}, .Env = {{"EXPERT$", "  /r\xC3\xA8gles/"}}});
  EXPECT_EQ(ParamCount(), 2);
  // ParamStr and GetEnv convert to code page 437, where the euro sign becomes 0xFE; ParamString
  // and GetEnvString return the bytes unchanged.
  EXPECT_EQ(ParamStr(1), "caf\x82 \xFE.rules");
  EXPECT_EQ(ParamString(1), "caf\xC3\xA9 \xE2\x82\xAC.rules");
  EXPECT_EQ(GetEnvString("EXPERT$"), "  /r\xC3\xA8gles/");
  EXPECT_EQ(ParamStr(3), "");
  EXPECT_EQ(GetEnv("EXPERT$"), "  /r\x8Agles/");
  EXPECT_EQ(GetEnv("HOME"), "");
}

}  // namespace
