// The hierarchy record: the node table indexed by tag, the tag map, its growth,
// and the registry of hierarchies that get_node searches.
#include "engine/tag_table.h"

#include <cstdio>
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/bit_scan.h"
#include "engine/hm.h"

extern "C" {
hm_hierarchy hierarchy_name_;
hm_hierarchy* hierarchy_table[5];
u32 hierarchy_count = 0;
char vexo_current_hierarchy[20];
u32 persistency_priority = 1;
}

namespace {

constexpr u32 kGrowth = 1024;
constexpr u32 kFullCapacity = 226759223;
constexpr u32 kMaxHierarchies = sizeof hierarchy_table / sizeof hierarchy_table[0];

// Lowest tag that may be free, per registered hierarchy: every tag below it is
// in use, so the search for a free tag starts there.
u32 g_lowest_free[kMaxHierarchies];
// Tags the node table and tag map of each registered hierarchy have room for.
// The room grows geometrically while the capacity grows by 1024 at a time, so
// most growths only move the capacity: the blocks are zeroed beyond it.
u32 g_room[kMaxHierarchies];
// Room of the next hierarchy set up: that of the last one released, so a
// start-up after a stop (or a rebuild) makes its tables once at the size the
// tree had instead of doubling its way up from the smallest.
u32 g_next_room = kGrowth;

u32 tag_map_bytes(u32 capacity) { return capacity / 8 + 1; }

i32 slot_of(const hm_hierarchy* h) {
  for (u32 i = 0; i < hierarchy_count; ++i)
    if (hierarchy_table[i] == h) return static_cast<i32>(i);
  return -1;
}

u32 lowest_free(const hm_hierarchy* h) {
  i32 s = slot_of(h);
  return s < 0 ? 0 : g_lowest_free[s];
}

void set_lowest_free(const hm_hierarchy* h, u32 tag) {
  i32 s = slot_of(h);
  if (s >= 0) g_lowest_free[s] = tag;
}

// A zeroed node table and tag map for capacity tags; false (nothing kept)
// when either cannot be had.
bool new_tables(u32 capacity, hm_node*** nodes, u8** used) {
  *nodes = reinterpret_cast<hm_node**>(vexo_dmalloc(capacity * static_cast<u32>(sizeof(hm_node*))));
  *used = vexo_dmalloc(tag_map_bytes(capacity));
  if (!*nodes || !*used) {
    vexo_dfree(*nodes);  // the counter counts calls: a refused block is matched too
    vexo_dfree(*used);
    return false;
  }
  memset(*nodes, 0, capacity * sizeof(hm_node*));
  memset(*used, 0, tag_map_bytes(capacity));
  return true;
}

}  // namespace

namespace vexo::engine {

i32 take_tag(hm_hierarchy* h) {
  // While a tree is built every tag below the next one is taken: that one is free.
  const u32 next = lowest_free(h);
  if (next < h->capacity && (h->used_tags[next / 8] & (1u << (next % 8))) == 0) return static_cast<i32>(next);
  i32 tag = vexo::first_bit_from(h->used_tags, static_cast<i32>(h->capacity), static_cast<i32>(lowest_free(h)), false);
  if (tag >= 0) return tag;
  if (h->capacity > kFullCapacity) {
    puts("Hierarchy FULL!");
    return -1;
  }
  const u32 old = h->capacity;
  if (reinit_hm(h) != 0) return -1;
  return static_cast<i32>(old);
}

u32* lowest_free_of(hm_hierarchy* h) {
  const i32 slot = slot_of(h);
  return slot < 0 ? nullptr : &g_lowest_free[slot];
}

i32 claim_tag(hm_hierarchy* h, hm_node* node) {
  const i32 slot = slot_of(h);
  u32 tag = slot >= 0 ? g_lowest_free[slot] : 0;
  if (tag >= h->capacity || (h->used_tags[tag / 8] & (1u << (tag % 8))) != 0) {
    const i32 taken = take_tag(h);
    if (taken < 0) return -1;
    tag = static_cast<u32>(taken);
  }
  h->used_tags[tag / 8] = static_cast<u8>(h->used_tags[tag / 8] | (1u << (tag % 8)));
  h->nodes[tag] = node;
  if (slot >= 0 && tag == g_lowest_free[slot]) g_lowest_free[slot] = tag + 1;
  return static_cast<i32>(tag);
}

void mark_tag(hm_hierarchy* h, u32 tag, hm_node* node) {
  set_bit(h->used_tags, static_cast<i32>(h->capacity), static_cast<i32>(tag));
  h->nodes[tag] = node;
  if (tag == lowest_free(h)) set_lowest_free(h, tag + 1);
}

i32 take_run(hm_hierarchy* h, u32 first, u32 count) {
  if (count == 0 || first > h->capacity || first > h->max_tag || count - 1 > h->max_tag - first ||
      count - 1 > kFullCapacity + kGrowth - first)
    return 0;
  const u32 end = first + count;
  auto taken = [h](u32 t) { return (h->used_tags[t / 8] & (1u << (t % 8))) != 0; };
  const u32 within = std::min(end, h->capacity);
  u32 t = first;
  for (; t < within && t % 8 != 0; ++t)
    if (taken(t)) return 0;
  for (; t + 8 <= within; t += 8)
    if (h->used_tags[t / 8] != 0) return 0;
  for (; t < within; ++t)
    if (taken(t)) return 0;
  while (h->capacity < end) {
    if (h->capacity > kFullCapacity) return 0;
    if (reinit_hm(h) != 0) return -1;
  }
  for (t = first; t < end && t % 8 != 0; ++t) h->used_tags[t / 8] = static_cast<u8>(h->used_tags[t / 8] | (1u << (t % 8)));
  for (; t + 8 <= end; t += 8) h->used_tags[t / 8] = 0xFF;
  for (; t < end; ++t) h->used_tags[t / 8] = static_cast<u8>(h->used_tags[t / 8] | (1u << (t % 8)));
  return 1;
}

void release_tag(hm_hierarchy* h, u32 tag) {
  if (tag >= h->capacity) return;
  clear_bit(h->used_tags, static_cast<i32>(h->capacity), static_cast<i32>(tag));
  h->nodes[tag] = nullptr;
  if (tag < lowest_free(h)) set_lowest_free(h, tag);
}

}  // namespace vexo::engine

