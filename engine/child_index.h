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

// ---- layouts: where a build puts a group's fixed children ----
//
// A group built from a table row holds the row's children in row order, and
// the tags of one build follow each other: each child's tag lies a fixed
// distance from the group's. The builder registers one layout per row (it
// lives as long as the library) and names it in the group's hm_group::layout;
// a lookup by name then goes from the name to the child's tag, and a lookup of
// a name no fixed child has, or of an instance, starts behind the fixed
// children. A group keeps its layout only while every fixed child stands
// where the build put it: the builder drops it when the tags did not follow
// each other, the node store when a child other than an instance is removed.
// Children added later stand behind the fixed ones (instances go next to
// instances), so a fixed child found is the first of its name.

struct LayoutChild {
  const char* name;  // the display name (at most 34 characters)
  u32 offset;        // the child's tag less the group's
  u32 kind;          // NODE_PROPERTY, NODE_GROUP or NODE_ACTION
};

// Registers the layout of children (every fixed child of a row, in row
// order); its number for hm_group::layout, 0 when memory is short.
u32 register_layout(const LayoutChild* children, u32 count);
// For a group with a layout: the fixed child that name (len characters, at
// most 34) names, when it stands there and has the kind (0: any); else none,
// and *fixed says whether a fixed child has that name (ignoring case).
hm_node* find_in_layout(const hm_node* group, const char* name, size_t len, u32 kind, bool* fixed);
// The first child behind the group's fixed children when its layout says
// where they end, else its first child (the group itself when it has none).
hm_node* first_after_fixed(const hm_node* group);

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
