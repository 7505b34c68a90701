// Arrays that grow with the knowledge base, in the program's own memory (not the emulated
// heap): the index's tables and the solver's goals. They are mapped from the host a page
// at a time and grow by remapping, so growing copies nothing and never holds two copies,
// and what they give back goes back to the host at once (the C allocator would keep large
// freed blocks of a thread's arena resident).
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

namespace growing {

inline std::size_t PageBytes() {
  static const std::size_t bytes = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return bytes;
}

inline std::size_t RoundToPages(std::size_t bytes) { return (bytes + PageBytes() - 1) / PageBytes() * PageBytes(); }

// A zero-filled block of at least Bytes (rounded to pages), or std::bad_alloc.
inline void* MapZeroed(std::size_t bytes) {
  void* p = ::mmap(nullptr, RoundToPages(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  return p;
}

inline void Unmap(void* block, std::size_t bytes) {
  if (block) ::munmap(block, RoundToPages(bytes));
}

// A zero-filled table: a small one from the C allocator, a large one mapped.
inline constexpr std::size_t SmallTableBytes = 64 << 10;
inline void* NewTable(std::size_t bytes) {
  if (bytes > SmallTableBytes) {
    // Looked up at random all over: huge pages spare the look-ups most of their misses in
    // the address translation (a table this size is written all over, so no page is idle).
    void* table = MapZeroed(bytes);
    ::madvise(table, RoundToPages(bytes), MADV_HUGEPAGE);
    return table;
  }
  void* p = std::calloc(bytes, 1);
  if (!p) throw std::bad_alloc();
  return p;
}
inline void FreeTable(void* table, std::size_t bytes) {
  if (bytes > SmallTableBytes) {
    Unmap(table, bytes);
  } else {
    std::free(table);
  }
}

// Block (of OldBytes, or none) grown to at least NewBytes; the new part is zero-filled.
inline void* Remap(void* block, std::size_t oldBytes, std::size_t newBytes) {
  if (!block) return MapZeroed(newBytes);
#ifdef __EMSCRIPTEN__
  // A browser's memory has no remapping: the block moves.
  void* moved = MapZeroed(newBytes);
  std::memcpy(moved, block, oldBytes);
  Unmap(block, oldBytes);
  return moved;
#else
  void* p = ::mremap(block, RoundToPages(oldBytes), RoundToPages(newBytes), MREMAP_MAYMOVE);
  if (p == MAP_FAILED) throw std::bad_alloc();
  return p;
#endif
}

}  // namespace growing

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
  // Empties the array; a small one keeps its memory for the next use.
  void Clear() {
    if (Mapped()) Release();
    N = 0;
  }
  // Gives the memory back.
  void Release() {
    if (Mapped()) {
      growing::Unmap(Data, Capacity * sizeof(T));
    } else {
      std::free(Data);
    }
    Data = nullptr;
    N = Capacity = 0;
  }

 private:
  // Small arrays live in the C allocator's memory, where they cost no mapping of their own.
  static constexpr std::size_t SmallBytes = 64 << 10;
  bool Mapped() const { return Capacity * sizeof(T) > SmallBytes; }

  void Grow() {
    const std::size_t bytes = Capacity ? Capacity * 2 * sizeof(T) : 1024;
    if (bytes <= SmallBytes) {
      void* grown = std::realloc(Data, bytes);
      if (!grown) throw std::bad_alloc();
      Data = static_cast<T*>(grown);
      Capacity = bytes / sizeof(T);
      return;
    }
    const std::size_t mapped = growing::RoundToPages(bytes);
    if (Mapped()) {
      Data = static_cast<T*>(growing::Remap(Data, Capacity * sizeof(T), mapped));
    } else {
      // From the C allocator's memory to a mapping of its own: one copy of a small array.
      T* fresh = static_cast<T*>(growing::MapZeroed(mapped));
      if (N) std::memcpy(static_cast<void*>(fresh), Data, N * sizeof(T));
      std::free(Data);
      Data = fresh;
    }
    Capacity = mapped / sizeof(T);
  }

  T* Data = nullptr;
  std::size_t N = 0, Capacity = 0;
};
