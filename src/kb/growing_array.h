// Arrays that grow with the knowledge base, in the program's table memory (not the
// emulated heap): the index's tables and the solver's goals.
#pragma once

#include <cstddef>
#include <type_traits>

#include "platform/table_memory.h"

template <typename T>
class GrowingArray {
  static_assert(std::is_trivially_copyable_v<T>, "its values are moved as bytes");

 public:
  GrowingArray() = default;
  GrowingArray(const GrowingArray&) = delete;
  GrowingArray& operator=(const GrowingArray&) = delete;
  ~GrowingArray() { Release(); }

  std::size_t Size() const { return N; }
  bool IsEmpty() const { return N == 0; }
  T& operator[](std::size_t i) { return Data[i]; }
  const T& operator[](std::size_t i) const { return Data[i]; }
  T& Back() { return Data[N - 1]; }
  void Push(const T& value) {
    if (N == Capacity) Grow();
    Data[N++] = value;
  }
  void Pop() { --N; }
  // Gives the memory back.
  void Release() {
    FreeTableMemory(Data, Capacity * sizeof(T));
    Data = nullptr;
    N = Capacity = 0;
  }

 private:
  void Grow() {
    const std::size_t capacity = Capacity ? Capacity * 2 : (1024 + sizeof(T) - 1) / sizeof(T);
    Data = static_cast<T*>(GrowTableMemory(Data, Capacity * sizeof(T), capacity * sizeof(T)));
    Capacity = capacity;
  }

  T* Data = nullptr;
  std::size_t N = 0, Capacity = 0;
};
