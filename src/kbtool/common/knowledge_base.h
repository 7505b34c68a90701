// A rule file read into the program's lists by the program's own reader, exactly as the
// screen program reads it.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "reader/load_events.h"

// The heap the screen program gives a knowledge base.
std::size_t ToolHeapLimit();

struct LoadOutcome {
  int ExitCode = 0;      // 0 loaded; otherwise the code the program would end with
  LoadFailure Failure;   // why, when the rule file ended it (ExitCode 1)
};

// Loads File on a quiet machine, Listener hearing the reader, then runs Work (when the
// file loaded) on the knowledge base while it still stands; everything is gone when this
// returns. ExitCode is Work's Halt code when Work ends the program.
LoadOutcome WithKnowledgeBase(const std::string& file, LoadListener* listener,
                              const std::function<void()>& work = {});

// Why File cannot be read at all ("No such file or directory"); empty when it can.
std::string UnreadableReason(const std::string& file);
// The same for a rule file, which must also be a regular file, as the program takes only
// those.
std::string UnusableRuleFileReason(const std::string& file);
