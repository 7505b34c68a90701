// The program heap (declared in machine.h). A block of up to SmallBlockMax bytes is a slot
// of a chunk that serves blocks of that one size, packed without headers: what a
// knowledge base of a million rules holds costs the bytes its records ask for. A chunk
// hands out its slots in order until a block comes back; below that mark it keeps a bit a
// slot given back, so that a release of a foreign pointer, of a block with another size,
// or of a block given back already is caught, at a cost that does not grow with the heap,
// and a block from a fresh slot touches no bit. Under AddressSanitizer every slot is
// followed by a poisoned red zone and a free slot is poisoned whole, so overruns and uses
// after release are still reported.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "platform/machine.h"

#if defined(__SANITIZE_ADDRESS__)
#define QUIMBREL_HEAP_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUIMBREL_HEAP_ASAN 1
#endif
#endif

#ifdef QUIMBREL_HEAP_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

constexpr std::size_t ChunkBytes = std::size_t{64} << 10;  // chunks are aligned to their size
constexpr int ChunkShift = 16;
constexpr std::size_t ChunksPerRegion = 32;  // chunks are carved from regions mapped at once
constexpr std::size_t RegionBytes = ChunkBytes * ChunksPerRegion;
constexpr int WindowShift = 28;  // the chunk table has a table of entries per 256 MiB window
constexpr std::size_t ChunksPerWindow = std::size_t{1} << (WindowShift - ChunkShift);

#ifdef QUIMBREL_HEAP_ASAN
constexpr std::size_t RedZone = 16;
void Poison(void* p, std::size_t n) { ASAN_POISON_MEMORY_REGION(p, n); }
void Unpoison(void* p, std::size_t n) { ASAN_UNPOISON_MEMORY_REGION(p, n); }
#else
void Poison(void*, std::size_t) {}
void Unpoison(void*, std::size_t) {}
#endif

// The stride of the slots for blocks of Size bytes. A slot's address is then a multiple
// of the largest power of two (up to 16) that divides Size, which is all the alignment an
// object of that size can need.
std::size_t StrideOf(std::size_t size) {
#ifdef QUIMBREL_HEAP_ASAN
  return (size + RedZone + 15) / 16 * 16;
#else
  return size == 0 ? 1 : size;
#endif
}

// A heap's first region, kept when the heap goes for the next heap to start in: many runs
// of a small program in one process (the tests, the fuzzers) then find its pages warm.
struct SpareRegions {
  std::mutex Lock;
  std::uint8_t* Kept[2] = {};
  std::uint8_t* Take() {
    std::lock_guard<std::mutex> hold(Lock);
    for (std::uint8_t*& r : Kept)
      if (r) return std::exchange(r, nullptr);
    return nullptr;
  }
  bool Give(std::uint8_t* region) {
    std::lock_guard<std::mutex> hold(Lock);
    for (std::uint8_t*& r : Kept)
      if (!r) return (r = region), true;
    return false;
  }
};
SpareRegions& Spares() {
  static SpareRegions* spares = new SpareRegions;  // never destroyed: heaps may outlive statics
  return *spares;
}

[[noreturn]] void Foreign() { throw std::logic_error("heap: release of a block the heap did not give"); }

}  // namespace

struct Heap::Parts {
  struct Chunk {
    std::uint8_t* Base;
    std::uint32_t Size, Stride, Slots, Used = 0;
    std::uint32_t Fresh = 0;      // the slots from here on have never been given
    std::uint32_t FreeBelow = 0;  // the slots before Fresh given back
    std::uint64_t Reciprocal;  // 2^32 / Stride, rounded up: Offset / Stride without a division
    std::uint32_t Hint = 0;    // no slot given back lies in a bitmap word before this one
    bool Partial = false;      // listed among its size's chunks with a free slot
    std::vector<std::uint64_t> GivenBack;  // a bit a slot before Fresh: set while it is free
  };

  // For each block size, the chunks with a free slot; the last one serves next, and
  // Serving holds it (none when there is none) so that a block is one look-up away.
  std::vector<Chunk*> WithRoom[SmallBlockMax + 1];
  Chunk* Serving[SmallBlockMax + 1] = {};
  std::vector<Chunk*> Chunks;
  std::vector<std::uint8_t*> Regions;
  std::uint8_t* NextChunk = nullptr;  // in the last region
  std::size_t ChunksLeft = 0;
  // Chunk by address: a table of ChunksPerWindow entries for each 4 GiB window in use.
  std::unordered_map<std::uintptr_t, Chunk**> Windows;
  std::uintptr_t LastWindow = ~std::uintptr_t{0};
  Chunk** LastTable = nullptr;
  std::unordered_map<void*, std::size_t> Large;

