// The knowledge base: its records, its four lists and the look-ups by name and value.
#pragma once

#include <cstdint>
#include <string_view>

#include "kb/lists.h"
#include "platform/text.h"

// A text kept in a record: a length byte and the characters, in a heap block of exactly
// length + 1 bytes.
using HeapText = std::uint8_t*;

HeapText HeapCopy(std::string_view s);  // at most 255 characters of S
Text GetHeapText(HeapText h);      // the text a HeapText holds (empty for none)
void ReleaseHeapText(HeapText h);  // gives back its length + 1 bytes

class FiredRule : public ListNode {
 public:
  std::int32_t Number = 0;
  void Init(std::int32_t number);
  void Done(std::uint8_t release) override;
};

class TextItem : public ListNode {
 public:
  HeapText Text = nullptr;
  void Init(const ::Text& s);
  ::Text GetText() const;
  void Done(std::uint8_t release) override;
};

class Clause : public ListNode {
 public:
  HeapText AttrName = nullptr;
  HeapText Value = nullptr;
  void Init(const Text& attrName, const Text& value);
  Text GetAttrName() const;
  std::string_view NameView() const {
    return AttrName ? std::string_view(reinterpret_cast<const char*>(AttrName + 1), AttrName[0]) : std::string_view();
  }
  Text GetValue() const;
  Text ClauseText() const;
};

class Rule : public ListNode {
 public:
  std::int32_t Number = 0;
  NodeList Premises;
  NodeList Conclusions;
  void Init(std::int32_t number, NodeList premises, NodeList conclusions);
  Text FormatRule() const;
};

class Attribute : public ListNode {
 public:
  HeapText Name = nullptr;
  std::uint8_t Concluded = 0;
  std::uint8_t Traced = 0;
  // 1 once an answers statement has set LegalValues: the rules' values join it no more.
  std::uint8_t Listed = 0;
  NodeList LegalValues;
  NodeList Values;
  HeapText Prompt = nullptr;
  void Init(std::string_view name);
  Text GetName() const;
  TextItem* FindValue(const Text& v) const;
  bool IsLegalValue(const Text& v) const;
  void Done(std::uint8_t release) override;
};

extern NodeList AttributeList, FiredList, IntroList, RuleList;

Attribute* FindAttribute(const Text& name, bool create);
// FindAttribute(Name, true) of a name whose kb_index::NameHash is NameHash.
Attribute* FindOrCreateAttribute(const Text& name, std::uint64_t nameHash);
TextItem* HasValue(const Text& name, const Text& value);
