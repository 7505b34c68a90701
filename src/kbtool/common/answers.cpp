/*
 * Turns the bytes of a case or answers file into lines without comments, and such lines into names
 * and values. ReadAnswersFile goes through ReadSourceText and SourceTextOf, which take off the
 * byte order mark, split the raw bytes, settle one encoding for the whole file and strip comments
 * line by line, carrying an open comment into the next line. CaseFileText, EncodedLine and Recoded
 * serve the way back: they add the escapes that reading removes and use the encoding and line end
 * noted then.
 */
#include "kbtool/common/answers.h"

#include <algorithm>

#include "kbtool/common/file_reads.h"
#include "platform/cp437.h"
#include "platform/text.h"
#include "reader/scanner.h"

namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

// Lines end at CR, CR LF or LF, found in the bytes before any decoding.
bool SplitLines(const std::string& path, std::string_view bytes, SourceText& text) {
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = bytes.size();
    if (end - start > MaxLineBytes) {
      std::string first(bytes.substr(start, 80));
      while (!first.empty() && (first.back() & 0xC0) == 0x80) first.pop_back();
      text.Error = path + ":" + std::to_string(text.Raw.size() + 1) + ": a line longer than " +
                   std::to_string(MaxLineBytes) + " bytes, the most the tool reads: \"" +
                   Cp437TextToUtf8(IsValidUtf8(first) ? HostToCp437(first) : first) + "...\"";
      return false;
    }
    text.Raw.emplace_back(bytes.substr(start, end - start));
    // At the end of the bytes this gives 0, so a last line without a line end gets an empty entry
    // and Raw and Ends stay equally long.
    const std::size_t endLength = bytes.compare(end, 2, "\r\n") == 0 ? 2 : end < bytes.size();
    text.Ends.emplace_back(bytes.substr(end, endLength));
    start = end + endLength;
  }
  // Only the last line can lack a line end, so the default stays just for a file that has none.
  for (const std::string& end : text.Ends)
    if (!end.empty()) {
      text.LineEnd = end;
      break;
    }
  return true;
}

// True for "!a" and "\!a", false for "\a" and for backslashes alone, which need no escape.
bool IsBackslashesAndMark(std::string_view word) {
  const std::size_t mark = word.find_first_not_of('\\');
  return mark != std::string_view::npos && word[mark] == CommentMark;
}

// A word as CaseFileText wrote it, back as the word it stands for.
std::string_view Unescaped(std::string_view word) {
  // One backslash goes and the others stay: "\!a" gives "!a", and "\\!a" gives "\!a".
  return word.size() > 1 && word[0] == '\\' && IsBackslashesAndMark(word) ? word.substr(1) : word;
}

// Line with its comments passed over by the scanner's rules, each a blank, and its
// escapes resolved; tabs indent as blanks do (elsewhere a tab is part of a word).
std::string WithoutComments(std::string_view line, bool& inComment) {
  line = Unindented(line);
  // Most lines hold neither a comment nor an escape.
  if (!inComment && line.find_first_of("!\\") == std::string_view::npos) return Trimmed(line);
  std::string kept;
  std::size_t end = 0;  // of the last token
  for (std::string_view token : ScanLineTokens(line, inComment)) {
    // Tokens are views into line, so the pointer difference is an offset. A gap of blanks is kept
    // as it is and one that holds a comment becomes one blank: "a !x! = b" gives "a = b". What
    // follows the last token is dropped.
    const std::string_view between = line.substr(end, static_cast<std::size_t>(token.data() - line.data()) - end);
    kept += between.find_first_not_of(Blank) == std::string_view::npos ? std::string(between) : " ";
    kept += Unescaped(token);
    end = static_cast<std::size_t>(token.data() - line.data()) + token.size();
  }
  return Trimmed(kept);
}

}  // namespace

std::string_view Unindented(std::string_view line) {
  const std::size_t first = line.find_first_not_of(" \t");
  return first == std::string_view::npos ? std::string_view() : line.substr(first);
}