  ~Parts() {
    // The chunks' memory is made addressable again before a later mapping gets it.
    for (Chunk* c : Chunks) {
      Unpoison(c->Base, ChunkBytes);
      delete c;
    }
    for (std::uint8_t* r : Regions) {
      if (r == Regions.front() && Spares().Give(r)) continue;
#ifdef __EMSCRIPTEN__
      std::free(r);
#else
      ::munmap(r, RegionBytes);
#endif
    }
    for (auto& [table, entries] : Windows) std::free(entries);
    for (auto& [block, size] : Large) std::free(block);
  }

  Chunk** TableOf(std::uintptr_t address, bool create) {
    const std::uintptr_t window = address >> WindowShift;
    if (window == LastWindow) return LastTable;
    auto it = Windows.find(window);
    Chunk** table = nullptr;
    if (it != Windows.end()) {
      table = it->second;
    } else if (create) {
      table = static_cast<Chunk**>(std::calloc(ChunksPerWindow, sizeof(Chunk*)));
      if (!table) return nullptr;
      Windows.emplace(window, table);
    } else {
      return nullptr;
    }
    LastWindow = window;
    LastTable = table;
    return table;
  }

  Chunk* ChunkAt(const void* p) {
    const auto address = reinterpret_cast<std::uintptr_t>(p);
    Chunk** table = TableOf(address, false);
    return table ? table[(address >> ChunkShift) & (ChunksPerWindow - 1)] : nullptr;
  }

  std::uint8_t* NewChunkMemory() {
    if (ChunksLeft == 0 && Regions.empty()) {
      if (std::uint8_t* spare = Spares().Take()) {
        NextChunk = spare;
        Regions.push_back(spare);
        ChunksLeft = ChunksPerRegion;
      }
    }
#ifdef __EMSCRIPTEN__
    // A browser's memory cannot be unmapped in part: regions come aligned from the C
    // allocator, zero-filled as a mapping would be.
    if (ChunksLeft == 0) {
      void* m = std::aligned_alloc(RegionBytes, RegionBytes);
      if (!m) return nullptr;
      std::memset(m, 0, RegionBytes);
      NextChunk = static_cast<std::uint8_t*>(m);
      Regions.push_back(NextChunk);
      ChunksLeft = ChunksPerRegion;
    }
#endif
    if (ChunksLeft == 0) {
      // Mapped with room to align: the chunks must start at multiples of their size, and
      // a region at a multiple of its own, so that the host can back it by a huge page
      // (a knowledge base of a million rules then takes a few hundred page faults, not
      // a hundred thousand).
      const std::size_t mapped = RegionBytes * 2;
      void* m = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (m == MAP_FAILED) return nullptr;
      auto start = reinterpret_cast<std::uintptr_t>(m);
      const std::uintptr_t aligned = (start + RegionBytes - 1) & ~(RegionBytes - 1);
      if (aligned > start) ::munmap(m, aligned - start);
      const std::uintptr_t end = start + mapped, regionEnd = aligned + RegionBytes;
      if (end > regionEnd) ::munmap(reinterpret_cast<void*>(regionEnd), end - regionEnd);
      NextChunk = reinterpret_cast<std::uint8_t*>(aligned);
      if (!Regions.empty()) ::madvise(NextChunk, RegionBytes, MADV_HUGEPAGE);  // the first stays small
      Regions.push_back(NextChunk);
      ChunksLeft = ChunksPerRegion;
    }
    std::uint8_t* memory = NextChunk;
    Poison(memory, ChunkBytes);  // every slot free
    NextChunk += ChunkBytes;
    --ChunksLeft;
    return memory;
  }

  Chunk* NewChunk(std::size_t size) {
    std::uint8_t* memory = NewChunkMemory();
    if (!memory) return nullptr;
    Chunk** table = TableOf(reinterpret_cast<std::uintptr_t>(memory), true);
    if (!table) return nullptr;
    auto* c = new Chunk;
    c->Base = memory;
    c->Size = static_cast<std::uint32_t>(size);
    c->Stride = static_cast<std::uint32_t>(StrideOf(size));
    c->Slots = static_cast<std::uint32_t>(ChunkBytes / c->Stride);
    c->Reciprocal = ((std::uint64_t{1} << 32) + c->Stride - 1) / c->Stride;
    c->GivenBack.assign((c->Slots + 63) / 64, 0);
    Chunks.push_back(c);
    table[(reinterpret_cast<std::uintptr_t>(memory) >> ChunkShift) & (ChunksPerWindow - 1)] = c;
    return c;
  }

