// How the tool names the statements of a rule file, in every message: "rule", "prompt",
// "goal", "intro".
#pragma once

#include <optional>
#include <string_view>

#include "reader/load_events.h"

const char* StatementName(StatementKind kind);

// The statement that Word (in any case) begins as the reader's first word of one.
std::optional<StatementKind> StatementOfKeyword(std::string_view word);
