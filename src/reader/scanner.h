// The rule file scanner: lines, tokens, comments and the parsing-error report.
#pragma once

#include <cstdint>

// Lines read from the rule file so far.
extern std::int32_t LineNumber;
