// The cases against one knowledge base, run in worker processes. The program's state is
// global, one knowledge base per process: so each worker is a process of its own (fork),
// loads the knowledge base once and runs every Jobs-th case; the results come back
// through a pipe, in the cases' order.
#pragma once

#include <string>
#include <vector>

#include "kbtool/test/case_run.h"

struct CaseRuns {
  std::vector<CaseResult> Results;
  std::string Error;  // why the workers could not start (none ran); empty when they ran
};

// Jobs 1 runs the cases here, in this process. The file must load (the caller has seen it
// do so). Workers end with the process that started them, whatever ends it.
CaseRuns RunCases(const std::string& file, const std::vector<const TestCase*>& cases, int jobs);
