// Rule files for the reader's tests: temporary directories, and loading a file on a
// headless PC with the knowledge base described as text.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kb/index.h"
#include "kb/records.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/headless/headless.h"
#include "reader/loader.h"
#include "reader/scanner.h"

namespace reader_test {

inline std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(QUIMBREL_FIXTURES) + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A directory of its own for one test, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quimbrel-reader-XXXXXX").string();
    Path = mkdtemp(pattern.data());
  }
  ~TempDir() { std::filesystem::remove_all(Path); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // Writes a file (name relative to the directory, host UTF-8) and gives its path.
  std::string Write(const std::string& name, const std::string& content) const {
    std::filesystem::path p = std::filesystem::path(Path) / name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
    return p.string();
  }

  std::string Path;
};

inline std::string Utf8(const Text& t) { return Cp437ToUtf8(t.View()); }

inline std::string ClauseList(const NodeList& list) {
  std::string s;
  list.ForEach([&](ListNode* n) {
    auto* c = static_cast<Clause*>(n);
    if (!s.empty()) s += " & ";
    s += "[" + Utf8(c->GetAttrName()) + "=" + Utf8(c->GetValue()) + "]";
  });
  return s;
}

// The knowledge base as lines of text (code page 437 shown as UTF-8):
//   rule N: [name=value] & ... => [name=value] & ...
//   attr NAME (concluded) (listed): VALUE, VALUE | prompt TEXT      (in AttributeList order)
//   goal NAME
//   intro LINE
inline std::string DescribeKnowledgeBase() {
  std::string s;
  RuleList.ForEach([&](ListNode* n) {
    auto* r = static_cast<Rule*>(n);
    s += "rule " + std::to_string(r->Number) + ": " + ClauseList(r->Premises) + " => " +
         ClauseList(r->Conclusions) + "\n";
  });
  AttributeList.ForEach([&](ListNode* n) {
    auto* a = static_cast<Attribute*>(n);
    s += "attr " + Utf8(a->GetName()) + (a->Concluded ? " (concluded)" : "") + (a->Listed ? " (listed)" : "") + ":";
    std::string values;
    a->LegalValues.ForEach([&](ListNode* v) {
      values += (values.empty() ? " " : ", ") + Utf8(static_cast<TextItem*>(v)->GetText());
    });
    s += values;
    if (a->Prompt) s += " | prompt " + Utf8(GetHeapText(a->Prompt));
    s += "\n";
  });
  if (GoalDefined) s += "goal " + Utf8(GoalName) + "\n";
  IntroList.ForEach([&](ListNode* n) { s += "intro " + Utf8(static_cast<TextItem*>(n)->GetText()) + "\n"; });
  return s;
}

struct Loaded {
  int ExitCode = -1;          // -1: LoadRuleFile returned
  std::string KnowledgeBase;  // DescribeKnowledgeBase() after loading
  std::int32_t Lines = 0;     // LineNumber
  std::int32_t Rules = 0;     // RuleCount
  bool IntroDefined = false;
  Screen Shot;                     // the screen when loading ended
  std::vector<Screen> Snapshots;   // one per keys::Snap()
  std::size_t KeysLeft = 0;        // script steps the program did not take
  std::size_t HeapInUse = 0;
};

// Runs LoadRuleFile as start-up does (fresh globals and lists, light grey on blue) on a
// headless PC, and records what it left.
inline Loaded Load(const HeadlessSetup& setup, const Script& keys = {}) {
  HeadlessPC pc(setup);
  AttributeList.Init();
  FiredList.Init();
  IntroList.Init();
  RuleList.Init();
  kb_index::Reset();
  GoalName = Text();
  GoalDefined = IntroDefined = false;
  RuleCount = 0;
  LineNumber = 0;
  CurrentAttr = 0x17;
  pc.Feed(keys);
  Loaded r;
  r.ExitCode = ExitCodeOf(LoadRuleFile);
  r.KnowledgeBase = DescribeKnowledgeBase();
  r.Lines = LineNumber;
  r.Rules = RuleCount;
  r.IntroDefined = IntroDefined;
  r.Shot = pc.Shot();
  r.Snapshots = pc.Back.Snapshots;
  r.KeysLeft = pc.Back.Pending.size();
  r.HeapInUse = pc.HeapInUse();
  return r;
}

// Loads Content, given as the single parameter; Keys answer a parsing-error report.
inline Loaded LoadText(const std::string& content, const Script& keys = {}) {
  TempDir dir;
  dir.Write("rules.txt", content);
  return Load({.Args = {"rules.txt"}, .WorkingDirectory = dir.Path}, keys);
}

// Row Y of a screen without its trailing blanks.
inline std::string Trimmed(const Screen& s, int y) {
  std::string row = s.Row(y);
  return row.substr(0, row.find_last_not_of(' ') + 1);
}

}  // namespace reader_test
