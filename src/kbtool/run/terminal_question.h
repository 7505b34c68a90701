// A question asked on the command line, for a run without a given answer while standard
// input is a terminal: the question, its numbered values and "0 - explanation", as on the
// question screen; the user types a number or a value, with the terminal's own line editing
// (the tool leaves its modes as they are). The dialogue goes to standard error, so that
// standard output stays the record of the consultation.
#pragma once

#include <optional>
#include <string>

#include "kbtool/common/consultation_by_value.h"

// The answer (code page 437); none when input ends. Only while the knowledge base stands.
std::optional<std::string> AskOnTerminal(const Question& question, const RuleLines& lines);
