// The lines of a file as read, in one block of text: findings quote them, and a file of
// a million short lines costs its own size and a number a line, not a string a line.
// Copies share the block until one of them is added to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kbtool/common/table_allocator.h"

class SourceLines {
 public:
  SourceLines() = default;
  SourceLines(std::initializer_list<std::string_view> lines);
  SourceLines(const std::vector<std::string>& lines);  // NOLINT: a list of lines is lines

  void push_back(std::string_view line);
  // Makes room for lines of Characters characters in all, added without moving the rest.
  void reserve(std::size_t characters);
  std::size_t size() const { return Block ? Block->Ends.size() : 0; }
  bool empty() const { return size() == 0; }
  // Line N at N - 1, as a string of its own.
  std::string operator[](std::size_t i) const;
  std::string_view Line(std::size_t i) const;  // the same, in the block

 private:
  struct Storage {
    Table<char> Text;
    Table<std::uint32_t> Ends;  // where each line ends in Text (a file holds at most 4 GiB)
  };
  Storage& Own();  // the block, made this copy's own
  std::shared_ptr<Storage> Block;
};
