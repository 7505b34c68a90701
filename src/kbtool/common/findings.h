// What check finds in a rule file, and how it prints it: "FILE:LINE:COLUMN: severity:
// message [code]" with the source line and a caret under the column, as compilers do,
// or all of it as one JSON array, or as SARIF for code-scanning services.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kbtool/common/position.h"
#include "kbtool/common/source_lines.h"
#include "kbtool/common/table_allocator.h"

enum class Severity : std::uint8_t { Error, Warning, Note };

// What a finding adds at another place of the file.
struct Note {
  Position At;
  std::string_view Code;  // its finding's, or the knock-on's
  std::string Message;    // UTF-8
};

// Texts that stay where they are kept for as long as the store lives, moves included:
// a million messages in a few large blocks rather than a heap block each.
class TextBlocks {
 public:
  TextBlocks() = default;
  TextBlocks(TextBlocks&& other) noexcept { *this = std::move(other); }
  TextBlocks& operator=(TextBlocks&& other) noexcept;

  std::string_view Keep(std::string_view text);
  // Head, then each of Lines ended by a line end, as one text.
  std::string_view KeepLines(std::string_view head, std::span<const std::string_view> lines);
  // Kept and More as one text: in place when Kept is the newest text and its block has
  // room, else as a new copy.
  std::string_view Extend(std::string_view kept, std::string_view more);
  // Takes Other's blocks, and with them the texts kept there.
  void Adopt(TextBlocks&& other);
  std::size_t Bytes() const { return Held; }

 private:
  char* Room(std::size_t size, std::size_t spare = 0);  // Spare: room after it, in a new block
  std::vector<std::unique_ptr<char[]>> Blocks;
  char* Free = nullptr;
  std::size_t Left = 0, Held = 0;
};

// The facts a finding keeps to word its message by, each ended by a line end, which no
// name or value holds.
class Facts {
 public:
  explicit Facts(std::string_view kept) : Kept(kept) {}
  bool Empty() const { return Kept.empty(); }
  std::string_view Next();  // taken off the front

 private:
  std::string_view Kept;
};

// How the findings of a kind that a file may hold a million of word their message and
// their subjects from their facts, when they are printed rather than when they are made.
struct Wording {
  void (*Message)(std::string& out, Facts facts);
  void (*About)(std::string& out, Facts facts);  // each subject ended by a line end
};

// A finding is small: its texts stand in the file's TextBlocks, its rare parts (notes, the
// lines it spoilt) behind one pointer.
struct Finding {
  Position At;
  Severity Level = Severity::Warning;
  std::string_view Code;  // a short name of the kind, e.g. "skipped-words": a literal

  // For a mistake that made the reader take the lines after it wrongly: those lines, and
  // what they meant to name. Findings in them or about those are its knock-ons.
  struct Spoilt {
    std::int32_t FromLine = 0, ToLine = -1;  // none by default
    std::vector<std::string> About;
  };

  std::string Message() const;  // UTF-8
  void AppendMessage(std::string& out) const;
  // What it is about (see AboutAttribute and the like), each subject ended by a line
  // end, so that a mistake that spoilt those can claim the finding as its knock-on.
  std::string About() const;
  std::span<const Note> Notes() const;
  const Spoilt* Spoils() const { return More && More->Spoils ? &*More->Spoils : nullptr; }
  Spoilt* Spoils() { return More && More->Spoils ? &*More->Spoils : nullptr; }

  // A note of this finding's kind at At.
  void AddNote(Position at, std::string message);
  void AddNote(Note note);
  Spoilt& Spoil(Spoilt spoilt);
  void Unspoil();

 private:
  friend struct FileFindings;
  struct Rare {
    std::vector<Note> Notes;
    std::optional<Spoilt> Spoils;
  };
  Rare& Extras();
  std::string_view KeptMessage() const { return {Texts, MessageSize}; }
  std::string_view KeptAbout() const { return {Texts + MessageSize, AboutSize}; }  // or the facts
  const char* Texts = "";  // the message, then the subjects; or the facts alone
  std::uint32_t MessageSize = 0, AboutSize = 0;
  const Wording* Words = nullptr;  // for a finding that keeps facts
  std::unique_ptr<Rare> More;
};

// The subjects of findings: an attribute, a value of one, a rule by its number.
std::string AboutAttribute(std::string_view name);
std::string AboutValue(std::string_view name, std::string_view value);
std::string AboutRule(std::int32_t number);

// The findings of one file, and the lines to quote them with.
struct FileFindings {
  std::string File;
  SourceLines Lines;  // as read (code page 437), line N at N - 1
  Table<Finding> Found;  // a million findings on large pages
  TextBlocks Texts;  // of the findings in Found

  Finding& Add(Position at, Severity level, std::string_view code, std::string_view message,
               std::initializer_list<std::string_view> about = {});
  // A finding worded from Facts when it is printed.
  Finding& Add(Position at, Severity level, std::string_view code, const Wording& words,
               std::initializer_list<std::string_view> facts);
  Finding& Add(Position at, Severity level, std::string_view code, const Wording& words,
               std::span<const std::string_view> facts);
  // A subject of a finding added with its message, or a further fact of a worded one.
  void AddAbout(Finding& f, std::string_view subject);
  void SetAbout(Finding& f, const std::vector<std::string>& subjects);
  // Other's findings after these, with their texts.
  void Take(FileFindings&& other);
  // Orders the findings by position, keeping each one's notes with it.
  void Sort();
  int Count(Severity level) const;
  // The memory the findings take: their records and their texts, the rare parts aside.
  std::size_t Bytes() const { return Found.capacity() * sizeof(Finding) + Texts.Bytes(); }
};

// A check adds what it finds to the findings it is given.
using Check = std::function<void(FileFindings&)>;
// Runs the checks side by side, each on findings of its own, and takes what they found
// after Findings' own in the order of Checks: as running them in turn would have left it.
void RunChecks(FileFindings& findings, std::span<const Check> checks);

// A name, value or text of the file (code page 437) in double quotes, as UTF-8.
std::string Quoted(std::string_view cp437);
std::string& AppendQuoted(std::string& out, std::string_view cp437);

struct PrintStyle {
  bool Colour = false;
  bool Quote = true;  // the source line and a caret under each finding
};

// Colour only on a terminal, and never when NO_COLOR is set.
bool ColourWanted(std::FILE* to);

void PrintText(const FileFindings& findings, const PrintStyle& style, std::FILE* to);
// One JSON object a finding, notes as findings of their own right after it.
void PrintJson(std::span<const FileFindings> files, std::FILE* to);
// One SARIF 2.1.0 run: a result a finding, its notes as related locations.
void PrintSarif(std::span<const FileFindings> files, std::FILE* to);
