#include "kb/index.h"

#include <cstring>
#include <unordered_map>

#include "kb/growing_array.h"
#include "platform/table_memory.h"

namespace kb_index {
namespace {

std::uint64_t Mix(std::uint64_t h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ull;
  h ^= h >> 33;
  return h;
}

// Every character counts: names that share a long beginning still spread.
std::uint64_t HashOf(std::string_view s) {
  std::uint64_t h = 0x9E3779B97F4A7C15ull ^ s.size();
  const char* p = s.data();
  std::size_t n = s.size();
  while (n >= 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    h = (h ^ w) * 0xbf58476d1ce4e5b9ull;
    h ^= h >> 29;
    p += 8;
    n -= 8;
  }
  if (n) {
    // The last 1 to 7 characters in two reads that may overlap (the length is in h).
    std::uint64_t w;
    if (n >= 4) {
      std::uint32_t first, last;
      std::memcpy(&first, p, 4);
      std::memcpy(&last, p + n - 4, 4);
      w = std::uint64_t{first} << 32 | last;
    } else {
      const auto byte = [&](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(p[i])}; };
      w = byte(0) << 16 | byte(n / 2) << 8 | byte(n - 1);
    }
    h = (h ^ w) * 0x94d049bb133111ebull;
  }
  return Mix(h);
}

std::string_view ViewOf(HeapText h) {
  return h ? std::string_view(reinterpret_cast<const char*>(h + 1), h[0]) : std::string_view();
}

bool Holds(HeapText h, std::string_view s) {
  return h && h[0] == s.size() && std::memcmp(h + 1, s.data(), s.size()) == 0;
}

// A table of zero-filled slots in table memory, a power of two of them.
template <typename Slot>
struct SlotTable {
  Slot* Slots = nullptr;
  std::size_t Count = 0, Used = 0;

  SlotTable() = default;
  SlotTable(const SlotTable&) = delete;
  SlotTable& operator=(const SlotTable&) = delete;
  ~SlotTable() { Release(); }

  void Release() {
    FreeTableMemory(Slots, Count * sizeof(Slot));
    Slots = nullptr;
    Count = Used = 0;
  }
  // Room for one more at most three quarters full; Place(slot) gives a slot's first place.
  template <typename Place>
  void MakeRoom(Place place) {
    if ((Used + 1) * 4 <= Count * 3) return;
    Slot* old = Slots;
    const std::size_t oldCount = Count;
    Count = Count ? Count * 2 : 64;
    Slots = static_cast<Slot*>(NewTableMemory(Count * sizeof(Slot)));
    for (std::size_t i = 0; i < oldCount; ++i)
      if (!old[i].IsEmpty()) *FreePlace(place(old[i])) = old[i];
    FreeTableMemory(old, oldCount * sizeof(Slot));
  }
  Slot* FreePlace(std::size_t i) {
    for (i &= Count - 1; !Slots[i].IsEmpty(); i = (i + 1) & (Count - 1)) {
    }
    return &Slots[i];
  }
};

// A name: its attribute (the first of AttributeList of that name; none while only a
// conclusion carries it), and the first and last rule concluding it.
struct Name {
  Attribute* Attr;
  std::uint32_t FirstRule, LastRule;  // positions in RuleList from 1; 0: none
};

// A name's number in Names, with the upper half of its hash as its tag.
struct NameSlot {
  std::uint32_t Tag, NumberPlusOne;
  bool IsEmpty() const { return NumberPlusOne == 0; }
};

// The rule at a position concludes Name (its first conclusion's name), and Next is the
// position of the next rule that concludes it (0: none).
constexpr std::uint32_t NoName = ~std::uint32_t{0};
struct Link {
  std::uint32_t Name, Next;
};

// The links of the names a rule concludes after its first, by position and name: only
// those that lead on to a later rule, so that a rule of many conclusions that no other
// rule shares costs no entry.
struct FurtherLink {
  std::uint32_t Position, Name, Next;
  bool IsEmpty() const { return Position == 0; }
};
std::size_t PlaceOf(std::uint32_t position, std::uint32_t name) {
  return Mix(std::uint64_t{position} << 32 | name);
}

// Lists shorter than this are walked: that is as quick as a look-up.
constexpr std::int32_t LongList = 12;

// The items of one long value list by their texts: the first item of each text. A slot's
// tag (never 0: empty) and its item stand in two arrays of one block, so that a probe
// reads four bytes a slot and an item only where the tag matches; the tag also gives the
// slot's first place, so that growing reads no item.
class ValueSet {
 public:
  bool OfValues = false;  // an attribute's Values, which the reset empties

