// One whole run of the program on the headless back end, for counting its instructions
// (bench/shape_counts.py runs it under callgrind): RULE_FILE is loaded, each of
// QUESTIONS questions is answered with its first value, the reasoning and a further
// consultation are declined. Prints the exit code, the result row and the heap's peak.
//
// Usage: bench_headless_run RULE_FILE QUESTIONS
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "control/startup.h"
#include "platform/headless/headless.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s RULE_FILE QUESTIONS\n", argv[0]);
    return 2;
  }
  const std::filesystem::path file = std::filesystem::absolute(argv[1]);
  const long questions = std::atol(argv[2]);
  std::string result;
  std::size_t peak = 0;
  Script script;
  script.reserve(static_cast<std::size_t>(questions) * 2 + 4);
  for (long i = 0; i < questions; ++i) {
    script.push_back(keys::Down());
    script.push_back(keys::Enter());
  }
  script.push_back(keys::Do([&](Machine& m) {
    result = Screen::Of(m).Text(3, 77, 3);
    peak = m.ProgramHeap.PeakBytes();
  }));
  script.push_back(keys::Char('n'));
  script.push_back(keys::Char('n'));
  const RunResult r = RunHeadless({.Args = {file.filename().string()}, .WorkingDirectory = file.parent_path().string()},
                                  script, ProgramMain);
  result.erase(result.find_last_not_of(' ') + 1);
  std::printf("{\"exit\": %d, \"failure\": \"%s\", \"result\": \"%s\", \"heap_peak\": %zu}\n", r.ExitCode,
              r.Failure.c_str(), result.c_str(), peak);
  return r.ExitCode == 0 && r.Failure.empty() ? 0 : 1;
}
