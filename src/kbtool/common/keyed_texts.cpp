/*
 * Gives pairs of number and text running indexes and finds them again by linear probing: Slots
 * holds indexes into Keys, and Find and Add probe from the same hash. Add looks for no equal key,
 * so Find must have returned -1 first.
 */
#include "kbtool/common/keyed_texts.h"

#include <functional>

std::uint32_t KeyedTexts::HashOf(int number, std::string_view text) {
  const std::size_t h = std::hash<std::string_view>{}(text) ^ (static_cast<std::size_t>(number) * 0x9E3779B97F4A7C15u);
  return static_cast<std::uint32_t>(h ^ (h >> 32));
}

int KeyedTexts::Find(int number, std::string_view text) const {
  if (Slots.empty()) return -1;
  // The size is 16 or a doubling of it, so the mask stands in for a remainder.
  const std::size_t mask = Slots.size() - 1;
  const std::uint32_t hash = HashOf(number, text);
  for (std::size_t at = hash & mask; Slots[at] >= 0; at = (at + 1) & mask) {
    const Key& k = Keys[static_cast<std::size_t>(Slots[at])];
    if (k.Hash == hash && k.Number == number && k.Text == text) return Slots[at];
  }
  return -1;
}

int KeyedTexts::Add(int number, std::string_view text) {
  // With 16 slots the eighth key still fits (16 > 16 is false) and the ninth doubles them; the
  // free slots are what ends a probe.
  if ((Keys.size() + 1) * 2 > Slots.size()) Grow();
  const int index = static_cast<int>(Keys.size());
  const std::uint32_t hash = HashOf(number, text);
  Keys.push_back({number, hash, text});
  const std::size_t mask = Slots.size() - 1;
  std::size_t at = hash & mask;
  while (Slots[at] >= 0) at = (at + 1) & mask;
  Slots[at] = index;
  return index;
}

// Twice the slots, the keys placed again: at most half of them are ever taken.
void KeyedTexts::Grow() {
  Slots.assign(Slots.empty() ? 16 : Slots.size() * 2, -1);
  const std::size_t mask = Slots.size() - 1;
  for (std::size_t i = 0; i < Keys.size(); ++i) {
    std::size_t at = Keys[i].Hash & mask;
    while (Slots[at] >= 0) at = (at + 1) & mask;
    Slots[at] = static_cast<std::int32_t>(i);
  }
}