  ValueSet() = default;
  ValueSet(const ValueSet&) = delete;
  ValueSet& operator=(const ValueSet&) = delete;
  ~ValueSet() { FreeTableMemory(Tags, Count * SlotBytes); }

  static std::uint32_t TagOf(std::uint64_t h) { return static_cast<std::uint32_t>(h >> 32) | 1; }

  // Where the item holding Value (of tag Tag) is kept; none when none is, and then Free is
  // the slot where it would go.
  TextItem* const* Find(std::string_view value, std::uint32_t tag, std::size_t* free = nullptr) const {
    if (!Count) return nullptr;
    const std::size_t mask = Count - 1;
    for (std::size_t i = (tag >> 1) & mask;; i = (i + 1) & mask) {
      if (!Tags[i]) {
        if (free) *free = i;
        return nullptr;
      }
      if (Tags[i] == tag && Holds(Items[i]->Text, value)) return &Items[i];
    }
  }
  // The first item holding Value, or, when there is none, the one Add makes, taken in at
  // the end of the list: one probe for both.
  template <typename Add>
  TextItem* HeldOrAdded(std::string_view value, Add add) {
    const std::uint32_t tag = TagOf(HashOf(value));
    std::size_t free = 0;
    if (TextItem* const* held = Find(value, tag, &free)) return *held;
    TextItem* item = add();
    Put(tag, item, free);
    return item;
  }
  // An item in front of the list shadows an earlier one of its text; one at the end is
  // shadowed by it.
  void Take(TextItem* item, bool inFront) {
    if (!item->Text) return;  // a finalised item holds no text, and no look-up finds it
    const std::string_view value = ViewOf(item->Text);
    const std::uint32_t tag = TagOf(HashOf(value));
    std::size_t free = 0;
    if (TextItem* const* held = Find(value, tag, &free)) {
      if (inFront) Items[held - Items] = item;
      return;
    }
    Put(tag, item, free);
  }
  void TakeAll(const NodeList& list) {
    list.ForEach([&](ListNode* n) { Take(static_cast<TextItem*>(n), false); });
  }

 private:
  static constexpr std::size_t SlotBytes = sizeof(std::uint32_t) + sizeof(TextItem*);
  std::uint32_t* Tags = nullptr;
  TextItem** Items = nullptr;
  std::size_t Count = 0, Used = 0;

  // Free: the empty slot that Find gave, unless the table must grow first.
  void Put(std::uint32_t tag, TextItem* item, std::size_t free) {
    if ((Used + 1) * 4 > Count * 3) {
      Grow();
      free = FreePlace(tag);
    }
    Tags[free] = tag;
    Items[free] = item;
    ++Used;
  }
  std::size_t FreePlace(std::uint32_t tag) const {
    const std::size_t mask = Count - 1;
    std::size_t i = (tag >> 1) & mask;
    while (Tags[i]) i = (i + 1) & mask;
    return i;
  }
  void Grow() {
    std::uint32_t* oldTags = Tags;
    TextItem** oldItems = Items;
    const std::size_t oldCount = Count;
    Count = Count ? Count * 2 : 32;
    Tags = static_cast<std::uint32_t*>(NewTableMemory(Count * SlotBytes));
    Items = reinterpret_cast<TextItem**>(Tags + Count);
    for (std::size_t i = 0; i < oldCount; ++i) {
      if (!oldTags[i]) continue;
      const std::size_t place = FreePlace(oldTags[i]);
      Tags[place] = oldTags[i];
      Items[place] = oldItems[i];
    }
    FreeTableMemory(oldTags, oldCount * SlotBytes);
  }
};

struct Index {
  GrowingArray<Name> Names;
  SlotTable<NameSlot> NameSlots;
  // The texts of the names that only a clause carries (only lists made by hand have them:
  // the reader creates the attribute of every name it reads).
  std::unordered_map<std::uint32_t, HeapText> ConclusionOnly;

  // By position from 1: the rule, its first conclusion's link, and the name of its first
  // premise (NoName: none).
  GrowingArray<Rule*> Rules;
  GrowingArray<Link> Links;
  GrowingArray<std::uint32_t> FirstPremises;
  SlotTable<FurtherLink> Further;
  // Rules whose number is not their position (only lists made by hand have them): their
  // positions, and the first position of each such number.
  std::unordered_map<const Rule*, std::uint32_t> OddPositions;
  std::unordered_map<std::int32_t, std::uint32_t> OddFirst;

  std::unordered_map<const NodeList*, ValueSet> Sets;

