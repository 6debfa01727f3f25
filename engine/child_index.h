// An index of a wide group's children by display name, so that lookups by
// name stay O(1) however many children a group holds. Made on a lookup that
// walks past kIndexFrom children, kept up to date as children are appended or
// removed, dropped when a child goes in anywhere but at the end, and released
// with its group. Its table comes from the counting allocator.
#pragma once

#include <cstddef>

#include "engine/records.h"

namespace vexo::engine {

inline constexpr u32 kIndexFrom = 16;

// Hash of a display name ignoring case (the characters as the lookup gives them).
uint64_t name_hash(const char* name, size_t len);

class ChildIndex;

// The group's index, none when it has none.
ChildIndex* index_of(const hm_node* group);
// Makes the group's index; none when memory is short (lookups walk then).
ChildIndex* make_index(hm_node* group);
// Calls f(child) for the children whose display name hashes to hash, in
// child order, until f returns true; returns that child or none.
template <class F>
hm_node* find_in_index(const ChildIndex* index, uint64_t hash, F&& f);

// The tree's changes, from the node store.
void note_appended(hm_node* parent, hm_node* child);
void note_inserted_within(hm_node* parent);
void note_removed(hm_node* parent, hm_node* child);
void drop_index(hm_node* group);

// ---- the table: open addressing, linear probing, entries never reused so
// that equal hashes follow each other in child order ----

struct IndexSlot {
  uint64_t hash;
  hm_node* child;  // none: free; kRemoved: a child was removed here
};

class ChildIndex {
 public:
  u32 capacity;  // a power of two
  u32 used;      // slots ever taken (children and removed ones)
  IndexSlot* slots;
};

inline hm_node* const kRemoved = reinterpret_cast<hm_node*>(1);

template <class F>
hm_node* find_in_index(const ChildIndex* index, uint64_t hash, F&& f) {
  const u32 mask = index->capacity - 1;
  for (u32 i = static_cast<u32>(hash) & mask;; i = (i + 1) & mask) {
    const IndexSlot& s = index->slots[i];
    if (!s.child) return nullptr;
    if (s.child != kRemoved && s.hash == hash && f(s.child)) return s.child;
  }
}

}  // namespace vexo::engine
