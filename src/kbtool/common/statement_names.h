// How the tool names the statements of a rule file, in every message: "rule", "prompt",
// "goal", "intro".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "reader/load_events.h"

const char* StatementName(StatementKind kind);

// The statement that Word (in any case) begins as the reader's first word of one.
std::optional<StatementKind> StatementOfKeyword(std::string_view word);

// "the rule statement at line 7" for the statement that Keyword begins there.
std::string StatementAtLine(std::string_view keyword, std::int32_t line);
