#include "kb/index.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#include "kb/growing_array.h"
#include "platform/machine.h"

namespace kb_index {
namespace {

template <typename T>
using Array = GrowingArray<T>;

std::uint64_t Mix(std::uint64_t h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ull;
  h ^= h >> 33;
  return h;
}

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
    std::uint64_t w = 0;
    std::memcpy(&w, p, n);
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

// What the index last saw of a list.
struct Signature {
  const ListNode* First = nullptr;
  const ListNode* Last = nullptr;
  std::int32_t Count = 0;
  static Signature Of(const NodeList& list) { return {list.First(), list.Last, list.Count}; }
  friend bool operator==(const Signature&, const Signature&) = default;
};

// A name: its attribute, or (for a name only a conclusion of a rule carries) the
// conclusion's text; and the first and last rule concluding it.
// The tag is the address's top bit, which no record's address has (in a 32-bit browser
// build, memory stops short of 2 GiB).
constexpr std::uintptr_t KeyOnly = std::uintptr_t{1} << (sizeof(std::uintptr_t) * 8 - 1);
struct Name {
  std::uintptr_t Ref;
  std::uint32_t FirstRule, LastRule;  // positions in RuleList from 1; 0: none
  Attribute* Attr() const { return Ref & KeyOnly ? nullptr : reinterpret_cast<Attribute*>(Ref); }
  HeapText Key() const {
    return Ref & KeyOnly ? reinterpret_cast<HeapText>(Ref & ~KeyOnly) : Attr()->Name;
  }
};

// Rule R concludes Name; Next is the position of the next rule that does, 0 if none.
struct Link {
  std::uint32_t Name, Next;
};

// Lists shorter than this are walked: that is as quick as a look-up.
constexpr std::int32_t LongList = 12;

// The items of one long value list by their texts.
struct ValueSet {
  struct Slot {
    TextItem* Item;
    std::uint64_t Hash;
  };
  Signature Seen;
  std::vector<Slot> Slots;
  std::size_t Used = 0;

  TextItem** Find(std::string_view value, std::uint64_t h) {
    if (Slots.empty()) return nullptr;
    const std::size_t mask = Slots.size() - 1;
    for (std::size_t i = h & mask;; i = (i + 1) & mask) {
      Slot& s = Slots[i];
      if (!s.Item) return nullptr;
      if (s.Hash == h && Holds(s.Item->Text, value)) return &s.Item;
    }
  }
  // Where a text is held already: the later item in the list is shadowed by the earlier.
  void Take(TextItem* item, bool inFront) {
    if (!item->Text) return;  // a finalised item holds no text, and no look-up finds it
    const std::string_view value = ViewOf(item->Text);
    const std::uint64_t h = HashOf(value);
    if (TextItem** held = Find(value, h)) {
      if (inFront) *held = item;
      return;
    }
    if ((Used + 1) * 4 > Slots.size() * 3) Grow();
    Put({item, h});
    ++Used;
  }
  void Put(const Slot& slot) {
    const std::size_t mask = Slots.size() - 1;
    std::size_t i = slot.Hash & mask;
    while (Slots[i].Item) i = (i + 1) & mask;
    Slots[i] = slot;
  }
  void Grow() {
    std::vector<Slot> old = std::move(Slots);
    Slots.assign(old.empty() ? 64 : old.size() * 2, Slot{nullptr, 0});
    for (const Slot& s : old)
      if (s.Item) Put(s);
  }
  void Clear() {
    Slots.clear();
    Used = 0;
    Seen = Signature();
  }
};

struct Index {
  std::uint64_t HeapSerial = 0;
  std::uint64_t Rebuilds = 0;

  // Names: a dense array, and an open-addressing table of (hash's upper half, number + 1)
  // whose place is taken from that half of the hash, so that growing needs no name again.
  Array<Name> Names;
  std::uint64_t* Slots = nullptr;
  std::size_t SlotCount = 0;
  Signature Attributes;

  // Rules, by position from 1: the rule, and the position of the next rule concluding the
  // rule's first conclusion's name (0: none). A rule that concludes further names has
  // Further set there, and its further links in Extra.
  static constexpr std::uint32_t Further = std::uint32_t{1} << 31;
  Array<Rule*> Rules;
  Array<std::uint32_t> Next;
  struct Span {
    std::uint32_t Start, Count;
  };
  std::unordered_map<std::uint32_t, Span> ExtraOf;
  Array<Link> Extra;
  bool Sequential = true;  // every rule's number is its position
  Signature RulesSeen;

  std::unordered_map<const NodeList*, ValueSet> Sets;

  ~Index() { growing::FreeTable(Slots, SlotCount * sizeof(std::uint64_t)); }

