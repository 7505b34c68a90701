#include "platform/textfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "platform/cp437.h"
#include "platform/dos.h"

namespace {

constexpr int EndOfFileChar = 26;

std::string Failure;  // the system's reason for the last open or read that failed

void Refused() { Failure = std::strerror(errno); }

// The host reads a file in chunks of up to this size (a file shorter than that in one).
constexpr std::size_t AheadBytes = std::size_t{1} << 20;

std::size_t ReadHost(int fd, std::uint8_t* to, std::size_t size) {
  for (;;) {
    ssize_t n = ::read(fd, to, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) {
      Refused();
      Halt(ReadFaultExitCode);
    }
  }
}

// The next bytes of the file, at most Size of them, from the read-ahead: a read of the
// program's, at which the break key is noticed. The reads begin small, so that a file
// changed while it loads is read as it is now from its second buffer on, as without them.
std::size_t ReadSome(TextFile& f, std::uint8_t* to, std::size_t size) {
  DosFileRead();
  if (f.AheadAt == f.AheadFilled) {
    f.AheadAt = 0;
    f.AheadFilled = ReadHost(f.Handle, f.Ahead.get(), f.NextRead);
    f.NextRead = std::min(f.NextRead * 2, f.AheadSize);
  }
  const std::size_t n = std::min(size, f.AheadFilled - f.AheadAt);
  std::memcpy(to, f.Ahead.get() + f.AheadAt, n);
  f.AheadAt += n;
  return n;
}

// The first byte from P up to End that is not ASCII or is character 26; End if none.
const std::uint8_t* EndOfAscii(const std::uint8_t* p, const std::uint8_t* end) {
  // Eight bytes at a time while none of them has its top bit set or is 26.
  constexpr std::uint64_t Ones = 0x0101010101010101ull, Tops = 0x8080808080808080ull;
  const auto plain = [](std::uint64_t w) {
    const std::uint64_t x = w ^ (Ones * EndOfFileChar);  // a zero byte where w has a 26
    return ((w | ((x - Ones) & ~x)) & Tops) == 0;
  };
  // Thirty-two bytes a step through a long file, then eight.
  while (end - p >= 32) {
    std::uint64_t w[4];
    std::memcpy(w, p, 32);
    if (!(plain(w[0]) & plain(w[1]) & plain(w[2]) & plain(w[3]))) break;
    p += 32;
  }
  while (end - p >= 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    if (!plain(w)) break;
    p += 8;
  }
  while (p < end && *p < 0x80 && *p != EndOfFileChar) ++p;
  return p;
}

// The first place from At up to End where a byte below 20h or from 80h up may stand, eight
// bytes at a time: no byte that ends a run of characters (RunEnds) is printable ASCII.
std::size_t SkipPrintableAscii(const std::uint8_t* buffer, std::size_t at, std::size_t end) {
  constexpr std::uint64_t Spaces = 0x2020202020202020ull, Tops = 0x8080808080808080ull;
  while (end - at >= 8) {
    std::uint64_t w;
    std::memcpy(&w, buffer + at, 8);
    if (((w - Spaces) | w) & Tops) break;  // a byte below 20h borrows into its top bit
    at += 8;
  }
  return at;
}

// True when the whole file, up to character 26 where there is one, is valid UTF-8 and
// holds at least one non-ASCII character.
bool HoldsUtf8(TextFile& f) {
  std::uint8_t* chunk = f.Ahead.get();
  std::size_t carried = 0;  // bytes of a sequence that the next read may complete (at most 3)
  bool nonAscii = false;
  for (;;) {
    DosFileRead();
    std::size_t n = ReadHost(f.Handle, chunk + carried, f.AheadSize - carried);
    if (n == 0) break;
    const std::uint8_t* p = chunk;
    const std::uint8_t* end = p + carried + n;
    for (;;) {
      p = EndOfAscii(p, end);
      if (p == end) break;
      if (*p == EndOfFileChar) return nonAscii;  // what follows is no part of the text
      char32_t u;
      int len = DecodeUtf8(std::string_view(reinterpret_cast<const char*>(p), end - p), u);
      if (len == 0) {
        if (end - p >= 4) return false;  // no complete sequence can start here
        break;                           // may be completed by the next chunk
      }
      nonAscii = true;
      p += len;
    }
    carried = static_cast<std::size_t>(end - p);
    std::memmove(chunk, p, carried);
  }
  return carried == 0 && nonAscii;
}

// The bytes that end a run of characters taken as they are: the line ends, character 26,
// and in a UTF-8 file the bytes that begin or continue a sequence.
struct RunEndTables {
  bool Bytes[256] = {}, Utf8[256] = {};
  constexpr RunEndTables() {
    for (int b : {int{'\n'}, int{'\r'}, EndOfFileChar}) Bytes[b] = Utf8[b] = true;
    for (int b = 0x80; b < 0x100; ++b) Utf8[b] = true;
  }
};
constexpr RunEndTables RunEnds;

std::uint8_t* BufferOf(TextFile& f) { return f.Buffer ? f.Buffer : f.Small; }
std::size_t SizeOf(TextFile& f) { return f.Buffer ? f.BufferSize : sizeof f.Small; }

// PeekByte where the buffer holds no byte to give now, or the byte is character 26.
[[gnu::noinline]] int PeekByteRefilling(TextFile& f) {
  if (f.AtEnd) return -1;
  if (f.Position == f.Filled) {
    if (!f.Begun) {
      f.Begun = true;
      DosFileLinesBegin();
    }
    f.Position = 0;
    f.Filled = ReadSome(f, BufferOf(f), SizeOf(f));
    if (f.Filled == 0) {
      f.AtEnd = true;
      return -1;
    }
  }
  int c = BufferOf(f)[f.Position];
  if (c == EndOfFileChar) {
    f.AtEnd = true;
    return -1;
  }
  return c;
}

int PeekByte(TextFile& f) {
  if (!f.AtEnd && f.Position < f.Filled) {
    const int c = BufferOf(f)[f.Position];
    if (c != EndOfFileChar) return c;
  }
  return PeekByteRefilling(f);
}

int TakeByte(TextFile& f) {
  int c = PeekByte(f);
  if (c >= 0) ++f.Position;
  return c;
}

// One character of the file as code page 437; -1 at the end. Lacking is the character
// that the code page lacks and StandInChar stands for; 0 for any other.
int TakeChar(TextFile& f, char32_t& lacking) {
  lacking = 0;
  int c = TakeByte(f);
  if (c < 0x80 || !f.DecodeUtf8) return c;
  char seq[4] = {static_cast<char>(c)};
  int want = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
  int have = 1;
  while (have < want) {
    int next = PeekByte(f);
    if (next < 0 || (next & 0xC0) != 0x80) break;
    seq[have++] = static_cast<char>(TakeByte(f));
  }
  char32_t u;
  const bool decoded = DecodeUtf8(std::string_view(seq, have), u) == have;
  const int mapped = decoded ? UnicodeToCp437(u) : -1;
  if (mapped >= 0) return mapped;
  lacking = decoded ? u : U'\uFFFD';
  return static_cast<std::uint8_t>(StandInChar);
}

}  // namespace

