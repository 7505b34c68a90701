// The tokens of one line of a rule file, as the program's scanner cuts them: for text the
// reader passed over without reading it as statements (a comment, an introduction).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kbtool/common/load_trace.h"

// Line (code page 437) is line number LineNumber; a comment on it is passed over as the
// scanner does, and one that it leaves open ends the line.
std::vector<TracedToken> LineTokens(const std::string& line, std::int32_t lineNumber);

// Tokens[At] begins a statement as the reader would take it: "if" with an "=" after it
// before End, "prompt (", "goal (", "answers (", "intro =".
bool BeginsStatementAt(const std::vector<TracedToken>& tokens, std::size_t at, std::size_t end);
