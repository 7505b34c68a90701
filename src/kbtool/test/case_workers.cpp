/*
 * Spreads the cases over forked processes and gathers their results in the order of the cases.
 * Each worker loads the knowledge base for itself, runs every so-many-th case and sends its
 * results as text through a pipe of its own. The parent reads the pipes one worker after another
 * and stores each result by the index sent with it; a worker that ended badly has its open cases
 * marked with the reason. With a single worker the cases run in the calling process, without fork
 * or pipe.
 */
#include "kbtool/test/case_workers.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <charconv>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string_view>
#include <variant>

#include "kbtool/common/exit_codes.h"
#include "kbtool/common/knowledge_base.h"

namespace {

// Results travel as text: a number is its digits and ":", a text its length and its
// bytes, a list its count and its items.
void PutNumber(std::string& out, std::size_t n) {
  out += std::to_string(n);
  out += ':';
}

void Put(std::string& out, std::string_view s) {
  PutNumber(out, s.size());
  out += s;
}

// The list "ab", "c" becomes "2:2:ab1:c". Lengths come first, so a text may hold any byte, ":"
// included.
void Put(std::string& out, const std::vector<std::string>& items) {
  PutNumber(out, items.size());
  for (const std::string& item : items) Put(out, item);
}

// The order of the fields is the format: TakeResults must read them in the same order.
void PutResult(std::string& out, std::size_t index, const CaseResult& r) {
  PutNumber(out, index);
  Put(out, r.Differences);
  PutNumber(out, r.Finished);
  Put(out, r.Expectations);
  PutNumber(out, r.Fired.size());
  for (std::int32_t n : r.Fired) PutNumber(out, static_cast<std::size_t>(n));
  PutNumber(out, r.Answered.size());
  for (const auto& [name, value] : r.Answered) {
    Put(out, name);
    Put(out, value);
  }
}

class Taker {
 public:
  explicit Taker(std::string_view in) : In(in) {}
  bool More() const { return !In.empty(); }
  std::size_t Number() {
    std::size_t n = 0;
    const auto [end, error] = std::from_chars(In.data(), In.data() + In.size(), n);
    // Digits that run up to the end of the input count as cut off, and this is tested before the
    // character after them is looked at.
    if (error != std::errc() || end == In.data() + In.size() || *end != ':')
      throw std::invalid_argument("no number");
    In.remove_prefix(static_cast<std::size_t>(end - In.data()) + 1);
    return n;
  }
  std::string Text() {
    const std::size_t length = Number();
    if (length > In.size()) throw std::out_of_range("a result cut off");
    std::string s(In.substr(0, length));
    In.remove_prefix(length);
    return s;
  }
  std::vector<std::string> Texts() {
    std::vector<std::string> items(Number());
    for (std::string& item : items) item = Text();
    return items;
  }

 private:
  std::string_view In;
};

void TakeResults(std::string_view in, std::vector<CaseResult>& results) {
  Taker t(in);
  while (t.More()) {
    // at() throws for an index outside the list, which RunCases treats like a result cut off.
    CaseResult& r = results.at(t.Number());
    r.Differences = t.Texts();
    r.Finished = t.Number() == 1;
    r.Expectations = t.Texts();
    r.Fired.resize(t.Number());
    for (std::int32_t& n : r.Fired) n = static_cast<std::int32_t>(t.Number());
    const std::size_t answered = t.Number();
    for (std::size_t i = 0; i < answered; ++i) {
      // The name is taken in a statement of its own because the order in which a call's arguments
      // are evaluated is not fixed; two Text() calls in one could swap name and value.
      std::string name = t.Text();
      r.Answered.emplace_back(std::move(name), t.Text());
    }
  }
}

// Runs every Jobs-th case from First on this process's own knowledge base, handing each
// result to Take with its case's index. A consultation that ends the program (its heap
// exhausted) leaves the cases after it without a result: they fail, saying so.
void RunShare(const std::string& file, const std::vector<const TestCase*>& cases, std::size_t first,
              std::size_t jobs, const std::function<void(std::size_t, CaseResult)>& take) {
  RuleLines lines;
  // Kept outside the callback so that the loop after it knows where the run stopped. It moves on
  // after take, so the case that was running is included. With first 1 and jobs 3 the cases are 1,
  // 4, 7 and so on.
  std::size_t next = first;
  const LoadOutcome outcome = WithKnowledgeBase(file, &lines, [&] {
    for (; next < cases.size(); next += jobs) take(next, RunCase(*cases[next], lines));
  });
  for (; next < cases.size(); next += jobs) {
    CaseResult ended;
    ended.Differences.push_back("the program ended with exit code " +
                                std::to_string(outcome.ExitCode) + " before this case finished");
    take(next, ended);
  }
}

// write may accept fewer bytes than offered, so the rest is offered again; a call interrupted by a
// signal is repeated.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Reads until the write end is closed everywhere. A read error ends it too, with the bytes so far;
// TakeResults finds out if they break off inside a result.
std::string ReadAll(int fd) {
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
}

struct Worker {
  pid_t Pid = -1;
  int From = -1;  // the read end of its pipe
};

// Runs in the new process: its results go down the pipe, and it ends, never returning
// into the caller's code. It ends too when the process that started it ends, however.
[[noreturn]] void WorkerMain(pid_t parent, int to, const std::string& file,
                             const std::vector<const TestCase*>& cases, std::size_t first,
                             std::size_t jobs) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The parent may have ended before prctl took effect, and then no signal would come; a changed
  // parent process shows that.
  if (getppid() != parent) _exit(1);
  try {
    // Results are collected here and written in one go at the end, so a worker that dies during
    // its cases sends none of them.
    std::string out;
    RunShare(file, cases, first, jobs,
             [&](std::size_t i, const CaseResult& r) { PutResult(out, i, r); });
    // _exit skips the exit handlers and does not flush the stdio buffers copied from the parent,
    // whose text would otherwise be printed twice.
    _exit(WriteAll(to, out) ? 0 : 1);
  } catch (const std::bad_alloc&) {
    _exit(OutOfMemoryExitCode);
  } catch (...) {
    _exit(1);
  }
}

