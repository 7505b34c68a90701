// What quimbrel-kb reads: bytes in as a rule file, then "\xFF\xFF", then a file that is
// read both as an answers file and as a case file. check analyses the rule file and
// explore walks its first consultations, draws them and writes their cover's cases;
// every case the case file holds is then consulted against it, as test does.
#include <algorithm>
#include <string_view>

#include "fuzz_support.h"
#include "kbtool/common/answers.h"
#include "kbtool/test/case_files.h"
#include "kbtool/test/case_run.h"
#include "kbtool/check/checks.h"
#include "kbtool/common/knowledge_base.h"
#include "kbtool/explore/explored_file.h"
#include "kbtool/explore/path_cases.h"
#include "kbtool/explore/tree_drawings.h"

namespace {

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = std::min(input.find("\xFF\xFF"), input.size());
  const std::string rules = FuzzDirectory() + "/rules";
  const std::string cases = FuzzDirectory() + "/cases";
  WriteFile(rules, input.substr(0, split));
  WriteFile(cases, input.substr(std::min(split + 2, input.size())));

  CheckRuleFile(rules);
  const ExploredFile explored(rules, {.MaxPaths = 200, .MaxSeconds = 0.2},
                              [](const Walk& walk) { PathCaseLines(walk, CoveringPaths(walk)); });
  if (explored.Outcome.ExitCode == 0) {
    static std::FILE* const nowhere = std::fopen("/dev/null", "w");
    WriteWalkTree(explored.Kb, explored.Walked, nowhere);
    WriteWalkDot(explored.Kb, explored.Walked, "fuzz", nowhere);
  }
  ReadAnswersFile(cases);
  const CaseFile file = ReadCaseFile(cases);
  RuleLines lines;
  const LoadOutcome outcome = WithKnowledgeBase(rules, &lines, [&] {
    for (const TestCase& c : file.Cases) RunCase(c, lines);
  });
  const int code = outcome.ExitCode;
  if (code != 0 && code != 1 && code != 100 && code != 203) {
    std::fprintf(stderr, "the knowledge base ended badly: exit code %d\n", code);
    std::abort();
  }
  return 0;
}