bool OpenTextFile(TextFile& f, std::string_view name) {
  DosFileOpen();
  f = TextFile();
  std::string path(name);
  if (path.empty()) {
    Failure = std::strerror(ENOENT);
    return false;
  }
  {
    MachineLock lock;
    const std::string& dir = TheMachine().WorkingDirectory;
    if (path[0] != '/' && !dir.empty()) path = dir + "/" + path;
  }
  // Non-blocking, so that a FIFO cannot hold the program at the open.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    Refused();
    return false;
  }
  struct stat st{};
  const bool known = ::fstat(fd, &st) == 0;
  if (!known || !S_ISREG(st.st_mode)) {
    if (!known) Refused();
    else Failure = S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "not a regular file";
    ::close(fd);
    return false;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  f.Handle = fd;
  // Room for a short file whole, and for a sequence that a chunk's end cuts.
  f.AheadSize = std::min<std::size_t>(AheadBytes, static_cast<std::size_t>(st.st_size) + 1) + 4;
  f.Ahead.reset(new std::uint8_t[f.AheadSize]);
  f.DecodeUtf8 = HoldsUtf8(f);
  ::lseek(fd, 0, SEEK_SET);  // HoldsUtf8 has read ahead: lines start from the beginning
  f.NextRead = std::min<std::size_t>(4096, f.AheadSize);
  return true;
}

