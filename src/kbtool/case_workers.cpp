/*
 * Runs test cases, in parallel if asked, and returns their results in the order of the cases. Each
 * worker is a forked process that runs its share on a knowledge base of its own, gathers the
 * results in one string and writes that to a pipe at the end. The parent starts them all, then
 * reads each pipe in turn, waits for its process and files the results by case index. With a
 * single worker everything runs in this process, without fork or pipe.
 */
#include "kbtool/case_workers.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string_view>

#include "kbtool/knowledge_base.h"

namespace {

// Results travel as texts: a length, ":" and the bytes; a list is its count and its items.
void Put(std::string& out, std::string_view s) {
  // With the length in front, a text may itself hold ":" or line ends: "a:b" travels as "3:a:b".
  out += std::to_string(s.size()) + ":";
  out += s;
}

// A list of a and bc becomes "1:2", "1:a" and "2:bc" in a row.
void Put(std::string& out, const std::vector<std::string>& items) {
  Put(out, std::to_string(items.size()));
  for (const std::string& item : items) Put(out, item);
}

// TakeResults reads the fields back in this same order, so the two must change together.
void PutResult(std::string& out, std::size_t index, const CaseResult& r) {
  Put(out, std::to_string(index));
  Put(out, r.Differences);
  Put(out, r.Finished ? "1" : "0");
  Put(out, r.Expectations);
  std::vector<std::string> fired, answered;
  for (std::int32_t n : r.Fired) fired.push_back(std::to_string(n));
  for (const auto& [name, value] : r.Answered) {
    answered.push_back(name);
    answered.push_back(value);
  }
  Put(out, fired);
  Put(out, answered);
}

class Taker {
 private:
  // The length before a text and its ":".
  std::size_t Length() {
    std::size_t length = 0;
    const auto [end, error] = std::from_chars(In.data(), In.data() + In.size(), length);
    // A number that runs to the end of the input is refused too: it may be the first digits of a
    // longer one.
    if (error != std::errc() || end == In.data() + In.size() || *end != ':')
      throw std::invalid_argument("no length");
    In.remove_prefix(static_cast<std::size_t>(end - In.data()) + 1);
    return length;
  }

 public:
  explicit Taker(std::string_view in) : In(in) {}
  bool More() const { return !In.empty(); }
  std::string Take() {
    const std::size_t length = Length();
    // substr would quietly give the shorter text, so a missing tail has to be caught here.
    if (length > In.size()) throw std::out_of_range("a result cut off");
    std::string s(In.substr(0, length));
    In.remove_prefix(length);
    return s;
  }
  std::size_t Number() { return std::stoul(Take()); }
  std::vector<std::string> List() {
    std::vector<std::string> items(Number());
    for (std::string& item : items) item = Take();
    return items;
  }

 private:
  std::string_view In;
};

void TakeResults(std::string_view in, std::vector<CaseResult>& results) {
  Taker t(in);
  while (t.More()) {
    // An index beyond the cases throws here, and RunCases then treats the worker's output as
    // broken.
    CaseResult& r = results.at(t.Number());
    r.Differences = t.List();
    r.Finished = t.Take() == "1";
    r.Expectations = t.List();
    for (const std::string& n : t.List()) r.Fired.push_back(std::stoi(n));
    const std::vector<std::string> answered = t.List();
    for (std::size_t i = 0; i + 1 < answered.size(); i += 2)
      r.Answered.emplace_back(answered[i], answered[i + 1]);
  }
}

// Runs every Jobs-th case from First on this process's own knowledge base, handing each
// result to Take with its case's index. A consultation that ends the program (its heap
// exhausted) leaves the cases after it without a result: they fail, saying so.
void RunShare(const std::string& file, const std::vector<const TestCase*>& cases, std::size_t first,
              std::size_t jobs, const std::function<void(std::size_t, CaseResult)>& take) {
  RuleLines lines;
  // Declared outside the lambda so that it still names the case that was running if the program
  // ends there. With First 1 and Jobs 4 the share is 1, 5, 9; an end during 5 leaves 5 and 9 for
  // the loop below.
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

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    // A signal came before anything was written: the same bytes are tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::string ReadAll(int fd) {
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // Zero means that the write end is closed. After an error, too, the bytes read so far are
    // returned, and the caller judges whether they are whole.
    if (n <= 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
}

struct Worker {
  pid_t Pid = -1;
  int From = -1;  // the read end of its pipe
};

Worker StartWorker(const std::string& file, const std::vector<const TestCase*>& cases,
                   std::size_t first, std::size_t jobs) {
  int ends[2];
  if (pipe(ends) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(ends[0]);
    std::string out;
    RunShare(file, cases, first, jobs,
             [&](std::size_t i, const CaseResult& r) { PutResult(out, i, r); });
    const bool written = WriteAll(ends[1], out);
    // _exit skips the exit handlers and the flushing of stdio buffers inherited from the parent,
    // whose pending output would otherwise appear twice.
    _exit(written ? 0 : 1);
  }
  // Closed before the next fork: a later worker would otherwise inherit this write end, and
  // ReadAll would see no end of input until that worker had exited as well.
  close(ends[1]);
  if (pid < 0) {
    close(ends[0]);
    return {};
  }
  return {pid, ends[0]};
}

// A worker that could not start or did not finish leaves its cases with this difference.
void MarkLost(std::vector<CaseResult>& results, std::size_t first, std::size_t jobs, int status) {
  std::string why = "the worker process for this case ";
  why += WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status)) : "failed";
  // Cases whose results arrived before the worker ended keep them.
  for (std::size_t i = first; i < results.size(); i += jobs)
    if (results[i].Differences.empty() && !results[i].Finished)
      results[i].Differences.push_back(why);
}

}  // namespace

std::vector<CaseResult> RunCases(const std::string& file, const std::vector<const TestCase*>& cases,
                                 int jobs) {
  std::vector<CaseResult> results(cases.size());
  // At least one, and at most one for each case: 8 jobs for 3 cases start 3 workers.
  const std::size_t workers =
      std::min<std::size_t>(static_cast<std::size_t>(std::max(jobs, 1)), cases.size());
  if (workers <= 1) {
    RunShare(file, cases, 0, 1, [&](std::size_t i, CaseResult r) { results[i] = std::move(r); });
    return results;
  }
  std::vector<Worker> started;
  for (std::size_t w = 0; w < workers; ++w) started.push_back(StartWorker(file, cases, w, workers));
  for (std::size_t w = 0; w < workers; ++w) {
    int status = -1;
    bool whole = true;
    if (started[w].Pid > 0) {
      // Read to the end before waiting: a worker with more output than the pipe holds cannot exit
      // until it is read, so waiting first would hang both.
      const std::string bytes = ReadAll(started[w].From);
      close(started[w].From);
      while (waitpid(started[w].Pid, &status, 0) < 0 && errno == EINTR) {
      }
      try {
        TakeResults(bytes, results);
      } catch (const std::exception&) {
        whole = false;  // cut off: the worker ended while it wrote
      }
    }
    // Output that stops exactly between two results parses without an error; only the exit status
    // tells that more was due.
    if (!whole || started[w].Pid <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
      MarkLost(results, w, workers, status);
  }
  return results;
}
