// What check finds in a rule file, and how it prints it: "FILE:LINE:COLUMN: severity:
// message [code]" with the source line and a caret under the column, as compilers do,
// or all of it as one JSON array, or as SARIF for code-scanning services.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kbtool/common/position.h"
#include "kbtool/common/source_lines.h"

enum class Severity : std::uint8_t { Error, Warning, Note };

struct Finding {
  Position At;
  Severity Level = Severity::Warning;
  std::string_view Code;  // a short name of the kind, e.g. "skipped-words": a literal
  std::string Message;  // UTF-8
  std::vector<Finding> Notes;
  // What it is about (see AboutAttribute and the like), each subject ended by a line
  // end, so that a mistake that spoilt those can claim the finding as its knock-on.
  std::string About;
  // For a mistake that made the reader take the lines after it wrongly: those lines, and
  // what they meant to name. Findings in them or about those are its knock-ons.
  struct Spoilt {
    std::int32_t FromLine = 0, ToLine = -1;  // none by default
    std::vector<std::string> About;
  };
  std::shared_ptr<Spoilt> Spoils;  // few findings have one

  // A note of this finding's kind at At.
  void AddNote(Position at, std::string message);
  void AddAbout(std::string_view subject);
  void SetAbout(const std::vector<std::string>& subjects);
};

// The subjects of findings: an attribute, a value of one, a rule by its number.
std::string AboutAttribute(std::string_view name);
std::string AboutValue(std::string_view name, std::string_view value);
std::string AboutRule(std::int32_t number);

// The findings of one file, and the lines to quote them with.
struct FileFindings {
  std::string File;
  SourceLines Lines;  // as read (code page 437), line N at N - 1
  std::vector<Finding> Found;

  Finding& Add(Position at, Severity level, std::string_view code, std::string message);
  // Orders the findings by position, keeping each one's notes with it.
  void Sort();
  int Count(Severity level) const;
};

// A name, value or text of the file (code page 437) in double quotes, as UTF-8.
std::string Quoted(std::string_view cp437);

struct PrintStyle {
  bool Colour = false;
  bool Quote = true;  // the source line and a caret under each finding
};

// Colour only on a terminal, and never when NO_COLOR is set.
bool ColourWanted(std::FILE* to);

void PrintText(const FileFindings& findings, const PrintStyle& style, std::FILE* to);
// One JSON object a finding, notes as findings of their own right after it.
void PrintJson(const std::vector<FileFindings>& files, std::FILE* to);
// One SARIF 2.1.0 run: a result a finding, its notes as related locations.
void PrintSarif(const std::vector<FileFindings>& files, std::FILE* to);
