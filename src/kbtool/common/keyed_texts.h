// Texts keyed by a number beside them (an attribute and one of its values), numbered in
// the order they were added, found by open addressing: a million keys cost two small
// arrays, not a node and a string each. The texts must outlive the table.
#pragma once

#include <cstdint>
#include <string_view>

#include "kbtool/common/table_allocator.h"

class KeyedTexts {
 public:
  // The number of the key, or -1 when it was never added.
  int Find(int number, std::string_view text) const;
  // Adds a key that Find does not know; its number is the count of keys before it.
  int Add(int number, std::string_view text);
  std::size_t size() const { return Keys.size(); }

 private:
  // The hash is kept where the number's record leaves room: a probe that passes over a
  // key reads no text, and growing hashes nothing again.
  struct Key {
    int Number = 0;
    std::uint32_t Hash = 0;
    std::string_view Text;
  };
  static std::uint32_t HashOf(int number, std::string_view text);
  void Grow();

  Table<Key> Keys;
  Table<std::int32_t> Slots;  // indexes into Keys by hash, -1 where none
};