SourceText SourceTextOf(const std::string& path, std::string_view bytes) {
  SourceText text;
  if (bytes.substr(0, ByteOrderMark.size()) == ByteOrderMark) {
    text.Bom = ByteOrderMark;
    bytes.remove_prefix(ByteOrderMark.size());
  }
  if (!SplitLines(path, bytes, text)) return text;
  // Judged over the whole file: one invalid sequence makes every line code page 437.
  text.Utf8 = IsValidUtf8(bytes);
  bool inComment = false;
  std::size_t openedAt = 0;
  for (std::size_t i = 0; i < text.Raw.size(); ++i) {
    const std::string line = text.Utf8 ? HostToCp437(text.Raw[i]) : text.Raw[i];
    const bool before = inComment;
    text.Lines.push_back(WithoutComments(line, inComment));
    // Open at the line's end: opened on it, or closed and opened again on it.
    if (inComment && (!before || line.find(CommentMark) != std::string::npos)) openedAt = i + 1;
  }
  // Lines is already filled here, so a caller must look at Error before using it.
  if (inComment)
    text.Error = path + ":" + std::to_string(openedAt) +
                 ": a comment opened on this line is never closed: the rest of the file is part of it";
  return text;
}

SourceText ReadSourceText(const std::string& path) {
  const FileBytes read = ReadInputFile(path);
  if (!read.Error.empty()) return {.Error = path + ": " + read.Error};
  return SourceTextOf(path, read.Bytes);
}

std::string CaseFileText(std::string_view text) {
  std::string written;
  std::size_t at = 0;
  while (at < text.size()) {
    if (text[at] == Blank) {
      written += text[at++];
      continue;
    }
    // The mark matters only at a word's start, so the text is taken word by word: "!a" becomes
    // "\!a", and "\!a" becomes "\\!a".
    const std::string_view token = text.substr(at, static_cast<std::size_t>(TokenLength(text.substr(at))));
    if (IsBackslashesAndMark(token)) written += '\\';
    written += token;
    at += token.size();
  }
  return written;
}

std::string EncodedLine(const SourceText& file, std::string_view line) {
  return (file.Utf8 ? Cp437TextToUtf8(line) : std::string(line)) + file.LineEnd;
}

// Bytes must begin with the file's byte order mark, which is left out of the test. The bytes C3 A9
// are two characters in code page 437; once an edit removes the last sequence that is invalid as
// UTF-8, the next read would take them for one.
std::string Recoded(const SourceText& file, std::string bytes) {
  const std::string_view body = std::string_view(bytes).substr(file.Bom.size());
  const bool nonAscii = std::any_of(body.begin(), body.end(), [](char c) { return c & 0x80; });
  if (file.Utf8 || !nonAscii || !IsValidUtf8(body)) return bytes;
  return file.Bom + Cp437TextToUtf8(body);
}

std::string Trimmed(std::string_view line) {
  const std::size_t first = line.find_first_not_of(Blank);
  if (first == std::string_view::npos) return {};
  return std::string(line.substr(first, line.find_last_not_of(Blank) - first + 1));
}

// Both "a=b" and "a  =  b" give "a = b", so spacing does not affect a comparison.
std::string ReaderForm(std::string_view text) {
  std::string form;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == Blank) {
      ++i;
      continue;
    }
    const std::size_t length = static_cast<std::size_t>(TokenLength(text.substr(i)));
    if (!form.empty()) form += Blank;
    form += text.substr(i, length);
    i += length;
  }
  // The reader's texts keep their first 255 characters.
  if (form.size() > Text::MaxLength) form.resize(Text::MaxLength);
  return form;
}

std::optional<Answer> ParseAnswer(std::string_view line) {
  // The first "=" divides the line, so "A = b = c" has the value "b = c". An empty value is
  // accepted, and Origin is left to the caller.
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  Answer answer{ReaderForm(line.substr(0, equals)), ReaderForm(line.substr(equals + 1)), {}};
  if (answer.Name.empty()) return std::nullopt;
  return answer;
}

AnswersFile ReadAnswersFile(const std::string& path) {
  AnswersFile file;
  const SourceText text = ReadSourceText(path);
  if (!text.Error.empty()) {
    file.Error = text.Error;
    return file;
  }
  for (std::size_t i = 0; i < text.Lines.size(); ++i) {
    const std::string& line = text.Lines[i];
    // A line that held only a comment is empty here too; it still counts in i, so origins keep the
    // file's line numbers.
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