  // The numbers of the names FindAttribute gave since the last rule was taken in, in that
  // order, while they are few: the rule just read finds its clauses' names there.
  static constexpr std::size_t RecentMax = 16;
  std::uint32_t Recent[RecentMax] = {};
  std::size_t RecentCount = 0;

  void NoteFound(std::uint32_t number) {
    if (RecentCount < RecentMax) Recent[RecentCount] = number;
    ++RecentCount;
  }

  void Forget() {
    RecentCount = 0;
    Names.Release();
    NameSlots.Release();
    ConclusionOnly.clear();
    Rules.Release();
    Links.Release();
    FirstPremises.Release();
    Further.Release();
    OddPositions.clear();
    OddFirst.clear();
    Sets.clear();
  }

  // ---- names

  HeapText KeyOf(std::uint32_t number) const {
    const Attribute* attr = Names[number].Attr;
    return attr ? attr->Name : ConclusionOnly.at(number);
  }

  // Name's number, or -1 when it has none; then Free is the empty slot where it would go.
  std::int64_t FindName(std::string_view name, std::uint64_t h, NameSlot** free = nullptr) const {
    if (!NameSlots.Count) return -1;
    const auto tag = static_cast<std::uint32_t>(h >> 32);
    const std::size_t mask = NameSlots.Count - 1;
    for (std::size_t i = tag & mask;; i = (i + 1) & mask) {
      NameSlot& slot = NameSlots.Slots[i];
      if (slot.IsEmpty()) {
        if (free) *free = &slot;
        return -1;
      }
      if (slot.Tag == tag && Holds(KeyOf(slot.NumberPlusOne - 1), name)) return slot.NumberPlusOne - 1;
    }
  }

  // Free: the empty slot that FindName gave for this name, unless the table has grown since.
  std::uint32_t AddName(Attribute* attr, HeapText key, std::uint64_t h, NameSlot* free = nullptr) {
    // A slot's place is taken from its tag, so that growing needs no name again.
    const NameSlot* slots = NameSlots.Slots;
    NameSlots.MakeRoom([](const NameSlot& s) { return std::size_t{s.Tag}; });
    const auto number = static_cast<std::uint32_t>(Names.Size());
    const auto tag = static_cast<std::uint32_t>(h >> 32);
    Names.Push({attr, 0, 0});
    if (!attr) ConclusionOnly.emplace(number, key);
    *(free && NameSlots.Slots == slots ? free : NameSlots.FreePlace(tag)) = {tag, number + 1};
    ++NameSlots.Used;
    return number;
  }

  std::uint32_t NameNumber(HeapText key) {
    const std::string_view name = ViewOf(key);
    const std::uint64_t h = HashOf(name);
    const std::int64_t found = FindName(name, h);
    return found >= 0 ? static_cast<std::uint32_t>(found) : AddName(nullptr, key, h);
  }

  // ---- rules

  // Where the rule at Position keeps the next position concluding Name; none when it does
  // not conclude Name, or concludes it after its first conclusion and is the last to.
  std::uint32_t* LinkOf(std::uint32_t position, std::uint32_t name) {
    Link& link = Links[position - 1];
    if (link.Name == name) return &link.Next;
    if (!Further.Count) return nullptr;
    const std::size_t mask = Further.Count - 1;
    for (std::size_t i = PlaceOf(position, name) & mask;; i = (i + 1) & mask) {
      FurtherLink& f = Further.Slots[i];
      if (f.IsEmpty()) return nullptr;
      if (f.Position == position && f.Name == name) return &f.Next;
    }
  }

  void AddFurtherLink(std::uint32_t position, std::uint32_t name, std::uint32_t next) {
    Further.MakeRoom([](const FurtherLink& f) { return PlaceOf(f.Position, f.Name); });
    *Further.FreePlace(PlaceOf(position, name)) = {position, name, next};
    ++Further.Used;
  }

