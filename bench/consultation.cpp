// Whole runs of the program on the headless back end, from start-up to its end, on the
// generated knowledge bases of workloads.h at 1,000 to 1,000,000 rules (premises: to
// 100,000): start-up and loading up to the question, the answer, the result, and the
// reset and end after "no further consultation".
//
// Counters (seconds unless said): whole_s, the run from start to its return (the machine
// and its heap given back included); load_s, start to the question; solve_s, answer to
// the result; reset_s, the key that ends the last consultation to the end of the exit
// chain (ResetConsultation among it); heap_peak, the program heap's peak bytes;
// rss_peak, the whole process's peak resident memory so far (meaningful when one
// benchmark runs in the process, as bench/whole_runs.py runs them); the per_n counters
// divide by N (rules, or premises). back: the back key at the bottom of a chain, back_s the
// time it takes to show the question before again.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "control/startup.h"
#include "platform/dos.h"
#include "platform/headless/headless.h"
#include "workloads.h"

namespace {

using Clock = std::chrono::steady_clock;

// The benchmark's directory, removed at the end.
struct Directory {
  std::string Path;
  Directory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quimbrel-bench-XXXXXX").string();
    Path = mkdtemp(pattern.data());
  }
  ~Directory() { std::filesystem::remove_all(Path); }
};
const Directory Files;

// One file per workload and size in Files, written once and kept for the whole run.
std::string RuleFile(const workloads::Workload& w, long n) {
  static std::map<std::string, bool> made;
  const std::string name = std::string(w.Name) + "-" + std::to_string(n) + ".rules";
  if (!made[name]) {
    workloads::Writer out(Files.Path + "/" + name);
    w.Write(out, n);
    made[name] = true;
  }
  return name;
}

Clock::time_point Ended;
void NoteEnd() { Ended = Clock::now(); }
// The program with one more exit procedure at the end of the chain: start-up installs
// its own in front of it, and the reset runs before both.
void TimedProgram() {
  SetExitHandler(NoteEnd);
  ProgramMain();
}

// The process's peak resident memory so far (VmHWM: rusage would also count the pages of
// whatever process this one was started from, up to its exec).
double PeakRss() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) * 1024;
  return 0;
}

void WholeRun(benchmark::State& state, const workloads::Workload& w) {
  const long n = state.range(0);
  const std::string file = RuleFile(w, n);
  Clock::time_point start, asked, solved, lastKey;
  std::size_t peak = 0;
  std::string result;
  // At the one question: its first value. No reasoning, no further consultation.
  const Script script = {
      keys::Do([&](Machine&) { asked = Clock::now(); }), keys::Down(), keys::Enter(),
      keys::Do([&](Machine& m) {
        solved = Clock::now();
        result = Screen::Of(m).Text(3, 77, 3);
      }),
      keys::Char('n'),
      keys::Do([&](Machine& m) {
        peak = m.ProgramHeap.PeakBytes();
        lastKey = Clock::now();
      }),
      keys::Char('n')};
  const std::string expected = "Result ==> " + w.Result(n);
  double whole = 0, load = 0, solve = 0, reset = 0;
  for (auto _ : state) {
    start = Clock::now();
    RunResult r = RunHeadless({.Args = {file}, .WorkingDirectory = Files.Path}, script, TimedProgram);
    const Clock::time_point returned = Clock::now();
    if (r.ExitCode != 0 || !r.Failure.empty()) state.SkipWithError("the run did not end normally");
    if (result.compare(0, expected.size(), expected) != 0) state.SkipWithError(("wrong result: " + result).c_str());
    whole += std::chrono::duration<double>(returned - start).count();
    load += std::chrono::duration<double>(asked - start).count();
    solve += std::chrono::duration<double>(solved - asked).count();
    reset += std::chrono::duration<double>(Ended - lastKey).count();
  }
  const double runs = double(state.iterations());
  state.counters["whole_s"] = whole / runs;
  state.counters["load_s"] = load / runs;
  state.counters["solve_s"] = solve / runs;
  state.counters["reset_s"] = reset / runs;
  state.counters["heap_peak"] = double(peak);
  state.counters["heap_per_n"] = double(peak) / double(n);
  state.counters["rss_peak"] = PeakRss();
  state.counters["rss_per_n"] = PeakRss() / double(n);
}

// The back key at the second of two questions, at the bottom of a chain of N rules: the
// time from the key to the first question shown again (the consultation replayed).
void BackKey(benchmark::State& state) {
  const long n = state.range(0);
  const std::string name = "back-" + std::to_string(n) + ".rules";
  {
    workloads::Writer out(Files.Path + "/" + name);
    out << "goal (a" << n << ")\nif a0 = y & b0 = y then a1 = y.\n";
    for (long i = 2; i <= n; ++i) out << "if a" << i - 1 << " = y then a" << i << " = y.\n";
  }
  Clock::time_point pressed, shown;
  const Script script = {keys::Down(), keys::Enter(), keys::Do([&](Machine&) { pressed = Clock::now(); }),
                         keys::Backspace(), keys::Do([&](Machine&) { shown = Clock::now(); }),
                         keys::Down(), keys::Enter(), keys::Down(), keys::Enter(), keys::Char('n'), keys::Char('n')};
  double back = 0;
  for (auto _ : state) {
    RunResult r = RunHeadless({.Args = {name}, .WorkingDirectory = Files.Path}, script, ProgramMain);
    if (r.ExitCode != 0 || !r.Failure.empty()) state.SkipWithError("the run did not end normally");
    back += std::chrono::duration<double>(shown - pressed).count();
  }
  state.counters["back_s"] = back / double(state.iterations());
}

void Register() {
  for (const workloads::Workload& w : workloads::All) {
    const long largest = std::string(w.Name) == "premises" ? 100000 : 1000000;
    for (long n = 1000; n <= largest; n *= 10) {
      // One run each, as the program makes one: a second run in the same process would
      // find the memory of the first one's warm (bench/whole_runs.py repeats processes).
      benchmark::RegisterBenchmark(w.Name, [&w](benchmark::State& s) { WholeRun(s, w); })
          ->Arg(n)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime()
          ->Iterations(1);
    }
  }
  for (long n = 1000; n <= 1000000; n *= 10)
    benchmark::RegisterBenchmark("back", BackKey)->Arg(n)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
}

const int Registered = (Register(), 0);

}  // namespace
