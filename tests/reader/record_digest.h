// A digest of every record the reader builds from a rule file, in list order, with the
// heap the knowledge base takes: what must stay the same for files without the answers
// statement.
#pragma once

#include <cstdint>
#include <string>

#include "control/startup.h"
#include "kb/records.h"
#include "platform/headless/headless.h"
#include "reader/loader.h"
#include "reader/scanner.h"

namespace record_digest {

struct Digest {
  int ExitCode = 0;
  long Rules = 0, Attributes = 0, LegalValues = 0;
  std::size_t HeapInUse = 0;  // after loading
  std::uint64_t Hash = 0;     // of every record's fields, in list order
};

class Hasher {
 public:
  void Add(std::string_view s) {
    for (unsigned char c : s) Step(c);
    Step(0xff);  // ends the field
  }
  void Add(const Text& t) { Add(t.View()); }
  void Add(long n) { Add(std::to_string(n)); }
  void AddClauses(const NodeList& list) {
    list.ForEach([&](ListNode* n) {
      auto* c = static_cast<Clause*>(n);
      Add(c->GetAttrName());
      Add(c->GetValue());
    });
  }
  std::uint64_t Value = 1469598103934665603ull;

 private:
  void Step(unsigned char c) { Value = (Value ^ c) * 1099511628211ull; }
};

// Loads File (a path of the host) on a headless PC as start-up does; a key answers a
// parsing-error report.
inline Digest DigestOf(const std::string& file) {
  HeadlessPC pc({.Args = {file}});
  pc.Feed({keys::Enter()});
  StartValues();
  Digest d;
  d.ExitCode = ExitCodeOf(LoadRuleFile);
  Hasher h;
  RuleList.ForEach([&](ListNode* n) {
    auto* r = static_cast<Rule*>(n);
    ++d.Rules;
    h.Add(static_cast<long>(r->Number));
    h.AddClauses(r->Premises);
    h.Add(std::string_view("then"));
    h.AddClauses(r->Conclusions);
  });
  AttributeList.ForEach([&](ListNode* n) {
    auto* a = static_cast<Attribute*>(n);
    ++d.Attributes;
    h.Add(a->GetName());
    h.Add(static_cast<long>(a->Concluded * 10 + a->Traced));
    a->LegalValues.ForEach([&](ListNode* v) {
      ++d.LegalValues;
      h.Add(static_cast<TextItem*>(v)->GetText());
    });
    h.Add(a->Prompt ? "p" + std::string(GetHeapText(a->Prompt).View()) : std::string("-"));
  });
  IntroList.ForEach([&](ListNode* n) { h.Add(static_cast<TextItem*>(n)->GetText()); });
  h.Add(GoalName);
  h.Add(static_cast<long>(GoalDefined * 100 + IntroDefined * 10));
  h.Add(static_cast<long>(LineNumber));
  d.HeapInUse = pc.HeapInUse();
  d.Hash = h.Value;
  return d;
}

}  // namespace record_digest
