// How the tool's messages point at a statement of a rule file: "the rule at line 7". The
// statements' names come from the keyword table.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// "the rule at line 7" for the statement that Keyword (in any case) begins there.
std::string StatementAtLine(std::string_view keyword, std::int32_t line);
