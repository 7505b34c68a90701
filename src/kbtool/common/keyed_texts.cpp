#include "kbtool/common/keyed_texts.h"

#include <functional>

std::size_t KeyedTexts::HashOf(int number, std::string_view text) {
  return std::hash<std::string_view>{}(text) ^ (static_cast<std::size_t>(number) * 0x9E3779B97F4A7C15u);
}

int KeyedTexts::Find(int number, std::string_view text) const {
  if (Slots.empty()) return -1;
  const std::size_t mask = Slots.size() - 1;
  for (std::size_t at = HashOf(number, text) & mask; Slots[at] >= 0; at = (at + 1) & mask) {
    const Key& k = Keys[static_cast<std::size_t>(Slots[at])];
    if (k.Number == number && k.Text == text) return Slots[at];
  }
  return -1;
}

int KeyedTexts::Add(int number, std::string_view text) {
  if ((Keys.size() + 1) * 2 > Slots.size()) Grow();
  const int index = static_cast<int>(Keys.size());
  Keys.push_back({number, text});
  const std::size_t mask = Slots.size() - 1;
  std::size_t at = HashOf(number, text) & mask;
  while (Slots[at] >= 0) at = (at + 1) & mask;
  Slots[at] = index;
  return index;
}

// Twice the slots, the keys placed again: at most half of them are ever taken.
void KeyedTexts::Grow() {
  Slots.assign(Slots.empty() ? 16 : Slots.size() * 2, -1);
  const std::size_t mask = Slots.size() - 1;
  for (std::size_t i = 0; i < Keys.size(); ++i) {
    std::size_t at = HashOf(Keys[i].Number, Keys[i].Text) & mask;
    while (Slots[at] >= 0) at = (at + 1) & mask;
    Slots[at] = static_cast<std::int32_t>(i);
  }
}
