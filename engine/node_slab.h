// Node blocks of a start-up: while a build of the whole tree runs, the blocks
// of its nodes (each a node with its records right behind it) are cut from
// slabs of the counting allocator instead of one heap block each. A slab goes
// back to the heap once the last of its nodes is deleted, so vexo_counter and
// the bytes held stay exact; nodes made outside a build get blocks of their
// own.
#pragma once

#include <cstddef>

#include "engine/records.h"

namespace vexo::engine {

// Blocks taken while one stands come from slabs (scopes nest: the outermost
// one counts). The slab being cut is left at the end, never cut again.
class SlabScope {
 public:
  SlabScope();
  ~SlabScope();
  SlabScope(const SlabScope&) = delete;
  SlabScope& operator=(const SlabScope&) = delete;
};

// A zeroed block of size bytes (a node and its records); none when memory is
// short. A block cut from a slab has NODE_SLAB_BLOCK in its node_flags.
hm_node* new_node_block(size_t size);
// A block holding a copy of image (size bytes: a node and its records, made
// ready by the caller but for the node_flags bit NODE_SLAB_BLOCK, which says
// where the block came from); none when memory is short.
hm_node* copy_node_block(const void* image, size_t size);
// Whether a build runs, its blocks cut from slabs: runs of blocks are cut
// then, up to kLargestRun bytes each.
bool cutting_runs();
inline constexpr size_t kLargestRun = 64 * 1024 - 64;
// Bytes the slab being cut has left (0 when none is).
size_t slab_room();
// Room for `blocks` node blocks laid end to end (bytes in all, at most
// kLargestRun, each block a multiple of 8 bytes), cut from one slab (the one
// being cut when it has the room, else a new one) while cutting_runs(); each
// block counts as one of the slab's and goes back with free_node_block. None
// when memory is short. The bytes are not written.
void* cut_run(size_t bytes, u32 blocks);
// Gives back a block of new_node_block (its node_flags says where it came from).
void free_node_block(hm_node* node);

}  // namespace vexo::engine