  void Forget() {
    Names.Clear();
    growing::FreeTable(Slots, SlotCount * sizeof(std::uint64_t));
    Slots = nullptr;
    SlotCount = 0;
    Attributes = Signature();
    Rules.Clear();
    Next.Clear();
    ExtraOf.clear();
    Extra.Clear();
    Sequential = true;
    RulesSeen = Signature();
    Sets.clear();
  }

  // ---- names

  // The first place to look for a tag: its share of the table.
  std::size_t PlaceOf(std::uint32_t tag) const {
    return static_cast<std::size_t>((std::uint64_t{tag} * SlotCount) >> 32);
  }

  std::int64_t FindName(std::string_view name, std::uint64_t h) const {
    if (!Slots) return -1;
    const auto tag = static_cast<std::uint32_t>(h >> 32);
    for (std::size_t i = PlaceOf(tag);; i = i + 1 == SlotCount ? 0 : i + 1) {
      const std::uint64_t slot = Slots[i];
      if (!slot) return -1;
      if (static_cast<std::uint32_t>(slot >> 32) == tag) {
        const std::uint32_t number = static_cast<std::uint32_t>(slot) - 1;
        if (Holds(Names[number].Key(), name)) return number;
      }
    }
  }

  void PutSlot(std::uint64_t slot) {
    for (std::size_t i = PlaceOf(static_cast<std::uint32_t>(slot >> 32));; i = i + 1 == SlotCount ? 0 : i + 1) {
      if (!Slots[i]) {
        Slots[i] = slot;
        return;
      }
    }
  }

  std::uint32_t AddName(std::uintptr_t ref, std::uint64_t h) {
    const std::size_t count = Names.Size();
    // At most four fifths full; growing by half keeps the table from ever being twice
    // the size it needs.
    if (!Slots || (count + 1) * 5 > SlotCount * 4) {
      const std::size_t capacity = Slots ? SlotCount + SlotCount / 2 : 64;
      auto* grown = static_cast<std::uint64_t*>(growing::NewTable(capacity * sizeof(std::uint64_t)));
      std::uint64_t* old = Slots;
      const std::size_t oldCount = SlotCount;
      Slots = grown;
      SlotCount = capacity;
      for (std::size_t i = 0; i < oldCount; ++i)
        if (old[i]) PutSlot(old[i]);
      growing::FreeTable(old, oldCount * sizeof(std::uint64_t));
    }
    const auto number = static_cast<std::uint32_t>(count);
    Names.Push({ref, 0, 0});
    PutSlot((h >> 32 << 32) | (number + 1));
    return number;
  }

  // An attribute now first in AttributeList among those of its name.
  void TakeAttribute(Attribute* a) {
    const std::string_view name = ViewOf(a->Name);
    const std::uint64_t h = HashOf(name);
    const std::int64_t known = FindName(name, h);
    if (known >= 0) {
      Names[static_cast<std::size_t>(known)].Ref = reinterpret_cast<std::uintptr_t>(a);
    } else {
      AddName(reinterpret_cast<std::uintptr_t>(a), h);
    }
  }

  // ---- keeping up with the lists

  void CheckHeap() {
    const std::uint64_t serial = TheMachine().ProgramHeap.Serial();
    if (serial == HeapSerial) return;
    if (HeapSerial != 0) ++Rebuilds;
    Forget();
    HeapSerial = serial;
  }

  // The attributes inserted at the front since the last look, or all of them anew.
  void SyncAttributes() {
    const Signature now = Signature::Of(AttributeList);
    if (now == Attributes) return;
    const std::int32_t added = now.Count - Attributes.Count;
    if (added == 1 && (Attributes.Count == 0 ? now.First == now.Last : now.First->Next == Attributes.First) &&
        (Attributes.Count == 0 || now.Last == Attributes.Last)) {
      // The usual case: FindAttribute has made one.
      TakeAttribute(static_cast<Attribute*>(AttributeList.First()));
      Attributes = now;
      return;
    }
    if (added > 0 && (Attributes.Count == 0 || now.Last == Attributes.Last)) {
      std::vector<Attribute*> fresh;
      fresh.reserve(static_cast<std::size_t>(added));
      ListNode* node = AttributeList.First();
      for (std::int32_t i = 0; i < added; ++i, node = node->Next) fresh.push_back(static_cast<Attribute*>(node));
      const bool inFront = Attributes.Count == 0 ? fresh.back() == AttributeList.Last
                                                 : fresh.back()->Next == Attributes.First;
      if (inFront) {
        for (auto it = fresh.rbegin(); it != fresh.rend(); ++it) TakeAttribute(*it);
        Attributes = now;
        return;
      }
    }
    // Changed some other way: take the whole list in anew.
    ++Rebuilds;
    Forget();
    AttributeList.ForEach([&](ListNode* n) {
      auto* a = static_cast<Attribute*>(n);
      const std::string_view name = ViewOf(a->Name);
      const std::uint64_t h = HashOf(name);
      if (FindName(name, h) < 0) AddName(reinterpret_cast<std::uintptr_t>(a), h);
    });
    Attributes = now;
  }

