/*
 * Copies, walks and runs the callback while WithKnowledgeBase holds the knowledge base, then draws
 * the findings from the copies.
 */
#include "kbtool/explore/explored_file.h"

ExploredFile::ExploredFile(const std::string& file, const WalkBounds& bounds,
                           const std::function<void(const Walk&)>& whileStanding)
    : Findings{.File = file} {
  Outcome = WithKnowledgeBase(file, &Trace, [&] {
    Kb = CopyKnowledgeBase(Trace);
    // Set before the walk, so a Halt during it still counts as loaded.
    Loaded = true;
    Walked = WalkConsultations(bounds);
    if (whileStanding) whileStanding(Walked);
  });
  Findings.Lines = Trace.Lines;
  if (Outcome.ExitCode != 0) return;
  AddWalkFindings(Kb, Walked, WalkFindingKinds::Everything, Findings);
  Findings.Sort();
}
