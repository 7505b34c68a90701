// A rule file loaded by the program's reader, every consultation of it walked, and what
// the walk shows.
#pragma once

#include <functional>
#include <string>

#include "kbtool/common/findings.h"
#include "kbtool/common/kb_copy.h"
#include "kbtool/explore/walk.h"
#include "kbtool/explore/walk_findings.h"

struct ExploredFile {
  // WhileStanding runs after the walk, while the knowledge base still stands.
  ExploredFile(const std::string& file, const WalkBounds& bounds,
               const std::function<void(const Walk&)>& whileStanding = {});

  LoadTrace Trace;
  LoadOutcome Outcome;  // the walk's end too: a Halt while walking is told here
  bool Loaded = false;
  KbCopy Kb;
  Walk Walked;
  FileFindings Findings;  // every kind, in the order of the file; none unless it loaded
};