  // The link of the rule at Position (which concludes Name) to the next rule that does.
  std::uint32_t& NextOf(std::uint32_t position, std::uint32_t name) {
    if (Next[position - 1] & Further) {
      const Span span = ExtraOf.at(position);
      for (std::uint32_t k = span.Start; k < span.Start + span.Count; ++k)
        if (Extra[k].Name == name) return Extra[k].Next;
    }
    return Next[position - 1];  // the first conclusion's; Further is masked off by the readers
  }
  std::uint32_t NextAfter(std::uint32_t position, std::uint32_t name) {
    return NextOf(position, name) & ~Further;
  }
  void SetNext(std::uint32_t position, std::uint32_t name, std::uint32_t next) {
    std::uint32_t& link = NextOf(position, name);
    link = (link & Further) | next;
  }

  // Whether the rule at Position concludes Name.
  bool Concludes(std::uint32_t position, std::uint32_t name) {
    if (Next[position - 1] & Further) {
      const Span span = ExtraOf.at(position);
      for (std::uint32_t k = span.Start; k < span.Start + span.Count; ++k)
        if (Extra[k].Name == name) return true;
    }
    const NodeList& conclusions = Rules[position - 1]->Conclusions;
    return !conclusions.IsEmpty() &&
           Holds(static_cast<Clause*>(conclusions.First())->AttrName, ViewOf(Names[name].Key()));
  }

  void TakeRule(Rule* rule) {
    const auto position = static_cast<std::uint32_t>(Rules.Size() + 1);
    Rules.Push(rule);
    Next.Push(0);
    if (rule->Number != static_cast<std::int64_t>(position)) Sequential = false;
    const NodeList& conclusions = rule->Conclusions;
    bool first = true;
    for (ListNode* n = conclusions.First(); n; n = conclusions.Next(n)) {
      auto* conclusion = static_cast<Clause*>(n);
      const std::string_view name = ViewOf(conclusion->AttrName);
      const std::uint64_t h = HashOf(name);
      std::int64_t found = FindName(name, h);
      const std::uint32_t number =
          found >= 0 ? static_cast<std::uint32_t>(found)
                     : AddName(KeyOnly | reinterpret_cast<std::uintptr_t>(conclusion->AttrName), h);
      if (Names[number].LastRule == position) continue;  // a second conclusion about the same name
      if (!first) {
        auto [it, fresh] = ExtraOf.try_emplace(position, Span{static_cast<std::uint32_t>(Extra.Size()), 0});
        Extra.Push({number, 0});
        ++it->second.Count;
        Next[position - 1] |= Further;
      }
      first = false;
      Name& entry = Names[number];
      if (entry.LastRule) {
        SetNext(entry.LastRule, number, position);
      } else {
        entry.FirstRule = position;
      }
      entry.LastRule = position;
    }
  }

  // The rules appended at the end since the last look, or all of them anew.
  void SyncRules() {
    const Signature now = Signature::Of(RuleList);
    if (now == RulesSeen) return;
    const std::int32_t added = now.Count - RulesSeen.Count;
    if (added > 0 && (RulesSeen.Count == 0 || now.First == RulesSeen.First)) {
      ListNode* first = RulesSeen.Count == 0 ? RuleList.First() : RulesSeen.Last->Next;
      ListNode* last = first;
      for (std::int32_t i = 1; i < added; ++i) last = last->Next;
      if (last == RuleList.Last) {
        for (ListNode* n = first;; n = n->Next) {
          TakeRule(static_cast<Rule*>(n));
          if (n == last) break;
        }
        RulesSeen = now;
        return;
      }
    }
    ++Rebuilds;
    Forget();
    SyncAttributes();
    RuleList.ForEach([&](ListNode* n) { TakeRule(static_cast<Rule*>(n)); });
    RulesSeen = now;
  }

  void SyncAll() {
    CheckHeap();
    SyncAttributes();
    SyncRules();
  }

  // ---- values

