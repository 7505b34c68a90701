#include "kb/records.h"

#include <cstring>

#include "platform/dos.h"

NodeList AttributeList, FiredList, IntroList, RuleList;

namespace {

// Compares in place: look-ups walk whole lists and should not copy every text they pass.
bool HeapTextEquals(HeapText h, const Text& s) {
  if (!h) return false;
  return h[0] == s.Length() && std::memcmp(h + 1, s.Data(), h[0]) == 0;
}

const char LineEnd[] = "\r\n";

}  // namespace

HeapText HeapCopy(const Text& s) {
  auto h = static_cast<HeapText>(HeapAlloc(static_cast<std::size_t>(s.Length()) + 1));
  h[0] = static_cast<std::uint8_t>(s.Length());
  std::memcpy(h + 1, s.Data(), static_cast<std::size_t>(s.Length()));
  return h;
}

Text GetHeapText(HeapText h) {
  if (!h) return Text();
  return Text(reinterpret_cast<const char*>(h + 1), h[0]);
}

void ReleaseHeapText(HeapText h) {
  if (h) HeapRelease(h, static_cast<std::size_t>(h[0]) + 1);
}

void FiredRule::Init(std::int32_t number) { Number = number; }

void FiredRule::Done(std::uint8_t release) { ListNode::Done(release); }

void TextItem::Init(const ::Text& s) { Text = HeapCopy(s); }

::Text TextItem::GetText() const { return GetHeapText(Text); }

void TextItem::Done(std::uint8_t release) {
  ReleaseHeapText(Text);
  Text = nullptr;
  ListNode::Done(release);
}

void Clause::Init(const Text& attrName, const Text& value) {
  AttrName = HeapCopy(attrName);
  Value = HeapCopy(value);
}

Text Clause::GetAttrName() const { return GetHeapText(AttrName); }

Text Clause::GetValue() const { return GetHeapText(Value); }

Text Clause::ClauseText() const { return GetAttrName() + " = " + GetValue(); }

void Rule::Init(std::int32_t number, NodeList premises, NodeList conclusions) {
  Number = number;
  Premises.Init();
  Premises.Last = premises.Last;
  Premises.Count = premises.Count;
  Conclusions.Init();
  Conclusions.Last = conclusions.Last;
  Conclusions.Count = conclusions.Count;
}

namespace {

// Adds the clauses of one part of a rule, each but the last followed by " & " and a line end.
void AddClauses(Text& t, const NodeList& clauses) {
  for (ListNode* n = clauses.First(); n; n = clauses.Next(n)) {
    t += static_cast<Clause*>(n)->ClauseText();
    if (n != clauses.Last) {
      t += " & ";
      t += LineEnd;
    }
  }
}

}  // namespace

Text Rule::FormatRule() const {
  Text t = "If ";
  AddClauses(t, Premises);
  t += LineEnd;
  t += "Then ";
  AddClauses(t, Conclusions);
  t += ".";
  return t;
}

void Attribute::Init(const Text& name) {
  Name = HeapCopy(name);
  Concluded = 0;
  Traced = 0;
  LegalValues.Init();
  Values.Init();
  Prompt = nullptr;
}

Text Attribute::GetName() const { return GetHeapText(Name); }

TextItem* Attribute::FindValue(const Text& v) const {
  for (ListNode* n = Values.First(); n; n = Values.Next(n)) {
    auto* item = static_cast<TextItem*>(n);
    if (HeapTextEquals(item->Text, v)) return item;
  }
  return nullptr;
}

bool Attribute::IsLegalValue(const Text& v) const {
  for (ListNode* n = LegalValues.First(); n; n = LegalValues.Next(n))
    if (HeapTextEquals(static_cast<TextItem*>(n)->Text, v)) return true;
  return false;
}

void Attribute::Done(std::uint8_t release) {
  while (!Values.IsEmpty()) {
    ListNode* last = Values.Last;
    Values.Remove(last);
    last->Done(255);
  }
  Traced = 0;
  ListNode::Done(release);
}

Attribute* FindAttribute(const Text& name, bool create) {
  for (ListNode* n = AttributeList.First(); n; n = AttributeList.Next(n)) {
    auto* a = static_cast<Attribute*>(n);
    if (HeapTextEquals(a->Name, name)) return a;
  }
  if (!create) return nullptr;
  auto* a = new Attribute;
  a->Init(name);
  AttributeList.Insert(a);
  return a;
}

TextItem* HasValue(const Text& name, const Text& value) {
  Attribute* a = FindAttribute(name, false);
  return a ? a->FindValue(value) : nullptr;
}