  // The chunk that serves blocks of Size next, made when none has room; none when the
  // host refuses memory.
  [[gnu::noinline]] Chunk* ChunkWithRoom(std::size_t size) {
    std::vector<Chunk*>& room = WithRoom[size];
    if (room.empty()) {
      Chunk* c = NewChunk(size);
      if (!c) return nullptr;
      c->Partial = true;
      room.push_back(c);
    }
    return Serving[size] = room.back();
  }

  // The lowest slot given back to C (which has one).
  [[gnu::noinline]] static std::uint32_t TakeGivenBack(Chunk* c) {
    while (c->GivenBack[c->Hint] == 0) ++c->Hint;
    std::uint64_t& word = c->GivenBack[c->Hint];
    const std::uint32_t slot = c->Hint * 64 + static_cast<std::uint32_t>(std::countr_zero(word));
    word &= word - 1;
    --c->FreeBelow;
    return slot;
  }

  // C has given its last free slot: its size is served by another chunk.
  [[gnu::noinline]] void Filled(Chunk* c) {
    c->Partial = false;
    std::vector<Chunk*>& room = WithRoom[c->Size];
    room.pop_back();
    Serving[c->Size] = room.empty() ? nullptr : room.back();
  }

  void* TakeSlot(std::size_t size) {
    Chunk* c = Serving[size];
    if (!c && !(c = ChunkWithRoom(size))) return nullptr;
    const std::uint32_t slot = c->FreeBelow == 0 ? c->Fresh++ : TakeGivenBack(c);
    if (++c->Used == c->Slots) Filled(c);
    std::uint8_t* block = c->Base + std::size_t{slot} * c->Stride;
    Unpoison(block, size);
    return block;
  }

  // Gives back a slot, or returns false when Block is no chunk's.
  bool GiveSlot(void* block, std::size_t size) {
    Chunk* c = ChunkAt(block);
    if (!c) return false;
    const std::uint32_t offset = static_cast<std::uint32_t>(static_cast<std::uint8_t*>(block) - c->Base);
    const auto slot = static_cast<std::uint32_t>((offset * c->Reciprocal) >> 32);
    if (std::uint64_t{slot} * c->Stride != offset || slot >= c->Fresh) Foreign();
    std::uint64_t& word = c->GivenBack[slot / 64];
    const std::uint64_t mask = std::uint64_t{1} << (slot % 64);
    if (word & mask) Foreign();  // free already
    if (c->Size != size) throw std::logic_error("heap: block released with a wrong size");
    word |= mask;
    ++c->FreeBelow;
    if (slot / 64 < c->Hint) c->Hint = slot / 64;
    if (c->Used-- == c->Slots) {
      c->Partial = true;
      WithRoom[c->Size].push_back(c);
      Serving[c->Size] = c;
    }
    Poison(block, c->Stride);
    return true;
  }
};

Heap::Heap() : P(new Parts) {}

void Heap::GiveBackEmptyChunks() {
#ifndef __EMSCRIPTEN__
  for (const Parts::Chunk* c : P->Chunks)
    if (c->Used == 0) ::madvise(c->Base, ChunkBytes, MADV_DONTNEED);
#endif
}

Heap::~Heap() {
  // What the program never released goes back with its end, as on the PC.
  delete P;
}

namespace {

[[gnu::noinline]] void* AllocateLarge(std::unordered_map<void*, std::size_t>& large, std::size_t size) {
  void* block = std::malloc(size);
  if (block) {
    try {
      large.emplace(block, size);
    } catch (const std::bad_alloc&) {
      std::free(block);
      block = nullptr;
    }
  }
  return block;
}

}  // namespace

void* Heap::Allocate(std::size_t size) {
  if (Limit != 0 && (size > Limit || InUse > Limit - size)) return nullptr;
  void* block = size <= SmallBlockMax ? P->TakeSlot(size) : AllocateLarge(P->Large, size);
  if (!block) return nullptr;
  InUse += size;
  ++Blocks;
  if (InUse > Peak) Peak = InUse;
  return block;
}

void Heap::Release(void* block, std::size_t size) {
  if (!block) throw std::logic_error("heap: release of no block");
  if (!P->GiveSlot(block, size)) {
    auto it = P->Large.find(block);
    if (it == P->Large.end()) Foreign();
    if (it->second != size) throw std::logic_error("heap: block released with a wrong size");
    P->Large.erase(it);
    std::free(block);
  }
  InUse -= size;
  --Blocks;
}

std::size_t HostHeapLimit() {
  constexpr std::size_t Least = std::size_t{256} << 20;
  const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return Least;
  return std::max(Least, static_cast<std::size_t>(pages) / 2 * static_cast<std::size_t>(pageSize));
}
