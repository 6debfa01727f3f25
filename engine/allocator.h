// The counting allocator: every allocation and free of engine and backend
// records goes through it, and vexo_counter says how many are outstanding.
#pragma once

#include "engine/records.h"

extern "C" {

u8* vexo_dmalloc(u32 size);
void vexo_dfree(void* p);
// Heap copy of a text through the counting allocator; none when s is none or
// memory is exhausted.
char* vexo_dstrdup(const char* s);

}  // extern "C"

namespace vexo {
// Test seam (internal, never exported): the allocation that follows `after`
// more successful ones fails, once; -1 off.
void fail_allocation_after(i32 after);
// Bytes of heap the allocator's live blocks hold (as the C library sizes
// them); for benchmarks and tests, alongside vexo_counter.
size_t heap_bytes_held();
// A block of size bytes aligned to alignment (a power of two that divides
// size), counted like vexo_dmalloc and given back with vexo_dfree.
u8* aligned_block(size_t alignment, size_t size);
}  // namespace vexo
