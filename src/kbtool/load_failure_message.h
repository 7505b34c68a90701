// Why a rule file cannot be used, in one line for the tool's messages.
#pragma once

#include <string>

#include "kbtool/knowledge_base.h"

// "FILE:LINE: ..." for a load that ended the program; empty when it loaded.
std::string LoadFailureMessage(const std::string& file, const LoadOutcome& outcome);
