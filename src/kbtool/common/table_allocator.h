// The tool's large arrays in the host's table memory, which asks for huge pages: the copy
// of a million rules then costs a few hundred page faults instead of a few hundred
// thousand.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/table_memory.h"

template <class T>
struct TableAllocator {
  using value_type = T;
  TableAllocator() = default;
  template <class U>
  TableAllocator(const TableAllocator<U>&) {}  // NOLINT: allocators convert
  T* allocate(std::size_t n) { return static_cast<T*>(NewTableMemory(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) { FreeTableMemory(p, n * sizeof(T)); }
  friend bool operator==(TableAllocator, TableAllocator) { return true; }
};

template <class T>
using Table = std::vector<T, TableAllocator<T>>;
