// What the walk of every consultation shows, as check's findings, and how much it walked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kbtool/common/findings.h"
#include "kbtool/common/kb_copy.h"
#include "kbtool/explore/walk.h"

enum class WalkFindingKinds : std::uint8_t {
  Faults,      // asked-derived and unreached results: what check reports
  Everything,  // also the rules no path fires, and the notes on questions and values
};

// Findings of Walk on the knowledge base Kb (of the same file). What a walk cut short
// cannot tell (a result or a rule that no walked path reaches) is left out, and a note
// says where the walk stopped.
void AddWalkFindings(const KbCopy& kb, const Walk& walk, WalkFindingKinds kinds, FileFindings& findings);

// check's part: walks the knowledge base that stands within a small bound; the faults
// the walk shows are AddWalkFindings with WalkFindingKinds::Faults.
Walk WalkForCheck();

struct WalkSummary {
  std::size_t Paths = 0, Results = 0;
  std::size_t Least = 0, Median = 0, Most = 0;  // questions per consultation
  std::int32_t Longest = -1;                    // an end with the most questions
};

WalkSummary SummaryOf(const Walk& walk);

// "a = x, b = y" (UTF-8): the answers on the way to Node.
std::string AnswersText(const Walk& walk, std::int32_t node);

// "advice = fill up the tank" (UTF-8); "no result" for a path that stopped.
std::string ResultText(const Walk& walk, const PathEnd& end);
