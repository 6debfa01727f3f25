#include "engine/child_index.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "engine/allocator.h"
#include "engine/lookup.h"
#include "engine/node_store.h"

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

// A registered layout: open addressing by a key of the name (its length and
// three of its characters, ignoring case: cheaper than a hash of every
// character, and names that share a key are told apart by comparing them), at
// most half full.
struct Layout {
  struct Slot {
    u32 key;
    u32 offset;
    const char* name;  // none: free
    u32 kind;
  };
  u32 mask;
  u32 last = 0;                  // offset of the last fixed child, 0: none
  const char* last_name = nullptr;  // and its name
  std::unique_ptr<Slot[]> slots;
};

u32 layout_key(const char* name, size_t len) {
  if (len == 0) return 0;
  const u32 key = static_cast<u32>(len) | u32{static_cast<u8>(ascii_lower(name[0]))} << 8 |
                  u32{static_cast<u8>(ascii_lower(name[len / 2]))} << 16 |
                  u32{static_cast<u8>(ascii_lower(name[len - 1]))} << 24;
  return key;
}

u32 first_slot(u32 key, u32 mask) { return (key * 0x9E3779B1u >> 16) & mask; }

// Every layout registered, for as long as the library lives (built groups
// name them by number, 1 the first). Plain heap, not the counting allocator:
// a layout outlives every tree.
std::vector<Layout>& layouts() {
  static std::vector<Layout> all;
  return all;
}

bool same_ignoring_case(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

}  // namespace

u32 register_layout(const LayoutChild* children, u32 count) {
  u32 capacity = 4;
  while (capacity < 2 * count) capacity *= 2;
  Layout layout;
  layout.mask = capacity - 1;
  layout.slots.reset(new (std::nothrow) Layout::Slot[capacity]());
  if (!layout.slots) return 0;
  for (u32 k = 0; k < count; ++k) {
    const LayoutChild& c = children[k];
    if (c.offset > layout.last) {
      layout.last = c.offset;
      layout.last_name = c.name;
    }
    const size_t len = std::strlen(c.name);
    const u32 key = layout_key(c.name, len);
    u32 i = first_slot(key, layout.mask);
    bool again = false;  // a name given before: the first one is found
    for (; layout.slots[i].name && !again; i = (i + 1) & layout.mask)
      again = layout.slots[i].key == key && same_ignoring_case(layout.slots[i].name, c.name, len);
    if (!again) layout.slots[i] = {key, c.offset, c.name, c.kind};
  }
  layouts().push_back(std::move(layout));
  return static_cast<u32>(layouts().size());
}

namespace {

// The child at offset from group, when it is the fixed child named name.
hm_node* fixed_child(const hm_node* group, u32 offset, const char* name) {
  const hm_hierarchy* h = hm_find_hierarchy_by_node(const_cast<hm_node*>(group));
  const uint64_t tag = uint64_t{group->tag} + offset;
  hm_node* child = h && tag < h->capacity ? h->nodes[tag] : nullptr;
  return child && child->parent == group && child->name == name ? child : nullptr;
}

}  // namespace

hm_node* find_in_layout(const hm_node* group, const char* name, size_t len, u32 kind, bool* fixed) {
  const Layout& layout = layouts()[group->u.group->layout - 1];
  const u32 key = layout_key(name, len);
  *fixed = false;
  for (u32 i = first_slot(key, layout.mask);; i = (i + 1) & layout.mask) {
    const Layout::Slot& s = layout.slots[i];
    if (!s.name) return nullptr;
    // The key holds the length: s.name has len characters.
    if (s.key != key || (std::memcmp(s.name, name, len) != 0 && !same_ignoring_case(s.name, name, len))) continue;
    *fixed = true;
    if (kind != 0 && s.kind != kind) return nullptr;
    hm_node* child = fixed_child(group, s.offset, s.name);
    return child && child->kind == s.kind ? child : nullptr;
  }
}

hm_node* first_after_fixed(const hm_node* group) {
  const hm_group* g = group->u.group;
  if (g->layout == 0) return g->first_child;
  const Layout& layout = layouts()[g->layout - 1];
  if (layout.last == 0) return g->first_child;
  const hm_node* last = fixed_child(group, layout.last, layout.last_name);
  return last ? last->next : g->first_child;
}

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
  const hm_group* c = child->kind == NODE_GROUP ? child->u.group : nullptr;
  if (!c || !c->dyninfo) parent->u.group->layout = 0;  // a fixed child may have gone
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
