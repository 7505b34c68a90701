#include "kbtool/test/case_files.h"

#include <cctype>
#include <map>
#include <sstream>

#include "kbtool/common/knowledge_base.h"
#include "platform/cp437.h"

namespace {

// The rest of Line after Keyword (compared without regard to case), trimmed; none when
// Line does not begin with it.
std::optional<std::string> AfterKeyword(const std::string& line, std::string_view keyword) {
  if (line.size() < keyword.size()) return std::nullopt;
  for (std::size_t i = 0; i < keyword.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(line[i])) != keyword[i]) return std::nullopt;
  return Trimmed(std::string_view(line).substr(keyword.size()));
}

std::optional<std::vector<std::int32_t>> RuleNumbers(const std::string& text) {
  std::vector<std::int32_t> numbers;
  std::istringstream in(text);
  std::string word;
  while (in >> word) {
    if (word.find_first_not_of("0123456789") != std::string::npos || word.size() > 9)
      return std::nullopt;
    numbers.push_back(std::stoi(word));
  }
  return numbers;
}

// Reads one line into the case being read; an error message when it is not a case's line.
std::string ReadCaseLine(const std::string& line, const std::string& origin, TestCase& c) {
  if (auto rest = AfterKeyword(line, "expect-asked:")) {
    if (rest->empty()) return "expect-asked: needs the name of a question's attribute";
    if (!c.Asked) c.Asked.emplace();
    c.Asked->push_back(ReaderForm(*rest));
    return {};
  }
  if (auto rest = AfterKeyword(line, "expect-fired:")) {
    std::optional<std::vector<std::int32_t>> numbers = RuleNumbers(*rest);
    if (!numbers) return "expect-fired: takes rule numbers, as in: expect-fired: 3 12 7";
    if (!c.Fired) c.Fired.emplace();
    c.Fired->insert(c.Fired->end(), numbers->begin(), numbers->end());
    return {};
  }
  const bool ordered = AfterKeyword(line, "expect-ordered:").has_value();
  std::optional<std::string> expected =
      ordered ? AfterKeyword(line, "expect-ordered:") : AfterKeyword(line, "expect:");
  if (expected) {
    std::optional<Answer> value = ParseAnswer(*expected);
    if (!value) return "not an expectation: write expect: name = value";
    if (!c.Values.empty() && c.Ordered != ordered)
      return "a case takes either expect: or expect-ordered: lines, not both";
    c.Ordered = ordered;
    c.Values.push_back({value->Name, value->Value});
    return {};
  }
  std::optional<Answer> answer = ParseAnswer(line);
  if (!answer) return "not an answer: \"" + Cp437ToUtf8(line) + "\" (write name = value)";
  answer->Origin = origin;
  c.Answers.push_back(*answer);
  return {};
}

bool IsExpectation(const std::string& line) {
  return AfterKeyword(line, "expect:") || AfterKeyword(line, "expect-ordered:") ||
         AfterKeyword(line, "expect-asked:") || AfterKeyword(line, "expect-fired:");
}

}  // namespace

CaseFile ReadCaseFile(const std::string& path) {
  CaseFile file;
  file.Path = path;
  std::optional<SourceText> text = ReadSourceText(path);
  if (!text) {
    file.Error = path + ": " + UnreadableReason(path);
    return file;
  }
  file.Text = std::move(*text);
  for (std::size_t i = 0; i < file.Text.Lines.size(); ++i) {
    const int number = static_cast<int>(i) + 1;
    const std::string origin = path + ":" + std::to_string(number);
    const std::string line = Trimmed(file.Text.Lines[i]);
    if (line.empty()) continue;
    if (auto name = AfterKeyword(line, "case:")) {
      if (name->empty()) {
        file.Error = origin + ": a case needs a name: case: NAME";
        return file;
      }
      file.Cases.push_back({.Name = Cp437ToUtf8(*name), .Line = number});
    } else if (file.Cases.empty()) {
      file.Error = origin + ": a case file begins each case with \"case: NAME\"";
      return file;
    } else if (std::string error = ReadCaseLine(line, origin, file.Cases.back()); !error.empty()) {
      file.Error = origin + ": " + error;
      return file;
    }
    if (IsExpectation(line)) file.Cases.back().ExpectationLines.push_back(number);
    file.Cases.back().LastLine = number;
  }
  return file;
}

std::vector<std::string> ExpectationsOf(const Consultation& c, const TestCase& like) {
  std::vector<std::string> lines;
  const std::string keyword = like.Ordered ? "  expect-ordered: " : "  expect: ";
  for (const std::string& value : c.GoalValues)
    lines.push_back(keyword + Cp437ToUtf8(c.Goal) + " = " + Cp437ToUtf8(value));
  if (like.Asked)
    for (const Question& q : c.Asked) lines.push_back("  expect-asked: " + Cp437ToUtf8(q.Name));
  if (like.Fired) {
    std::string fired = "  expect-fired:";
    for (std::int32_t rule : c.Fired) {
      fired += ' ';
      fired += std::to_string(rule);
    }
    lines.push_back(fired);
  }
  return lines;
}

std::vector<std::string> CaseLines(const std::string& name, const Consultation& c) {
  std::vector<std::string> lines = {"case: " + name};
  for (const Question& q : c.Asked)
    lines.push_back("  " + Cp437ToUtf8(q.Name) + " = " + Cp437ToUtf8(q.Answer));
  for (std::string& line : ExpectationsOf(c, TestCase{})) lines.push_back(std::move(line));
  return lines;
}

std::vector<std::string> UpdatedLines(
    const CaseFile& file,
    const std::vector<std::optional<std::vector<std::string>>>& expectations) {
  std::map<int, const std::vector<std::string>*> insertAt;  // line: the expectations that go there
  std::map<int, bool> replaced;                             // expect lines that give way
  for (std::size_t i = 0; i < file.Cases.size() && i < expectations.size(); ++i) {
    if (!expectations[i]) continue;
    const TestCase& c = file.Cases[i];
    for (int line : c.ExpectationLines) replaced[line] = true;
    insertAt[c.ExpectationLines.empty() ? c.LastLine : c.ExpectationLines.front()] =
        &*expectations[i];
  }
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < file.Text.Raw.size(); ++i) {
    const int number = static_cast<int>(i) + 1;
    const std::string& raw = file.Text.Raw[i];
    const bool gone = replaced.count(number) > 0;
    const auto at = insertAt.find(number);
    if (!gone) lines.push_back(raw);
    if (at != insertAt.end()) lines.insert(lines.end(), at->second->begin(), at->second->end());
    // A comment on a replaced line stays, so that comments keep their pairs of "!".
    if (gone && raw.find('!') != std::string::npos)
      lines.push_back("  " + raw.substr(raw.find('!')));
  }
  return lines;
}
