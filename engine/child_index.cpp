#include "engine/child_index.h"

#include <cstring>

#include "engine/allocator.h"
#include "engine/lookup.h"

namespace vexo::engine {
namespace {

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

uint64_t hash_of(const hm_node* child) {
  char shown[VEXO_NAME_LEN];
  vexo::display_name(child, shown);
  return name_hash(shown, std::strlen(shown));
}

void release(ChildIndex* index) {
  vexo_dfree(index->slots);
  vexo_dfree(index);
}

// Puts child into a free slot; false when the table must grow first.
bool place(ChildIndex* index, hm_node* child) {
  if (2 * (index->used + 1) > index->capacity) return false;
  const uint64_t hash = hash_of(child);
  const u32 mask = index->capacity - 1;
  u32 i = static_cast<u32>(hash) & mask;
  while (index->slots[i].child) i = (i + 1) & mask;
  index->slots[i] = {hash, child};
  ++index->used;
  return true;
}

// A table for the group's children, twice as many slots as would fill it half.
ChildIndex* build(hm_node* group) {
  u32 count = 0;
  for (hm_node* c = group->u.group->first_child; c != group; c = c->next) ++count;
  u32 capacity = 16;
  while (capacity < 4 * count) capacity *= 2;
  auto* index = reinterpret_cast<ChildIndex*>(vexo_dmalloc(sizeof(ChildIndex)));
  auto* slots = index ? reinterpret_cast<IndexSlot*>(vexo_dmalloc(capacity * static_cast<u32>(sizeof(IndexSlot))))
                      : nullptr;
  if (!slots) {
    vexo_dfree(slots);  // the counter counts refused calls as well
    vexo_dfree(index);
    return nullptr;
  }
  std::memset(slots, 0, capacity * sizeof(IndexSlot));
  index->capacity = capacity;
  index->used = 0;
  index->slots = slots;
  for (hm_node* c = group->u.group->first_child; c != group; c = c->next) place(index, c);
  return index;
}

}  // namespace

uint64_t name_hash(const char* name, size_t len) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < len; ++i) h = (h ^ static_cast<u8>(ascii_lower(name[i]))) * 1099511628211ull;
  return h;
}

ChildIndex* index_of(const hm_node* group) {
  if ((group->node_flags & NODE_INDEXED) == 0) return nullptr;
  return static_cast<ChildIndex*>(group->u.group->child_index);
}

ChildIndex* make_index(hm_node* group) {
  if (ChildIndex* existing = index_of(group)) return existing;
  ChildIndex* index = build(group);
  if (!index) return nullptr;
  group->u.group->child_index = index;
  group->node_flags |= NODE_INDEXED;
  return index;
}

void note_appended(hm_node* parent, hm_node* child) {
  ChildIndex* index = index_of(parent);
  if (!index || place(index, child)) return;
  drop_index(parent);  // full: made again, larger, on the next lookup that needs it
}

void note_inserted_within(hm_node* parent) { drop_index(parent); }

void note_removed(hm_node* parent, hm_node* child) {
  ChildIndex* index = index_of(parent);
  if (!index) return;
  const uint64_t hash = hash_of(child);
  const u32 mask = index->capacity - 1;
  for (u32 i = static_cast<u32>(hash) & mask; index->slots[i].child; i = (i + 1) & mask) {
    if (index->slots[i].child == child) {
      index->slots[i].child = kRemoved;
      return;
    }
  }
}

void drop_index(hm_node* group) {
  if ((group->node_flags & NODE_INDEXED) == 0) return;
  group->node_flags &= ~u32{NODE_INDEXED};
  ChildIndex* index = static_cast<ChildIndex*>(group->u.group->child_index);
  group->u.group->child_index = nullptr;
  if (index) release(index);
}

}  // namespace vexo::engine