// A started worker, or why none could start.
std::variant<Worker, std::string> StartWorker(const std::string& file,
                                              const std::vector<const TestCase*>& cases,
                                              std::size_t first, std::size_t jobs) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return std::string(std::strerror(errno));
  // Taken before fork, so that the child can compare it with its getppid().
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    close(ends[0]);
    WorkerMain(parent, ends[1], file, cases, first, jobs);
  }
  // Saved at once, as close may change errno.
  const int error = errno;
  // The parent must give up its write end before the next fork: a copy left open here or in a
  // later worker would keep ReadAll from seeing the end.
  close(ends[1]);
  if (pid < 0) {
    close(ends[0]);
    return std::string(std::strerror(error));
  }
  return Worker{pid, ends[0]};
}

void EndWorkers(const std::vector<Worker>& started) {
  for (const Worker& w : started) {
    kill(w.Pid, SIGKILL);
    close(w.From);
    // Waiting for the killed process keeps it from staying behind as a zombie.
    while (waitpid(w.Pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
}

// A worker that did not finish leaves its cases with this difference.
void MarkLost(std::vector<CaseResult>& results, std::size_t first, std::size_t jobs, int status) {
  std::string why = "the worker process for this case ";
  why += WIFSIGNALED(status)                                             ? "ended by signal " + std::to_string(WTERMSIG(status))
         : WIFEXITED(status) && WEXITSTATUS(status) == OutOfMemoryExitCode ? "ran out of memory"
                                                                         : "failed";
  // The same steps as in RunShare, so these are this worker's cases. Those that finished or
  // already have a difference keep what they have.
  for (std::size_t i = first; i < results.size(); i += jobs)
    if (results[i].Differences.empty() && !results[i].Finished)
      results[i].Differences.push_back(why);
}

}  // namespace

CaseRuns RunCases(const std::string& file, const std::vector<const TestCase*>& cases, int jobs) {
  CaseRuns runs;
  std::vector<CaseResult>& results = runs.Results;
  results.resize(cases.size());
  // No more workers than cases, and a job count below 1 is taken as 1: 8 jobs for 3 cases start 3
  // workers.
  const std::size_t workers =
      std::min<std::size_t>(static_cast<std::size_t>(std::max(jobs, 1)), cases.size());
  if (workers <= 1) {
    RunShare(file, cases, 0, 1, [&](std::size_t i, CaseResult r) { results[i] = std::move(r); });
    return runs;
  }
  std::vector<Worker> started;
  for (std::size_t w = 0; w < workers; ++w) {
    std::variant<Worker, std::string> worker = StartWorker(file, cases, w, workers);
    if (const std::string* why = std::get_if<std::string>(&worker)) {
      // If one worker cannot start, the run is given up: those already running are killed and no
      // results are read.
      EndWorkers(started);
      runs.Error = "cannot start worker process " + std::to_string(w + 1) + " of " +
                   std::to_string(workers) + ": " + *why + " (fewer with -j)";
      return runs;
    }
    started.push_back(std::get<Worker>(worker));
  }
  for (std::size_t w = 0; w < workers; ++w) {
    int status = -1;
    bool whole = true;
    // Read to the end before waitpid: a worker with more output than the pipe holds blocks in
    // write until it is read, and waiting for it first would never end.
    const std::string bytes = ReadAll(started[w].From);
    close(started[w].From);
    while (waitpid(started[w].Pid, &status, 0) < 0 && errno == EINTR) {
    }
    try {
      TakeResults(bytes, results);
    } catch (const std::exception&) {
      whole = false;  // cut off: the worker ended while it wrote
    }
    if (!whole || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
      MarkLost(results, w, workers, status);
  }
  return runs;
}
