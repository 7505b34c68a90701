// Text files opened for reading, as DOS gives them to the program: lines of at most
// 255 characters (the rest of a longer line is skipped), ending at CR, CR LF or LF;
// character 26 ends the file. A valid UTF-8 file with non-ASCII characters is read as
// the code page 437 characters they stand for (StandInChar where there is none); any other
// file byte for byte. Only regular files can be opened: a directory, a FIFO or a device
// cannot. A failed read ends the program (ReadFaultExitCode), and the system's reason is
// kept (TextFileFailure).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/text.h"

struct TextFile {
  int Handle = -1;
  bool DecodeUtf8 = false;
  std::uint8_t* Buffer = nullptr;  // nullptr: Small
  std::size_t BufferSize = 0;
  std::size_t Position = 0, Filled = 0;
  bool AtEnd = false;  // the physical end or character 26 has been reached
  bool LineCut = false;  // the last line read was longer than a text and lost its rest
  bool Begun = false;    // the lines have begun to be read
  // The characters of the last line read that StandInChar took the place of, by column
  // (from 0); 0 where none.
  char32_t StoodIn[Text::MaxLength] = {};
  bool AnyStoodIn = false;
  std::uint8_t Small[128];
  // The host's read-ahead behind the program's buffer: the file comes in reads that grow
  // from 4 KB to AheadSize, and the program's buffer is filled from them.
  std::unique_ptr<std::uint8_t[]> Ahead;
  std::size_t AheadSize = 0, AheadAt = 0, AheadFilled = 0, NextRead = 0;
};

// Opens the file named in the host's own bytes, however many. False when it cannot be
// opened for reading, and TextFileFailure says why.
bool OpenTextFile(TextFile& f, std::string_view name);
inline bool OpenTextFile(TextFile& f, const char* name) { return OpenTextFile(f, std::string_view(name)); }
inline bool OpenTextFile(TextFile& f, const Text& name) { return OpenTextFile(f, name.View()); }
// Makes Buffer (Size bytes, the program's own memory) the file's read buffer.
void SetTextBuffer(TextFile& f, void* buffer, std::size_t size);
// True when the file holds no further line.
bool EndOfFile(TextFile& f);
// The next line, or the empty text at the end.
Text ReadTextLine(TextFile& f);
// The same, into Line (no copy of the line).
void ReadTextLine(TextFile& f, Text& line);
void CloseTextFile(TextFile& f);

// Why the system refused the last open or read that failed, in its own words ("Permission
// denied"); empty when none has failed.
std::string TextFileFailure();