  void TakeRule(Rule* rule) {
    const auto position = static_cast<std::uint32_t>(Rules.Size() + 1);
    Rules.Push(rule);
    Links.Push({NoName, 0});
    // The clause at Place (premises first) has its name's number among the recent ones
    // when the reader has just found them all; each is checked against the clause.
    const bool recent = RecentCount <= RecentMax &&
                        RecentCount == static_cast<std::size_t>(rule->Premises.Count + rule->Conclusions.Count);
    RecentCount = 0;
    const auto numberOf = [&](const Clause* clause, std::size_t place) {
      if (recent && Holds(KeyOf(Recent[place]), ViewOf(clause->AttrName))) return Recent[place];
      return NameNumber(clause->AttrName);
    };
    const ListNode* premise = rule->Premises.First();
    FirstPremises.Push(premise ? numberOf(static_cast<const Clause*>(premise), 0) : NoName);
    if (rule->Number != static_cast<std::int64_t>(position)) {
      OddPositions.emplace(rule, position);
      OddFirst.try_emplace(rule->Number, position);
    }
    std::size_t place = static_cast<std::size_t>(rule->Premises.Count);
    ForEachClause(rule->Conclusions, [&](const Clause* conclusion) {
      const std::uint32_t number = numberOf(conclusion, place++);
      const std::uint32_t previous = Names[number].LastRule;
      if (previous == position) return;  // a second conclusion about the same name
      if (Links[position - 1].Name == NoName) Links[position - 1].Name = number;
      if (!previous) {
        Names[number].FirstRule = position;
      } else if (Links[previous - 1].Name == number) {
        Links[previous - 1].Next = position;
      } else {
        AddFurtherLink(previous, number, position);
      }
      Names[number].LastRule = position;
    });
  }

  std::uint32_t PositionOf(const Rule* rule) const {
    const std::int32_t number = rule->Number;
    if (number >= 1 && static_cast<std::size_t>(number) <= Rules.Size() && Rules[number - 1] == rule)
      return static_cast<std::uint32_t>(number);
    const auto odd = OddPositions.find(rule);
    return odd != OddPositions.end() ? odd->second : 0;
  }

  // ---- attributes and values

  void TakeAttribute(Attribute* a) {
    const std::string_view name = ViewOf(a->Name);
    const std::uint64_t h = HashOf(name);
    TakeAttribute(a, h, FindName(name, h));
  }

  // Takes in A, whose name has hash H, as FindName found it (Found, or Free where it
  // would go); gives its name's number.
  std::uint32_t TakeAttribute(Attribute* a, std::uint64_t h, std::int64_t found, NameSlot* free = nullptr) {
    if (found < 0) return AddName(a, a->Name, h, free);
    const auto number = static_cast<std::uint32_t>(found);
    Names[number].Attr = a;  // in front of any other of its name
    ConclusionOnly.erase(number);
    return number;
  }

  void ValueAdded(const NodeList& list, TextItem* item, bool inFront, bool ofValues) {
    if (list.Count < LongList) return;
    auto [entry, fresh] = Sets.try_emplace(&list);
    ValueSet& set = entry->second;
    if (fresh) {
      set.OfValues = ofValues;
      set.TakeAll(list);
    } else {
      set.Take(item, inFront);
    }
  }

  void TakeLists() {
    // From the first attribute to the last: the first of a name is the one a walk finds.
    AttributeList.ForEach([&](ListNode* n) {
      auto* a = static_cast<Attribute*>(n);
      const std::string_view name = ViewOf(a->Name);
      const std::uint64_t h = HashOf(name);
      if (FindName(name, h) < 0) AddName(a, a->Name, h);
      if (a->LegalValues.Count >= LongList) Sets[&a->LegalValues].TakeAll(a->LegalValues);
      if (a->Values.Count >= LongList) {
        ValueSet& set = Sets[&a->Values];
        set.OfValues = true;
        set.TakeAll(a->Values);
      }
    });
    RuleList.ForEach([&](ListNode* n) { TakeRule(static_cast<Rule*>(n)); });
  }
};

// At namespace scope: a look-up costs no check that it has been constructed.
Index TheOneIndex;
Index& TheIndex() { return TheOneIndex; }

}  // namespace

void Reset() {
  Index& index = TheIndex();
  index.Forget();
  index.TakeLists();
}

void AttributeCreated(Attribute* attribute) { TheIndex().TakeAttribute(attribute); }

void RuleAppended(Rule* rule) { TheIndex().TakeRule(rule); }

void ValueAsserted(const NodeList& values, TextItem* item) { TheIndex().ValueAdded(values, item, true, true); }

void LegalValueAdded(const NodeList& legalValues, TextItem* item) {
  TheIndex().ValueAdded(legalValues, item, false, false);
}

void LegalValuesEmptied(const NodeList& legalValues) { TheIndex().Sets.erase(&legalValues); }

void ConsultationReset() {
  std::erase_if(TheIndex().Sets, [](const auto& entry) { return entry.second.OfValues; });
}

std::uint64_t NameHash(std::string_view name) { return HashOf(name); }

void WillFind(std::uint64_t nameHash) {
  const SlotTable<NameSlot>& slots = TheIndex().NameSlots;
  if (slots.Count) __builtin_prefetch(&slots.Slots[(nameHash >> 32) & (slots.Count - 1)]);
}

