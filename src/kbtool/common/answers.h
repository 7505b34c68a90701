// Answers given by value: "name = value" lines with comments between "!" as in rule files.
// Names and values are read the way the rule file reader reads them (words joined by one
// blank, each of "&(),.=?" a word of its own), so an answer matches the value as the
// knowledge base holds it. Texts here are code page 437, as the knowledge base's.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct Answer {
  std::string Name;
  std::string Value;
  std::string Origin;  // where it was given, for messages: "FILE:LINE" or "--answer"
};

// A file of such lines as it was read: Raw holds its lines byte for byte (for rewriting
// it), Lines the same lines in code page 437 with every comment blanked out. A comment
// begins with a "!" where a word could begin and may run over several lines.
struct SourceText {
  std::vector<std::string> Raw;
  std::vector<std::string> Lines;
};
// None when the file cannot be read (UnreadableReason says why).
std::optional<SourceText> ReadSourceText(const std::string& path);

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
