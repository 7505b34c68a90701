// The errors with which loading ends the program, as findings: what check reports first,
// and what run, test and graph print when a rule file cannot be used.
#pragma once

#include <cstdio>
#include <string>

#include "kbtool/common/findings.h"
#include "kbtool/common/knowledge_base.h"
#include "kbtool/common/load_trace.h"

void CheckLoadEnd(const LoadTrace& trace, const LoadOutcome& outcome, FileFindings& findings);

// For a readable file whose load ended the program: each error, with the source line and
// its notes.
void PrintRuleFileErrors(const std::string& file, std::FILE* to);