Attribute* AttributeNamed(std::string_view name) {
  Index& index = TheIndex();
  const std::int64_t number = index.FindName(name, HashOf(name));
  return number >= 0 ? index.Names[static_cast<std::size_t>(number)].Attr : nullptr;
}

Attribute* AttributeNamedOrMade(std::string_view name, std::uint64_t h, Attribute* (*make)(std::string_view name)) {
  Index& index = TheIndex();
  NameSlot* free = nullptr;
  const std::int64_t number = index.FindName(name, h, &free);
  if (number >= 0) {
    if (Attribute* found = index.Names[static_cast<std::size_t>(number)].Attr) {
      index.NoteFound(static_cast<std::uint32_t>(number));
      return found;
    }
  }
  // A new name, or one that only a clause carried so far.
  Attribute* made = make(name);
  index.NoteFound(index.TakeAttribute(made, h, number, free));
  return made;
}

Rule* RuleConcluding(std::string_view name, Rule* start) {
  if (!start) return nullptr;
  Index& index = TheIndex();
  const std::uint32_t position = index.PositionOf(start);
  const std::int64_t found = index.FindName(name, HashOf(name));
  if (!position || found < 0) return nullptr;
  const auto number = static_cast<std::uint32_t>(found);
  const Name& entry = index.Names[number];
  if (!entry.FirstRule || entry.LastRule < position) return nullptr;
  std::uint32_t next;
  if (entry.FirstRule >= position) {
    next = entry.FirstRule;
  } else if (entry.LastRule == position) {
    next = position;
  } else if (const std::uint32_t* after = index.LinkOf(position - 1, number)) {
    next = *after;  // the solver's step: from the rule after a candidate
  } else if (index.LinkOf(position, number)) {
    next = position;
  } else {
    next = entry.FirstRule;
    while (next < position) next = *index.LinkOf(next, number);
  }
  return index.Rules[next - 1];
}

bool FirstPremise(const Rule* rule, Attribute*& attribute, Rule*& firstConcluding) {
  Index& index = TheIndex();
  const std::uint32_t position = index.PositionOf(rule);
  if (!position || index.FirstPremises[position - 1] == NoName) return false;
  const Name& entry = index.Names[index.FirstPremises[position - 1]];
  if (!entry.Attr) return false;
  attribute = entry.Attr;
  firstConcluding = entry.FirstRule ? index.Rules[entry.FirstRule - 1] : nullptr;
  return true;
}

Rule* RuleNumbered(std::int32_t number) {
  Index& index = TheIndex();
  std::uint32_t position = 0;
  if (number >= 1 && static_cast<std::size_t>(number) <= index.Rules.Size() &&
      index.Rules[number - 1]->Number == number)
    position = static_cast<std::uint32_t>(number);
  if (!index.OddFirst.empty()) {
    const auto odd = index.OddFirst.find(number);
    if (odd != index.OddFirst.end() && (!position || odd->second < position)) position = odd->second;
  }
  return position ? index.Rules[position - 1] : nullptr;
}

namespace {

// The set of List, when it is long and an attribute's.
ValueSet* SetOf(const NodeList& list) {
  if (list.Count < LongList) return nullptr;
  Index& index = TheIndex();
  const auto set = index.Sets.find(&list);
  return set != index.Sets.end() ? &set->second : nullptr;
}

TextItem* WalkFor(const NodeList& list, std::string_view value) {
  for (ListNode* n = list.First(); n; n = list.Next(n)) {
    auto* item = static_cast<TextItem*>(n);
    if (Holds(item->Text, value)) return item;
  }
  return nullptr;
}

}  // namespace

TextItem* ItemHolding(const NodeList& list, std::string_view value) {
  if (const ValueSet* set = SetOf(list)) {
    TextItem* const* held = set->Find(value, ValueSet::TagOf(HashOf(value)));
    return held ? *held : nullptr;
  }
  return WalkFor(list, value);  // a short list, or a list that is no attribute's
}

TextItem* LegalValueHeldOrAdded(NodeList& legalValues, const Text& value,
                                TextItem* (*add)(NodeList& legalValues, const Text& value)) {
  if (ValueSet* set = SetOf(legalValues))
    return set->HeldOrAdded(value.View(), [&] { return add(legalValues, value); });
  if (TextItem* held = WalkFor(legalValues, value.View())) return held;
  TextItem* added = add(legalValues, value);
  LegalValueAdded(legalValues, added);
  return added;
}

}  // namespace kb_index
