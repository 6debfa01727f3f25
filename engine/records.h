// The engine's records: nodes, groups, properties, actions, links, instance
// records and the hierarchy record. The backend reads them directly; prefer
// the accessor functions (set_prop_val, internal_get_property, ...), since the
// layout may change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "engine/vexo.h"

using u8 = uint8_t;
using u16 = uint16_t;
using u32 = uint32_t;
using i32 = int32_t;

struct node_handle;  // the backend's record hung on a group (backend/adapter)

extern "C" {

typedef u32 (*hm_prop_handler)(hm_node* property, char* buffer, u32 op);
typedef u32 (*hm_action_handler)(hm_node* group, hm_node* action, char params[6][256]);
typedef u32 (*hm_refresh_handler)(hm_node* group);

enum { PROP_OP_GET = 0, PROP_OP_SET = 1 };

struct hm_group;
struct hm_prop;
struct hm_action;
struct hm_link;

struct hm_dyninfo {
  u8* bitfield;  // this parent's slice of the kind's slot map
  hm_node* next_instance;
  hm_node* prev_instance;
  u16 slots;
  u16 base;
  i32 instance;  // -1 only in a ring head
};

struct hm_group {
  hm_node* first_child;  // the group itself when empty
  hm_node* last_child;
  hm_refresh_handler refresh;
  hm_dyninfo* dyninfo;  // instance groups only
  hm_node* persist_parent;
  hm_node* persist_action;
  // The six parameters of the creating action, owned by the group; none (all
  // empty) for groups made without them (engine/persist_params.h).
  char (*persist_params)[256];
  u32 persistency_priority;  // 0: not persistent
  u32 layout;                // where the builder put the fixed children (engine/child_index.h); 0: nowhere known
  node_handle* handle;       // owned by the backend
  void* child_index;         // the engine's index of a wide group's children (engine/child_index.h)
};

// The value is out of line or short: val points at short_val while it fits,
// else at a block of the counting allocator; write it only through
// engine/prop_value.h (store_value), never through val.
struct hm_prop {
  hm_prop_handler handler;
  char* val;                 // never none in the tree; at most 255 characters
  const char* valid_values;  // a static text (the schema's), never none in the tree
  u32 flags;
  i32 min;
  i32 max;
  u8 type;
  char short_val[35];
};

struct hm_action {
  hm_action_handler handler;
  u8 global;
  i32 param_count;
  hm_action_param params[6];
};

struct hm_link {
  hm_node* target;
  hm_node* persist_parent;
  hm_node* persist_action;
  char persist_params[6][256];
  u32 persistency_priority;
};

enum : u32 {
  NODE_STATIC_TEXTS = 1,    // name and description are static texts, not the node's own
  NODE_INLINE_RECORDS = 2,  // the payload (and an instance's hm_dyninfo) share the node's block
  NODE_INDEXED = 4,         // a group whose children have an index (engine/child_index.h)
  NODE_SLAB_BLOCK = 8,      // the node's block was cut from a start-up's slab (engine/node_slab.h)
};

struct hm_node {
  u32 tag;
  u32 kind;
  char* name;
  char* description;
  hm_node* parent;
  hm_node* next;
  hm_node* prev;
  u32 link_count;
  u32 node_flags;  // NODE_STATIC_TEXTS, NODE_INLINE_RECORDS, NODE_INDEXED, NODE_SLAB_BLOCK
  union {
    hm_group* group;
    hm_prop* prop;
    hm_action* action;
    hm_link* link;
    void* ptr;
  } u;
};

struct hm_hierarchy {
  char* name;
  hm_node* root;
  u32 capacity;
  hm_node** nodes;
  u8* used_tags;
  u32 max_tag;
};

static_assert(std::is_standard_layout_v<hm_node> && std::is_standard_layout_v<hm_group> &&
              std::is_standard_layout_v<hm_prop> && std::is_standard_layout_v<hm_action> &&
              std::is_standard_layout_v<hm_link> && std::is_standard_layout_v<hm_dyninfo>);
static_assert(sizeof(hm_node) == 64 && sizeof(hm_prop) == 72 && sizeof(hm_group) == 80, "one allocation size class each");

}  // extern "C"
