#include "kbtool/test/case_workers.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string_view>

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

void Put(std::string& out, const std::vector<std::string>& items) {
  PutNumber(out, items.size());
  for (const std::string& item : items) Put(out, item);
}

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
    CaseResult& r = results.at(t.Number());
    r.Differences = t.Texts();
    r.Finished = t.Number() == 1;
    r.Expectations = t.Texts();
    r.Fired.resize(t.Number());
    for (std::int32_t& n : r.Fired) n = static_cast<std::int32_t>(t.Number());
    const std::size_t answered = t.Number();
    for (std::size_t i = 0; i < answered; ++i) {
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
    _exit(written ? 0 : 1);
  }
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
  for (std::size_t i = first; i < results.size(); i += jobs)
    if (results[i].Differences.empty() && !results[i].Finished)
      results[i].Differences.push_back(why);
}

}  // namespace

std::vector<CaseResult> RunCases(const std::string& file, const std::vector<const TestCase*>& cases,
                                 int jobs) {
  std::vector<CaseResult> results(cases.size());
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
    if (!whole || started[w].Pid <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
      MarkLost(results, w, workers, status);
  }
  return results;
}
