// Memory for the program's own tables (the index beside the lists, the solver's goals):
// host memory apart from the emulated heap, which holds only the records. A block is
// zero-filled; growing keeps what it holds and zero-fills the rest. A large block is
// mapped on its own, so that growing it copies nothing and giving it back returns its
// pages to the host at once. Exhaustion throws std::bad_alloc.
#pragma once

#include <cstddef>

void* NewTableMemory(std::size_t bytes);
void* GrowTableMemory(void* block, std::size_t oldBytes, std::size_t newBytes);  // block may be null
void FreeTableMemory(void* block, std::size_t bytes);