  void SyncSet(ValueSet& set, const NodeList& list) {
    const Signature now = Signature::Of(list);
    if (now == set.Seen) return;
    const std::int32_t added = now.Count - set.Seen.Count;
    if (set.Seen.Count > 0 && added > 0) {
      if (added == 1 && now.Last == set.Seen.Last && now.First->Next == set.Seen.First) {
        set.Take(static_cast<TextItem*>(list.First()), true);  // the usual case: one value asserted
        set.Seen = now;
        return;
      }
      if (now.Last == set.Seen.Last) {
        // Inserted at the front: the newest is first, and shadows any older of its text.
        std::vector<TextItem*> fresh;
        ListNode* node = list.First();
        for (std::int32_t i = 0; i < added; ++i, node = node->Next) fresh.push_back(static_cast<TextItem*>(node));
        if (fresh.back()->Next == set.Seen.First) {
          for (auto it = fresh.rbegin(); it != fresh.rend(); ++it) set.Take(*it, true);
          set.Seen = now;
          return;
        }
      } else if (now.First == set.Seen.First) {
        // Appended at the end.
        ListNode* first = set.Seen.Last->Next;
        ListNode* last = first;
        for (std::int32_t i = 1; i < added; ++i) last = last->Next;
        if (last == list.Last) {
          for (ListNode* n = first;; n = n->Next) {
            set.Take(static_cast<TextItem*>(n), false);
            if (n == last) break;
          }
          set.Seen = now;
          return;
        }
      }
    }
    if (set.Seen.Count > 0) ++Rebuilds;
    set.Clear();
    list.ForEach([&](ListNode* n) { set.Take(static_cast<TextItem*>(n), false); });
    set.Seen = now;
  }
};

Index& TheIndex() {
  static Index index;
  return index;
}

Rule* WalkForRuleConcluding(std::string_view name, Rule* start) {
  for (Rule* rule = start; rule; rule = static_cast<Rule*>(RuleList.Next(rule))) {
    const NodeList& conclusions = rule->Conclusions;
    for (ListNode* n = conclusions.First(); n; n = conclusions.Next(n))
      if (Holds(static_cast<Clause*>(n)->AttrName, name)) return rule;
  }
  return nullptr;
}

}  // namespace

void Reset() {
  Index& index = TheIndex();
  index.Forget();
  index.HeapSerial = 0;
  index.Rebuilds = 0;
}

std::uint64_t Rebuilds() { return TheIndex().Rebuilds; }

Attribute* AttributeNamed(std::string_view name) {
  Index& index = TheIndex();
  index.CheckHeap();
  index.SyncAttributes();
  const std::int64_t number = index.FindName(name, HashOf(name));
  return number >= 0 ? index.Names[static_cast<std::size_t>(number)].Attr() : nullptr;
}

void RuleAppended(Rule*) { TheIndex().SyncAll(); }

void AttributeInserted(Attribute*) {
  Index& index = TheIndex();
  index.CheckHeap();
  index.SyncAttributes();
}

Rule* RuleConcluding(std::string_view name, Rule* start) {
  if (!start) return nullptr;
  Index& index = TheIndex();
  index.SyncAll();
  const std::int32_t p = start->Number;
  if (!index.Sequential || p < 1 || static_cast<std::size_t>(p) > index.Rules.Size() ||
      index.Rules[static_cast<std::size_t>(p) - 1] != start)
    return WalkForRuleConcluding(name, start);  // not a rule of the list as indexed
  const std::int64_t found = index.FindName(name, HashOf(name));
  if (found < 0) return nullptr;
  const auto number = static_cast<std::uint32_t>(found);
  const Name& entry = index.Names[number];
  const auto position = static_cast<std::uint32_t>(p);
  if (!entry.FirstRule || entry.LastRule < position) return nullptr;
  std::uint32_t next;
  if (entry.FirstRule >= position) {
    next = entry.FirstRule;
  } else if (index.Concludes(position - 1, number)) {
    next = index.NextAfter(position - 1, number);  // the usual step: from the rule after a candidate
  } else if (index.Concludes(position, number)) {
    next = position;
  } else {
    next = entry.FirstRule;
    while (next && next < position) next = index.NextAfter(next, number);
  }
  return next ? index.Rules[next - 1] : nullptr;
}

Rule* RuleNumbered(std::int32_t number) {
  Index& index = TheIndex();
  index.SyncAll();
  if (index.Sequential)
    return number >= 1 && static_cast<std::size_t>(number) <= index.Rules.Size()
               ? index.Rules[static_cast<std::size_t>(number) - 1]
               : nullptr;
  for (ListNode* n = RuleList.First(); n; n = RuleList.Next(n))
    if (static_cast<Rule*>(n)->Number == number) return static_cast<Rule*>(n);
  return nullptr;
}

TextItem* ItemHolding(const NodeList& list, std::string_view value) {
  if (list.Count < LongList) {
    for (ListNode* n = list.First(); n; n = list.Next(n)) {
      auto* item = static_cast<TextItem*>(n);
      if (Holds(item->Text, value)) return item;
    }
    return nullptr;
  }
  Index& index = TheIndex();
  index.CheckHeap();
  ValueSet& set = index.Sets[&list];
  index.SyncSet(set, list);
  TextItem** held = set.Find(value, HashOf(value));
  return held ? *held : nullptr;
}

void ListEmptied(const NodeList& list) {
  Index& index = TheIndex();
  if (!index.Sets.empty()) index.Sets.erase(&list);
}

}  // namespace kb_index
