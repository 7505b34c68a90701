#include "kbtool/common/answers.h"

#include <fstream>
#include <sstream>

#include "kbtool/common/knowledge_base.h"
#include "platform/cp437.h"
#include "platform/text.h"
#include "reader/scanner.h"

namespace {

// Lines end at CR, CR LF or LF, found in the bytes before any decoding.
std::vector<std::string> SplitLines(std::string_view bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = bytes.size();
    lines.emplace_back(bytes.substr(start, end - start));
    start = end + (bytes.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return lines;
}

void BlankComments(std::vector<std::string>& lines) {
  bool inComment = false;
  for (std::string& line : lines) {
    bool wordMayBegin = true;
    for (char& c : line) {
      if (inComment) {
        if (c == CommentMark) inComment = false;
        c = Blank;
      } else if (c == CommentMark && wordMayBegin) {
        inComment = true;
        c = Blank;
      } else {
        wordMayBegin = c == Blank || SingleCharTokens.Contains(c);
      }
    }
  }
}

}  // namespace

std::optional<SourceText> ReadSourceText(const std::string& path) {
  if (!UnreadableReason(path).empty()) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  SourceText text;
  text.Raw = SplitLines(bytes.str());
  const bool utf8 = IsValidUtf8(bytes.str());
  for (const std::string& raw : text.Raw) text.Lines.push_back(utf8 ? HostToCp437(raw) : raw);
  BlankComments(text.Lines);
  return text;
}

std::string Trimmed(std::string_view line) {
  const std::size_t first = line.find_first_not_of(Blank);
  if (first == std::string_view::npos) return {};
  return std::string(line.substr(first, line.find_last_not_of(Blank) - first + 1));
}

std::string ReaderForm(std::string_view text) {
  std::string form;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == Blank) {
      ++i;
      continue;
    }
    std::size_t length = 1;
    if (!SingleCharTokens.Contains(text[i]))
      while (i + length < text.size() && !WordDelimiters.Contains(text[i + length])) ++length;
    if (!form.empty()) form += Blank;
    form += text.substr(i, length);
    i += length;
  }
  // The reader's texts keep their first 255 characters.
  if (form.size() > Text::MaxLength) form.resize(Text::MaxLength);
  return form;
}

std::optional<Answer> ParseAnswer(std::string_view line) {
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  Answer answer{ReaderForm(line.substr(0, equals)), ReaderForm(line.substr(equals + 1)), {}};
  if (answer.Name.empty()) return std::nullopt;
  return answer;
}

AnswersFile ReadAnswersFile(const std::string& path) {
  AnswersFile file;
  const std::optional<SourceText> text = ReadSourceText(path);
  if (!text) {
    file.Error = path + ": " + UnreadableReason(path);
    return file;
  }
  for (std::size_t i = 0; i < text->Lines.size(); ++i) {
    const std::string line = Trimmed(text->Lines[i]);
    if (line.empty()) continue;
    const std::string origin = path + ":" + std::to_string(i + 1);
    std::optional<Answer> answer = ParseAnswer(line);
    if (!answer) {
      file.Error = origin + ": not an answer: \"" + Cp437ToUtf8(line) + "\" (write name = value)";
      return file;
    }
    answer->Origin = origin;
    file.Answers.push_back(*answer);
  }
  return file;
}
