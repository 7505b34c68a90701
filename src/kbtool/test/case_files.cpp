/*
 * Turns case files into test cases, and the outcome of consultations back into case-file text.
 * Reading goes line by line: a "case:" line opens a case, and each later line that is not blank
 * goes to the case opened last, as an expectation or an answer; the first bad line ends the
 * reading with an error. On the way the line numbers of the expectations and of each case's last
 * line are noted. The writing side uses them to put new expectations in the place of old ones
 * while it copies the other lines as they stand.
 */
#include "kbtool/test/case_files.h"

#include <cctype>
#include <map>
#include <sstream>

#include "kbtool/common/file_reads.h"
#include "reader/scanner.h"
#include "platform/cp437.h"

namespace {

// The rest of Line after Keyword (compared without regard to case), trimmed; none when
// Line does not begin with it.
std::optional<std::string> AfterKeyword(const std::string& line, std::string_view keyword) {
  if (line.size() < keyword.size()) return std::nullopt;
  // The keyword must be passed in lower case, as only the line's letters are lowered.
  for (std::size_t i = 0; i < keyword.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(line[i])) != keyword[i]) return std::nullopt;
  return Trimmed(std::string_view(line).substr(keyword.size()));
}

// Text without words gives an empty list, not none, so a bare "expect-fired:" is valid. The limit
// of nine digits keeps std::stoi in range: 999999999 fits 32 bits.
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
    // While Asked is unset the case does not check the questions. The first line sets it, and
    // further lines add to it in order.
    if (!c.Asked) c.Asked.emplace();
    c.Asked->push_back(ReaderForm(*rest));
    return {};
  }
  if (auto rest = AfterKeyword(line, "expect-fired:")) {
    std::optional<std::vector<std::int32_t>> numbers = RuleNumbers(*rest);
    if (!numbers) return "expect-fired: takes rule numbers, as in: expect-fired: 3 12 7";
    // Set even when the line holds no number: the case then expects that no rule fires.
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
    // Ordered holds for the whole list of values, so the first value line settles the kind for its
    // case.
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

// Must know the same keywords as ReadCaseLine: one missing here would leave its old line standing
// beside the new expectations.
bool IsExpectation(const std::string& line) {
  return AfterKeyword(line, "expect:") || AfterKeyword(line, "expect-ordered:") ||
         AfterKeyword(line, "expect-asked:") || AfterKeyword(line, "expect-fired:");
}

}  // namespace

CaseFile CaseFileOf(const std::string& path, std::string_view bytes, bool mayBeEmpty) {
  CaseFile file;
  file.Path = path;
  file.Text = SourceTextOf(path, bytes);
  if (!file.Text.Error.empty()) {
    file.Error = file.Text.Error;
    return file;
  }
  for (std::size_t i = 0; i < file.Text.Lines.size(); ++i) {
    const int number = static_cast<int>(i) + 1;
    const std::string origin = path + ":" + std::to_string(number);
    const std::string& line = file.Text.Lines[i];
    // Blank lines are passed over before LastLine is set, so expectations added to a case stand
    // next to its text and not below the gap that follows.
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
    // Set for the "case:" line too, so that a case with nothing below it still has a place for new
    // expectations.
    file.Cases.back().LastLine = number;
  }
  if (file.Cases.empty() && !mayBeEmpty)
    file.Error = path + ": holds no case: each case begins with \"case: NAME\"";
  return file;
}

CaseFile ReadCaseFile(const std::string& path) {
  const FileBytes read = ReadInputFile(path);
  if (!read.Error.empty()) return {.Path = path, .Error = path + ": " + read.Error};
  return CaseFileOf(path, read.Bytes);
}

std::vector<std::string> ExpectationsOf(const Consultation& c, const TestCase& like) {
  std::vector<std::string> lines;
  const std::string keyword = like.Ordered ? "  expect-ordered: " : "  expect: ";
  for (const std::string& value : c.GoalValues)
    lines.push_back(keyword + CaseFileText(c.Goal) + " = " + CaseFileText(value));
  if (like.Asked)
    for (const Question& q : c.Asked) lines.push_back("  expect-asked: " + CaseFileText(q.Name));
  if (like.Fired) {
    // When no rule fired the line is the bare keyword, which RuleNumbers reads back as an empty
    // list.
    std::string fired = "  expect-fired:";
    for (std::int32_t rule : c.Fired) {
      fired += ' ';
      fired += std::to_string(rule);
    }
    lines.push_back(fired);
  }
  return lines;
}

