/*
 * Builds, reads and destroys the records of the knowledge base, whose texts are length-prefixed
 * blocks on the program heap. Look-ups by name and value go through kb_index instead of walking
 * the lists; when a name is missing and wanted, the index calls back here to allocate its
 * attribute.
 */
#include "kb/records.h"

#include <algorithm>
#include <cstring>

#include "kb/index.h"
#include "platform/dos.h"

NodeList AttributeList, FiredList, IntroList, RuleList;

// Listed stands where the flags' padding was: a knowledge base takes the same heap with it.
static_assert(sizeof(Attribute) == 11 * sizeof(void*));

namespace {

const char LineEnd[] = "\r\n";

}  // namespace

HeapText HeapCopy(std::string_view s) {
  // A longer text is cut, since its length must fit the one byte at h[0]: of 300 characters the
  // first 255 are kept, in a block of 256 bytes.
  const std::size_t length = std::min<std::size_t>(s.size(), Text::MaxLength);
  auto h = static_cast<HeapText>(HeapAlloc(length + 1));
  h[0] = static_cast<std::uint8_t>(length);
  std::memcpy(h + 1, s.data(), length);
  return h;
}

Text GetHeapText(HeapText h) {
  if (!h) return Text();
  return Text(reinterpret_cast<const char*>(h + 1), h[0]);
}

void ReleaseHeapText(HeapText h) {
  // The block's size is worked out from its length byte, so that byte must still be what HeapCopy
  // wrote.
  if (h) HeapRelease(h, static_cast<std::size_t>(h[0]) + 1);
}

void FiredRule::Init(std::int32_t number) { Number = number; }

void FiredRule::Done(std::uint8_t release) { ListNode::Done(release); }

void TextItem::Init(const ::Text& s) { Text = HeapCopy(s.View()); }

::Text TextItem::GetText() const { return GetHeapText(Text); }

void TextItem::Done(std::uint8_t release) {
  ReleaseHeapText(Text);
  // A second Done then finds no text to release.
  Text = nullptr;
  ListNode::Done(release);
}

void Clause::Init(const Text& attrName, const Text& value) {
  AttrName = HeapCopy(attrName.View());
  Value = HeapCopy(value.View());
}

Text Clause::GetAttrName() const { return GetHeapText(AttrName); }

Text Clause::GetValue() const { return GetHeapText(Value); }

Text Clause::ClauseText() const { return GetAttrName() + " = " + GetValue(); }

void Rule::Init(std::int32_t number, NodeList premises, NodeList conclusions) {
  Number = number;
  Premises.Init();
  // The nodes are taken over, not copied: the parameters share them with the caller's lists, which
  // must not be cleared while the rule is in use.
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

// Premises a = 1 and b = 2 with the conclusion c = 3 give three lines: "If a = 1 & ", "b = 2" and
// "Then c = 3."
Text Rule::FormatRule() const {
  Text t = "If ";
  AddClauses(t, Premises);
  t += LineEnd;
  t += "Then ";
  AddClauses(t, Conclusions);
  t += ".";
  return t;
}

void Attribute::Init(std::string_view name) {
  Name = HeapCopy(name);
  Concluded = 0;
  Traced = 0;
  Listed = 0;
  LegalValues.Init();
  Values.Init();
  Prompt = nullptr;
}

Text Attribute::GetName() const { return GetHeapText(Name); }

TextItem* Attribute::FindValue(const Text& v) const { return kb_index::ItemHolding(Values, v.View()); }

bool Attribute::IsLegalValue(const Text& v) const {
  return kb_index::ItemHolding(LegalValues, v.View()) != nullptr;
}

void Attribute::Done(std::uint8_t release) {
  // From the front: each removal is one step.
  while (!Values.IsEmpty()) {
    ListNode* first = Values.First();
    // Unlinked before its Done, which gives back the memory that holds its Next.
    Values.Remove(first);
    first->Done(255);
  }
  Traced = 0;
  ListNode::Done(release);
}

Attribute* FindAttribute(const Text& name, bool create) {
  if (!create) return kb_index::AttributeNamed(name.View());
  return FindOrCreateAttribute(name, kb_index::NameHash(name.View()));
}

Attribute* FindOrCreateAttribute(const Text& name, std::uint64_t nameHash) {
  return kb_index::AttributeNamedOrMade(name.View(), nameHash, [](std::string_view named) {
    auto* a = new Attribute;
    a->Init(named);
    // The index takes in the new record itself once this returns, so AttributeCreated is not
    // called here.
    AttributeList.Insert(a);
    return static_cast<Attribute*>(a);
  });
}

// Null for an unknown name as well as for a known attribute without the value; the look-up creates
// nothing.
TextItem* HasValue(const Text& name, const Text& value) {
  Attribute* a = FindAttribute(name, false);
  return a ? a->FindValue(value) : nullptr;
}