extern "C" {

// Refuses (1) a record already registered, a full registry and a table that
// cannot be had, so a failed build never leaves a half-registered hierarchy.
u32 hm_setup_hierarchy(hm_hierarchy* h) {
  if (!h || slot_of(h) >= 0 || hierarchy_count >= kMaxHierarchies) return 1;
  hm_node** nodes;
  u8* used;
  const u32 room = std::max(g_next_room, kGrowth);
  if (!new_tables(room, &nodes, &used)) return 1;
  h->capacity = kGrowth;
  h->nodes = nodes;
  h->used_tags = used;
  persistency_priority = 1;
  g_lowest_free[hierarchy_count] = 0;
  g_room[hierarchy_count] = room;
  hierarchy_table[hierarchy_count++] = h;
  return 0;
}

void hm_release_hierarchy(hm_hierarchy* h) {
  i32 s = h ? slot_of(h) : -1;
  if (s < 0) return;
  g_next_room = g_room[s];
  vexo_dfree(h->nodes);
  vexo_dfree(h->used_tags);
  h->nodes = nullptr;
  h->used_tags = nullptr;
  h->capacity = 0;
  for (u32 i = static_cast<u32>(s); i + 1 < hierarchy_count; ++i) {
    hierarchy_table[i] = hierarchy_table[i + 1];
    g_lowest_free[i] = g_lowest_free[i + 1];
    g_room[i] = g_room[i + 1];
  }
  hierarchy_table[--hierarchy_count] = nullptr;
}

// Grows the table by 1024 tags, within the blocks while they have room, else
// into blocks of twice the room; 1 (nothing changed) when memory runs out.
u32 reinit_hm(hm_hierarchy* h) {
  if (!h) return 1;
  const u32 capacity = h->capacity + kGrowth;
  const i32 slot = slot_of(h);
  const u32 room = slot >= 0 ? g_room[slot] : h->capacity;
  if (capacity <= room && h->nodes && h->used_tags) {
    h->capacity = capacity;
    return 0;
  }
  // Twice the room (whole growths of 1024), never less than the capacity.
  const uint64_t doubled = std::max<uint64_t>(capacity, 2ull * room);
  const u32 new_room = static_cast<u32>(std::min<uint64_t>(doubled, kFullCapacity + kGrowth));
  hm_node** nodes;
  u8* used;
  if (!new_tables(new_room, &nodes, &used)) return 1;
  if (h->nodes) memcpy(nodes, h->nodes, h->capacity * sizeof(hm_node*));
  if (h->used_tags) memcpy(used, h->used_tags, tag_map_bytes(h->capacity));
  vexo_dfree(h->nodes);
  vexo_dfree(h->used_tags);
  h->nodes = nodes;
  h->used_tags = used;
  h->capacity = capacity;
  if (slot >= 0) g_room[slot] = new_room;
  return 0;
}

hm_hierarchy* hm_find_hierarchy(const char* name) {
  if (!name) return nullptr;
  for (u32 i = 0; i < hierarchy_count; ++i) {
    hm_hierarchy* h = hierarchy_table[i];
    if (h->name && strcmp(h->name, name) == 0) return h;
  }
  return nullptr;
}

hm_hierarchy* hm_find_hierarchy_by_node(hm_node* n) {
  if (!n) return nullptr;
  for (u32 i = 0; i < hierarchy_count; ++i) {
    hm_hierarchy* h = hierarchy_table[i];
    if (n->tag < h->capacity && h->nodes[n->tag] == n) return h;
  }
  return nullptr;
}

hm_node* hm_get_root(const char* name) {
  hm_hierarchy* h = hm_find_hierarchy(name);
  return h ? h->root : nullptr;
}

// A bounds test and one load once the hierarchy is found (the registry holds
// one record; its name is the empty string).
hm_node* get_node(i32 tag) {
  hm_hierarchy* h = nullptr;
  for (u32 i = 0; i < hierarchy_count; ++i) {
    const char* name = hierarchy_table[i]->name;
    if (name && strncmp(name, vexo_current_hierarchy, sizeof vexo_current_hierarchy) == 0) {
      h = hierarchy_table[i];
      break;
    }
  }
  if (!h || tag < 0 || static_cast<u32>(tag) >= h->capacity) return nullptr;
  return h->nodes[tag];
}

}  // extern "C"
