// What test --update and run --record write: the bytes in are a case file, then "\xFF\xFF",
// then texts (one a line) for new expectations and a new case. The file is updated and a
// case recorded through the tool's own locked writes, then read back: every case is still
// there, with its name and answers, and every new text reads back as itself.
#include <algorithm>
#include <cctype>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "kbtool/common/answers.h"
#include "kbtool/common/file_writes.h"
#include "kbtool/test/case_files.h"
#include "platform/cp437.h"

namespace {

[[noreturn]] void Lost(const char* what) {
  std::fprintf(stderr, "the case file lost %s\n", what);
  std::abort();
}

// A line that opens with a keyword of case files cannot be an answer's.
bool OpensWithKeyword(const std::string& text) {
  std::string start = text.substr(0, 6);
  std::transform(start.begin(), start.end(), start.begin(), [](char c) { return std::tolower(c); });
  return start.rfind("case:", 0) == 0 || start == "expect";
}

// The texts as a knowledge base could hold them for names and values: printable, without
// "=", in reader form, not empty. (A text cut at 255 characters just after a blank ends in
// that blank, which no line of a case file keeps.)
std::vector<std::string> Texts(std::string_view bytes) {
  std::vector<std::string> texts;
  std::string text;
  for (std::size_t at = 0; at <= bytes.size(); ++at) {
    if (at == bytes.size() || bytes[at] == '\n') {
      if (std::string form = ReaderForm(text);
          !form.empty() && form.back() != ' ' && !OpensWithKeyword(form))
        texts.push_back(form);
      text.clear();
    } else if (static_cast<unsigned char>(bytes[at]) >= 0x20 && bytes[at] != 0x7F && bytes[at] != '=') {
      text += bytes[at];
    }
  }
  if (texts.empty()) texts.push_back("value");
  return texts;
}

void SameCases(const CaseFile& before, const CaseFile& after) {
  if (!after.Error.empty()) {
    std::fprintf(stderr, "%s\n", after.Error.c_str());
    Lost("its reading");
  }
  if (after.Cases.size() < before.Cases.size()) Lost("a case");
  for (std::size_t i = 0; i < before.Cases.size(); ++i) {
    if (after.Cases[i].Name != before.Cases[i].Name) Lost("a case's name");
    if (after.Cases[i].Answers.size() != before.Cases[i].Answers.size()) Lost("an answer");
    for (std::size_t k = 0; k < before.Cases[i].Answers.size(); ++k)
      if (after.Cases[i].Answers[k].Name != before.Cases[i].Answers[k].Name ||
          after.Cases[i].Answers[k].Value != before.Cases[i].Answers[k].Value)
        Lost("an answer's name or value");
  }
}

CaseFile Written(const std::string& path, const std::string& bytes) {
  {
    LockedFile file(path);
    if (!file.Replace(bytes).empty()) Lost("its write");
  }
  return ReadCaseFile(path);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = std::min(input.find("\xFF\xFF"), input.size());
  const CaseFile before = CaseFileOf("cases", input.substr(0, split));
  if (!before.Error.empty() || before.Cases.empty()) return 0;
  const std::vector<std::string> texts = Texts(input.substr(std::min(split + 2, input.size())));
  const std::string path = FuzzDirectory() + "/cases";

  // An update: each case expects a value of its own.
  std::vector<std::optional<std::vector<std::string>>> expectations;
  for (std::size_t i = 0; i < before.Cases.size(); ++i)
    expectations.push_back(std::vector<std::string>{
        "  expect: " + CaseFileText(texts[0]) + " = " + CaseFileText(texts[i % texts.size()])});
  const CaseFile updated = Written(path, UpdatedFile(before, expectations));
  SameCases(before, updated);
  for (std::size_t i = 0; i < before.Cases.size(); ++i) {
    const std::vector<ExpectedValue>& values = updated.Cases[i].Values;
    if (values.size() != 1 || values[0].Name != texts[0] ||
        values[0].Value != texts[i % texts.size()]) {
      std::fprintf(stderr, "expected %s = %s\n", texts[0].c_str(), texts[i % texts.size()].c_str());
      for (const ExpectedValue& v : values) std::fprintf(stderr, "read %s = %s\n", v.Name.c_str(), v.Value.c_str());
      Lost("an expectation");
    }
  }

  // A record: a case named by the last text, its answers the texts in pairs.
  std::vector<std::string> lines = {"case: " + CaseFileText(texts.back())};
  for (std::size_t k = 0; k + 1 < texts.size(); k += 2)
    lines.push_back("  " + CaseFileText(texts[k]) + " = " + CaseFileText(texts[k + 1]));
  const CaseFile recorded = Written(path, WithCaseAdded(updated.Text, lines));
  SameCases(updated, recorded);
  if (recorded.Cases.size() != updated.Cases.size() + 1 ||
      recorded.Cases.back().Name != Cp437ToUtf8(texts.back()))
    Lost("the recorded case");
  return 0;
}