// The answers stand in the order of the questions. The default TestCase is unordered and has
// neither Asked nor Fired, so the expectations are plain "expect:" lines.
std::vector<std::string> CaseLines(const std::string& name, const Consultation& c) {
  std::vector<std::string> lines = {"case: " + CaseFileText(name)};
  for (const Question& q : c.Asked)
    lines.push_back("  " + CaseFileText(q.Name) + " = " + CaseFileText(q.Answer));
  for (std::string& line : ExpectationsOf(c, TestCase{})) lines.push_back(std::move(line));
  return lines;
}

namespace {

// What of a line is comment, kept when the line gives way, so that comments keep their
// pairs of "!": the part that closes a comment open at the line's start, and the rest.
struct LineComments {
  std::string Closing, Rest;
};

std::string Indented(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return "  " + text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Line is in code page 437, as the reader took it; InComment is the state at the line's
// start, and then at its end.
LineComments CommentsOf(const std::string& line, bool& inComment) {
  // The scan below changes inComment, so the state at the line's start is saved first.
  const bool closes = inComment;
  std::string kept = line;
  // Each token is overwritten with as many blanks, so that positions stay put; tokens are views
  // into line, hence the subtraction. What remains is the comments with their marks.
  for (std::string_view token : ScanLineTokens(Unindented(line), inComment))
    kept.replace(static_cast<std::size_t>(token.data() - line.data()), token.size(), token.size(), Blank);
  // A line that starts inside a comment is split after its first mark: "old ! expect: a = b ! new"
  // gives "  old !" and "  ! new". Without a mark, find gives npos, and npos + 1 is 0, so the
  // whole line goes to Rest.
  const std::size_t split = closes ? kept.find(CommentMark) + 1 : 0;
  return {Indented(kept.substr(0, split)), Indented(kept.substr(split))};
}

}  // namespace

std::string UpdatedFile(const CaseFile& file,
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
  const SourceText& text = file.Text;
  std::string bytes = text.Bom;
  bool inComment = false;
  for (std::size_t i = 0; i < text.Raw.size(); ++i) {
    const int number = static_cast<int>(i) + 1;
    const bool gone = replaced.count(number) > 0;
    const auto at = insertAt.find(number);
    // Called for kept lines as well, because it carries the comment state from one line to the
    // next.
    const LineComments comments =
        CommentsOf(text.Utf8 ? HostToCp437(text.Raw[i]) : text.Raw[i], inComment);
    // A comment still open from above must be closed before the new lines, or they would be read
    // as part of it. The rest comes after them, since it may open a comment that runs on below.
    if (gone && !comments.Closing.empty()) bytes += EncodedLine(text, comments.Closing);
    // A last line without a line end gets one when new lines follow it.
    if (!gone) bytes += text.Raw[i] + (at != insertAt.end() && text.Ends[i].empty() ? text.LineEnd : text.Ends[i]);
    if (at != insertAt.end()) {
      // After a line whose comment runs on, the new lines stand between a "!" that closes
      // it and one that opens it again.
      const bool inside = !gone && inComment;
      if (inside) bytes += "  !" + text.LineEnd;
      for (const std::string& line : *at->second) bytes += EncodedLine(text, line);
      if (inside) bytes += "  !" + text.LineEnd;
    }
    if (gone && !comments.Rest.empty()) bytes += EncodedLine(text, comments.Rest);
  }
  return Recoded(text, std::move(bytes));
}

std::string WithCaseAdded(const SourceText& file, const std::vector<std::string>& lines) {
  std::string bytes = file.Bom;
  for (std::size_t i = 0; i < file.Raw.size(); ++i) bytes += file.Raw[i] + file.Ends[i];
  if (!file.Raw.empty()) {
    // Ends an unfinished last line first; without this the next line end would only finish that
    // line and leave no blank one.
    if (file.Ends.back().empty()) bytes += file.LineEnd;
    bytes += file.LineEnd;  // a blank line between the cases
  }
  for (const std::string& line : lines) bytes += EncodedLine(file, line);
  return Recoded(file, std::move(bytes));
}
