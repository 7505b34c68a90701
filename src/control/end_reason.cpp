/*
 * Turns an exit code into the line that tells the user why the run ended, or an empty string when
 * there is nothing to tell. The details come from what the run left in globals such as
 * RuleFileName and LastLoadFailure, so EndReason must be called before StartValues clears them for
 * another run.
 */
#include "control/end_reason.h"

#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/textfile.h"
#include "reader/keywords.h"
#include "reader/load_events.h"
#include "reader/loader.h"

namespace {

// The file, as the user can name it again; control characters in it become glyphs, so
// that nothing in a name reaches the terminal as a command.
std::string Where(std::int32_t line = 0) {
  std::string where = "quimbrel: ";
  where += ControlsAsGlyphs(RuleFileName);
  if (line > 0) where.append(":").append(std::to_string(line));
  return where.append(": ");
}

std::string RuleFileReason(const LoadFailure& f) {
  switch (f.What) {
    case LoadFailure::ParsingError: {
      std::string s = Where(f.Line) + "parsing error: " + Cp437ToUtf8(std::string(1, f.Wanted)) +
                      " expected, not \"" + Cp437ToUtf8(f.Found.View()) + "\"";
      if (f.StatementLine != f.Line)
        s += " (the " + std::string(StatementName(f.Statement)) + " began at line " +
             std::to_string(f.StatementLine) + ")";
      return s + "\n";
    }
    case LoadFailure::NoGoalStatement: return Where() + "no goal statement found\n";
    case LoadFailure::SecondIntro: return Where(f.Line) + "introduction already defined\n";
    case LoadFailure::None: break;
  }
  return {};
}

std::string SizeText(std::size_t bytes) {
  constexpr std::size_t KiB = 1024, MiB = KiB * KiB;
  // The largest unit that divides evenly is used, so nothing is rounded: 4194304 gives "4 MiB",
  // 1536 gives "1536 bytes".
  if (bytes % MiB == 0) return std::to_string(bytes / MiB) + " MiB";
  if (bytes % KiB == 0) return std::to_string(bytes / KiB) + " KiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace

std::string EndReason(int exitCode, std::size_t heapLimit) {
  const bool fileKnown = !RuleFileName.empty();
  switch (exitCode) {
    // ProgramMain's DOS version check also ends with 1; no load failure is set then, and the
    // reason stays empty.
    case 1: return RuleFileReason(LastLoadFailure);
    case ReadFaultExitCode: {
      if (!fileKnown) return "";
      const std::string why = TextFileFailure();
      return Where() + "reading the file failed" + (why.empty() ? "" : ": " + why) + "\n";
    }
    case HeapExhaustedExitCode: {
      std::string s = fileKnown ? Where() + "out of memory" : "quimbrel: out of memory";
      // A refusal by the host comes first, since the heap limit was then not what stopped the run.
      if (HostMemoryRefused()) {
        s += ": the system has no more memory to give";
      } else if (heapLimit && fileKnown) {
        s += ": the knowledge base needs more than " + SizeText(heapLimit);
      }
      return s + "\n";
    }
    default: return {};
  }
}
