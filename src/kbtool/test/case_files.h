// Case files: regression tests of a knowledge base, written by hand and read as a diff.
//
//   ! comments between "!" as in rule files !
//   case: flat battery
//     cranking = nothing or a click
//     dashboard = dim or flickering
//     expect: advice = charge the battery or start the car with jump leads
//     expect-asked: cranking
//     expect-asked: dashboard
//     expect-fired: 13 21 18 8 2
//
// A case is its name, its answers and what is expected of the consultation: the goal's
// values (expect: any order; expect-ordered: the result line's order), optionally the
// questions in the order asked (one expect-asked: line each) and the fired rules by number
// in firing order. Texts are code page 437 except where noted. A word that begins with
// "!" is written "\\!", as a "!" there would open a comment.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kbtool/common/answers.h"
#include "kbtool/common/consultation_by_value.h"

struct ExpectedValue {
  std::string Name, Value;
};

struct TestCase {
  std::string Name;  // as written, UTF-8
  int Line = 0;      // of its "case:"
  std::vector<Answer> Answers;
  std::vector<ExpectedValue> Values;
  bool Ordered = false;
  std::optional<std::vector<std::string>> Asked;
  std::optional<std::vector<std::int32_t>> Fired;
  std::vector<int> ExpectationLines;  // the lines (from 1) of its expect lines
  int LastLine = 0;                   // its last line that is not blank
};

struct CaseFile {
  std::string Path;
  SourceText Text;
  std::vector<TestCase> Cases;
  std::string Error;  // "FILE:LINE: ..." or why it cannot be read; empty when read
};

// Reads a case file; one that holds no case is an error.
CaseFile ReadCaseFile(const std::string& path);
// The same from the file's bytes; a file to record into may hold no case.
CaseFile CaseFileOf(const std::string& path, std::string_view bytes, bool mayBeEmpty = false);

// The expect lines that the consultation C fulfils, of the kinds that Like asks for (the
// goal's values always), indented, in code page 437.
std::vector<std::string> ExpectationsOf(const Consultation& c, const TestCase& like);

// A whole new case named Name for a consultation that reached its result, in code page 437.
std::vector<std::string> CaseLines(const std::string& name, const Consultation& c);

// The file's bytes with each case's expectations replaced by Expectations[case] (cases
// without new ones keep theirs); comments on replaced lines stay. Every other line keeps
// its bytes and its line end; new lines take the file's encoding and line end.
std::string UpdatedFile(const CaseFile& file,
                        const std::vector<std::optional<std::vector<std::string>>>& expectations);
// The file's bytes with Lines added at its end as a case of its own.
std::string WithCaseAdded(const SourceText& file, const std::vector<std::string>& lines);
