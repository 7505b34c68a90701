// The analyses of check, each adding what it finds to a file's findings.
#pragma once

#include <string>

#include "kbtool/common/findings.h"
#include "kbtool/common/kb_copy.h"
#include "kbtool/common/knowledge_base.h"
#include "kbtool/common/load_trace.h"

// Everything check finds in one readable rule file, in the order of the file.
FileFindings CheckRuleFile(const std::string& file);

// What loading itself showed: the end it came to, and what the reader passed over or
// cut off on the way.
void CheckLoad(const LoadTrace& trace, const LoadOutcome& outcome, FileFindings& findings);

// What the rules of a loaded knowledge base will do in a consultation.
void CheckRules(const KbCopy& kb, FileFindings& findings);

// Names, values and prompts that hold characters the screen's code page lacks, with what
// the screen shows in their place.
void CheckCodePage(const LoadTrace& trace, const KbCopy& kb, FileFindings& findings);

// Rules that never fire because an earlier rule for the same attribute needs no premise
// that they lack (part of CheckRules).
void CheckShadowedRules(const KbCopy& kb, FileFindings& findings);
