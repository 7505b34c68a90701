// The cases against one knowledge base, run in worker processes. The program's state is
// global, one knowledge base per process: so each worker is a process of its own (fork),
// loads the knowledge base once and runs every Jobs-th case; the results come back
// through a pipe, in the cases' order.
#pragma once

#include <string>
#include <vector>

#include "kbtool/test/case_run.h"

// Jobs 1 runs the cases here, in this process. The file must load (the caller has seen it
// do so).
std::vector<CaseResult> RunCases(const std::string& file, const std::vector<const TestCase*>& cases,
                                 int jobs);