void SetTextBuffer(TextFile& f, void* buffer, std::size_t size) {
  // Whatever the old buffer still holds comes first.
  std::uint8_t* old = BufferOf(f);
  std::size_t pending = f.Filled - f.Position;
  auto* fresh = static_cast<std::uint8_t*>(buffer);
  if (pending > size) return;  // cannot happen: the old buffer is the smaller one
  for (std::size_t i = 0; i < pending; ++i) fresh[i] = old[f.Position + i];
  f.Buffer = fresh;
  f.BufferSize = size;
  f.Position = 0;
  f.Filled = pending;
}

bool EndOfFile(TextFile& f) { return PeekByte(f) < 0; }

void ReadTextLine(TextFile& f, Text& line) {
  line.Truncate(0);
  f.LineCut = false;
  if (f.AnyStoodIn) {
    for (char32_t& c : f.StoodIn) c = 0;
    f.AnyStoodIn = false;
  }
  for (;;) {
    // Line ends are bytes of the file: a decoded character that shares their code (the
    // glyphs of 0Ah and 0Dh) is text.
    int c = PeekByte(f);
    if (c < 0) break;
    if (c == '\n' || c == '\r') {
      TakeByte(f);
      if (c == '\r' && PeekByte(f) == '\n') TakeByte(f);
      break;
    }
    if (c >= 0x80 && f.DecodeUtf8) {
      if (line.Length() == Text::MaxLength) f.LineCut = true;
      const int column = line.Length();
      char32_t lacking;
      const int taken = TakeChar(f, lacking);
      if (lacking && column < Text::MaxLength) {
        f.StoodIn[column] = lacking;
        f.AnyStoodIn = true;
      }
      line += static_cast<char>(taken);  // beyond 255 characters the rest is skipped
      continue;
    }
    // A run of bytes that are characters as they are, taken from the buffer at once.
    const std::uint8_t* buffer = BufferOf(f);
    const bool* stops = f.DecodeUtf8 ? RunEnds.Utf8 : RunEnds.Bytes;
    std::size_t end = SkipPrintableAscii(buffer, f.Position + 1, f.Filled);
    while (end < f.Filled && !stops[buffer[end]]) ++end;
    const std::size_t room = static_cast<std::size_t>(Text::MaxLength - line.Length());
    const std::size_t run = end - f.Position;
    if (run > room) f.LineCut = true;
    const std::string_view taken(reinterpret_cast<const char*>(buffer + f.Position), run < room ? run : room);
    if (line.IsEmpty()) {
      line.Assign(taken);
    } else if (room > 0) {
      line += Text(taken);
    }
    f.Position = end;
  }
}

Text ReadTextLine(TextFile& f) {
  Text line;
  ReadTextLine(f, line);
  return line;
}

void CloseTextFile(TextFile& f) {
  if (f.Handle >= 0) ::close(f.Handle);
  f.Handle = -1;
  f.Buffer = nullptr;
  f.Ahead.reset();
  f.AheadSize = f.AheadAt = f.AheadFilled = f.NextRead = 0;
}

std::string TextFileFailure() { return Failure; }
