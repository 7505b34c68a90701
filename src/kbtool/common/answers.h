// Answers given by value: "name = value" lines with comments between "!" as in rule files.
// Names and values are read the way the rule file reader reads them (words joined by one
// blank, each of "&(),.=?" a word of its own), so an answer matches the value as the
// knowledge base holds it. Texts here are code page 437, as the knowledge base's.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct Answer {
  std::string Name;
  std::string Value;
  std::string Origin;  // where it was given, for messages: "FILE:LINE" or "--answer"
};

// A file of such lines as it was read, read through the rule file scanner's rules. Raw
// holds its lines byte for byte and Ends their line ends (for rewriting it); Lines the
// same lines in code page 437 without their comments (a comment begins with a "!" where a
// word could begin and may run over several lines), escapes resolved (see CaseFileText),
// the blanks and tabs that indent them and the blanks after them dropped.
struct SourceText {
  std::string Bom;  // a UTF-8 byte order mark the file began with
  std::vector<std::string> Raw, Ends, Lines;
  bool Utf8 = true;            // its encoding: UTF-8 (or plain ASCII), else code page 437
  std::string LineEnd = "\n";  // its first line end, for the lines written into it
  std::string Error;           // "FILE:LINE: ..." or why it cannot be read; empty when read
};
// The longest line the tool reads from such a file.
inline constexpr std::size_t MaxLineBytes = 65536;

SourceText ReadSourceText(const std::string& path);
// The same from the file's bytes; Path names it in messages.
SourceText SourceTextOf(const std::string& path, std::string_view bytes);

// Text (code page 437, in reader form) as a case or answers file writes it, so that it
// reads back as that text: a word that begins with "!" would open a comment, so it gets a
// "\" before it (and a word of backslashes before a "!" one backslash more).
std::string CaseFileText(std::string_view text);
// Line (code page 437) in the file's encoding and with its line end.
std::string EncodedLine(const SourceText& file, std::string_view line);
// Bytes written for File, made UTF-8 whole in the one case where they would otherwise read
// back otherwise: a code page 437 file whose bytes have come to look like UTF-8.
std::string Recoded(const SourceText& file, std::string bytes);

// Line without the blanks and tabs that indent it: as the scanner's rules take it in such
// a file (elsewhere a tab is part of a word).
std::string_view Unindented(std::string_view line);

// Line without its leading and trailing blanks.
std::string Trimmed(std::string_view line);

// Text as the reader would collect it into a name or a value.
std::string ReaderForm(std::string_view text);

// A "name = value" line, already without comments; none when it has no "=" or no name.
std::optional<Answer> ParseAnswer(std::string_view line);

struct AnswersFile {
  std::vector<Answer> Answers;
  std::string Error;  // "FILE:LINE: ..." or why the file cannot be read; empty when read
};
AnswersFile ReadAnswersFile(const std::string& path);
