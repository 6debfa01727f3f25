#include "engine/node_slab.h"

#include <cstdint>
#include <cstring>

#include "engine/allocator.h"

namespace vexo::engine {
namespace {

// A slab is aligned to its own size, so a block finds its slab by masking its
// address; the header takes the first bytes.
constexpr size_t kSlabBytes = 64 * 1024;
constexpr size_t kLargestFromSlab = kSlabBytes / 16;

struct Slab {
  u32 live;  // blocks of this slab not yet given back
  u32 used;  // bytes cut so far, the header included
};
constexpr u32 kFirstBlock = 64;
static_assert(sizeof(Slab) <= kFirstBlock && kLargestRun == kSlabBytes - kFirstBlock);

Slab* g_current = nullptr;  // the slab being cut, none outside a build
int g_scopes = 0;

Slab* slab_of(const void* block) {
  return reinterpret_cast<Slab*>(reinterpret_cast<uintptr_t>(block) & ~(uintptr_t{kSlabBytes} - 1));
}

// Whether a block of size bytes is cut from a slab now.
bool from_slab(size_t size) { return g_scopes != 0 && size <= kLargestFromSlab; }

// rounded bytes (a multiple of 8, at most a slab's room) for `blocks` blocks
// from the slab being cut, or from a new one when it has no room left; none
// when memory is short.
void* cut_from_slab(u32 rounded, u32 blocks) {
  if (!g_current || g_current->used + rounded > kSlabBytes) {
    auto* slab = reinterpret_cast<Slab*>(vexo::aligned_block(kSlabBytes, kSlabBytes));
    if (!slab) {
      vexo_dfree(slab);  // vexo_counter counts the failed call as well
      return nullptr;
    }
    slab->live = 0;
    slab->used = kFirstBlock;
    g_current = slab;  // a full slab is left to its nodes
  }
  void* run = reinterpret_cast<u8*>(g_current) + g_current->used;
  g_current->used += rounded;
  g_current->live += blocks;
  return run;
}

// An unwritten block of size bytes, from the slab while a build runs; none
// when memory is short.
hm_node* cut_block(size_t size) {
  if (!from_slab(size)) {
    auto* n = reinterpret_cast<hm_node*>(vexo_dmalloc(static_cast<u32>(size)));
    if (!n) vexo_dfree(n);  // vexo_counter counts the failed call as well
    return n;
  }
  return static_cast<hm_node*>(cut_from_slab(static_cast<u32>((size + 7) & ~size_t{7}), 1));
}

}  // namespace

SlabScope::SlabScope() { ++g_scopes; }

SlabScope::~SlabScope() {
  if (--g_scopes == 0) g_current = nullptr;  // its nodes give it back as they go
}

hm_node* new_node_block(size_t size) {
  const bool slab = from_slab(size);
  hm_node* n = cut_block(size);
  if (!n) return nullptr;
  std::memset(static_cast<void*>(n), 0, size);
  if (slab) n->node_flags = NODE_SLAB_BLOCK;
  return n;
}

hm_node* copy_node_block(const void* image, size_t size) {
  const bool slab = from_slab(size);
  hm_node* n = cut_block(size);
  if (!n) return nullptr;
  // The sizes of built nodes copied as constants: a few moves, no call.
  switch (size) {
    case sizeof(hm_node):
      std::memcpy(static_cast<void*>(n), image, sizeof(hm_node));
      break;
    case sizeof(hm_node) + sizeof(hm_prop):
      std::memcpy(static_cast<void*>(n), image, sizeof(hm_node) + sizeof(hm_prop));
      break;
    case sizeof(hm_node) + sizeof(hm_group):
      std::memcpy(static_cast<void*>(n), image, sizeof(hm_node) + sizeof(hm_group));
      break;
    default:
      std::memcpy(static_cast<void*>(n), image, size);
  }
  // The flags from the image, not read back from the block just written.
  const u32 flags = static_cast<const hm_node*>(image)->node_flags;
  n->node_flags = (flags & ~u32{NODE_SLAB_BLOCK}) | (slab ? u32{NODE_SLAB_BLOCK} : 0u);
  return n;
}

bool cutting_runs() { return g_scopes != 0; }

size_t slab_room() { return g_current ? kSlabBytes - g_current->used : 0; }

void* cut_run(size_t bytes, u32 blocks) {
  if (g_scopes == 0 || bytes == 0 || bytes > kLargestRun || (bytes & 7) != 0) return nullptr;
  return cut_from_slab(static_cast<u32>(bytes), blocks);
}

void free_node_block(hm_node* node) {
  if (!node) return;
  if ((node->node_flags & NODE_SLAB_BLOCK) == 0) {
    vexo_dfree(node);
    return;
  }
  Slab* slab = slab_of(node);
  if (--slab->live != 0) return;
  if (slab == g_current) g_current = nullptr;
  vexo_dfree(slab);
}

}  // namespace vexo::engine
