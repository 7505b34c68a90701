// The analyses of check, each adding what it finds to a file's findings.
#pragma once

#include <string>
#include <vector>

#include "kbtool/common/dependencies.h"
#include "kbtool/common/findings.h"
#include "kbtool/common/kb_copy.h"
#include "kbtool/common/knowledge_base.h"
#include "kbtool/common/load_trace.h"

// Everything check finds in one readable rule file, in the order of the file.
FileFindings CheckRuleFile(const std::string& file);

// What loading itself showed: the end it came to, and what the reader passed over or
// cut off on the way.
void CheckLoad(const LoadTrace& trace, const LoadOutcome& outcome, FileFindings& findings);

// What the rules of a loaded knowledge base will do in a consultation. More checks run
// side by side with these, and what they find comes after.
void CheckRules(const KbCopy& kb, FileFindings& findings, std::span<const Check> more = {});

// Names, values and prompts that hold characters the screen's code page lacks, with what
// the screen shows in their place.
void CheckCodePage(const LoadTrace& trace, const KbCopy& kb, FileFindings& findings);

// Rules that never fire because an earlier rule for the same attribute needs no premise
// that they lack (part of CheckRules).
void CheckShadowedRules(const KbCopy& kb, FileFindings& findings);

// Rules never tried that exist only to put values into the menus of asked attributes:
// check suggests an answers statement for them rather than calling them unreached.
std::vector<bool> MenuFillerRules(const KbCopy& kb, const Reach& reach);

// What the answers statements say against what the rules name (part of CheckRules).
void CheckAnswers(const KbCopy& kb, const std::vector<bool>& fillerRules, FileFindings& findings);

// Statements read as part of a rule's value or a prompt's text, because the statement
// before lost its "then", its full stop, an "&" or its "?" (part of CheckRules).
void CheckSwallowedStatements(const KbCopy& kb, FileFindings& findings);
void CheckSwallowingPrompts(const LoadTrace& trace, FileFindings& findings);
// Answers statements that swallowed the statement after them, from what loading heard
// (part of CheckLoad: a swallowed goal leaves no knowledge base to check).
void CheckSwallowingAnswers(const LoadTrace& trace, FileFindings& findings);

// Rules at odds with themselves or with each other: a premise twice, two values of one
// answer, two rules that can both hold and conclude different values (part of CheckRules).
void CheckRuleConflicts(const KbCopy& kb, FileFindings& findings);

// What the consultation screens will wrap inside a word, worded by the program's own
// functions while the knowledge base stands.
void CheckScreenFit(const KbCopy& kb, FileFindings& findings);

// Findings that the author silenced with "! check: ignore CODE !" on the line before.
void DropIgnored(const LoadTrace& trace, FileFindings& findings);

// The subjects named in a stretch of tokens the reader took wrongly: the attributes
// before each "=" and inside "( )", and each "name = value".
std::vector<std::string> AboutNamedIn(const std::vector<TracedToken>& tokens);
// Moves each warning that a spoiling mistake caused under it, as a note.
void GatherKnockOns(FileFindings& findings);
