// One case of a case file held against the knowledge base that stands.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "kbtool/test/case_files.h"
#include "kbtool/common/consultation_by_value.h"

struct CaseResult {
  std::vector<std::string> Differences;   // expected against actual, UTF-8; none: it passed
  bool Finished = false;                  // the consultation reached its result
  std::vector<std::string> Expectations;  // a failed case's expect lines from what happened
  std::vector<std::int32_t> Fired;
  std::vector<std::pair<std::string, std::string>> Answered;  // name, value
};

// Consults with the case's answers (of two for one name the later counts) and compares.
CaseResult RunCase(const TestCase& c, const RuleLines& lines);
