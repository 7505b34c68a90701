#include "platform/table_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Up to this size a table lives in the C allocator's memory, where it costs no mapping of
// its own; beyond it, the C allocator would keep a large freed block resident.
constexpr std::size_t SmallBytes = std::size_t{64} << 10;

std::size_t PageBytes() {
  static const std::size_t bytes = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return bytes;
}

std::size_t Pages(std::size_t bytes) { return (bytes + PageBytes() - 1) / PageBytes() * PageBytes(); }

// Huge pages are asked for: the tables are looked up all over. Measured side by side on a
// million rules (chain, fan, wide, deep), whole runs with them and the heap's took 0.6 to
// 0.95 of the time of runs without any.
void AskForHugePages([[maybe_unused]] void* block, [[maybe_unused]] std::size_t bytes) {
#ifndef __EMSCRIPTEN__
  ::madvise(block, Pages(bytes), MADV_HUGEPAGE);
#endif
}

void* Map(std::size_t bytes) {
  void* p = ::mmap(nullptr, Pages(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  AskForHugePages(p, bytes);
  return p;
}

}  // namespace

void* NewTableMemory(std::size_t bytes) {
  if (bytes > SmallBytes) return Map(bytes);
  void* p = std::calloc(bytes ? bytes : 1, 1);
  if (!p) throw std::bad_alloc();
  return p;
}

void* GrowTableMemory(void* block, std::size_t oldBytes, std::size_t newBytes) {
  if (!block) return NewTableMemory(newBytes);
  if (newBytes <= SmallBytes) {
    void* p = std::realloc(block, newBytes);
    if (!p) throw std::bad_alloc();
    std::memset(static_cast<char*>(p) + oldBytes, 0, newBytes - oldBytes);
    return p;
  }
  if (oldBytes > SmallBytes) {
#ifdef __EMSCRIPTEN__
    // A browser's memory has no remapping: the block moves.
    void* moved = Map(newBytes);
    std::memcpy(moved, block, oldBytes);
    ::munmap(block, Pages(oldBytes));
    return moved;
#else
    void* p = ::mremap(block, Pages(oldBytes), Pages(newBytes), MREMAP_MAYMOVE);
    if (p == MAP_FAILED) throw std::bad_alloc();
    AskForHugePages(p, newBytes);
    return p;
#endif
  }
  // From the C allocator's memory to a mapping of its own: one copy of a small table.
  void* p = Map(newBytes);
  std::memcpy(p, block, oldBytes);
  std::free(block);
  return p;
}

void FreeTableMemory(void* block, std::size_t bytes) {
  if (!block) return;
  if (bytes > SmallBytes) {
    ::munmap(block, Pages(bytes));
  } else {
    std::free(block);
  }
}
