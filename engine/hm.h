// Engine records and the engine's internal calls: node store, tags, instances,
// lookups, cached values. The backend reads these records directly.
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
  char persist_params[6][256];
  u32 persistency_priority;  // 0: not persistent
  node_handle* handle;       // owned by the backend
};

struct hm_prop {
  char val[256];
  hm_prop_handler handler;
  u32 flags;
  u8 type;
  char valid_values[256];
  i32 min;
  i32 max;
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

struct hm_node {
  u32 tag;
  u32 kind;
  char* name;
  char* description;
  hm_node* parent;
  hm_node* next;
  hm_node* prev;
  u32 link_count;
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

// ---- last status, debug log, allocator ----
void vexo_set_last_status(u32 code, const char* message);
void vexo_set_last_status_fmt(u32 code, const char* format, ...) __attribute__((format(printf, 2, 3)));
void vexo_get_last_status(u32* code, char* buffer);
void pdebug(u32 subsystem, i32 level, const char* format, ...) __attribute__((format(printf, 3, 4)));
u8* vexo_dmalloc(u32 size);
void vexo_dfree(void* p);
extern i32 vexo_debug_level;
extern u32 vexo_debug_subsystem;
extern FILE* vexo_log_fp;
// Opens the debug log (append, owner-writable, never through a symbolic link)
// unless it is open; closes it.
void vexo_log_open(void);
void vexo_log_close(void);
// Heap copy of a text through the counting allocator; none when s is none or
// memory is exhausted.
char* vexo_dstrdup(const char* s);

// ---- bit arrays ----
i32 get_first_zero(u8* bits, i32 n);
i32 get_first_one(u8* bits, i32 n);
i32 set_bit(u8* bits, i32 n, i32 i);
i32 clear_bit(u8* bits, i32 n, i32 i);
i32 is_set(u8* bits, i32 n, i32 i);
u8* alloc_bitfield(u32 n);
void free_bitfield(u8* bits);

// ---- hierarchy record and node store ----
extern hm_hierarchy hierarchy_name_;
extern hm_hierarchy* hierarchy_table[5];
extern u32 hierarchy_count;
extern char vexo_current_hierarchy[20];
extern u32 persistency_priority;
extern hm_node ROOT;

u32 hm_setup_hierarchy(hm_hierarchy* h);
u32 reinit_hm(hm_hierarchy* h);
hm_hierarchy* hm_find_hierarchy(const char* name);
hm_hierarchy* hm_find_hierarchy_by_node(hm_node* n);
hm_node* hm_get_root(const char* name);
hm_node* get_node(i32 tag);
u32 add_node(hm_node* node, hm_hierarchy* h);
u32 delete_node(hm_node* node);
void _delete_node(hm_node* node);
hm_node* create_link(hm_node* parent, const char* name, hm_node* target, hm_node* persist_parent,
                     hm_node* persist_action, char params[6][256]);
u32 node_exists(hm_node* node);
hm_node* get_dynamic_ancester(hm_node* node);
// Frees the node table and tag map of h and takes it out of hierarchy_table.
void hm_release_hierarchy(hm_hierarchy* h);

// ---- instances, lookup by name, cached values ----
hm_node* internal_get_node(hm_node* group, const char* name, u32 kind);
hm_node* get_first_instance(hm_node* parent, const char* base_name);
u32 internal_get_property(hm_node* group, const char* name, char* buffer);
u32 internal_set_property(hm_node* group, const char* name, char* buffer);
u32 set_prop_val(hm_node* group, const char* name, const char* format, ...) __attribute__((format(printf, 3, 4)));
i32 SET_CACHE_PROP_VAL(hm_node* property, const char* format, ...) __attribute__((format(printf, 2, 3)));
u32 handle_internal_property(hm_node* property, char* buffer, u32 op);
u32 purge_nodes_within(hm_node* parent, const char* base_name);
hm_action_param* vexo_internal_get_param(hm_node* action, const char* name);

// ---- engine start and stop ----
extern i32 vexo_client_count;
u32 init_hm(void);
u32 init_hm_data(void);
void exit_hm(void);
void exit_hm_data(void);

// ---- actions: new tags of the running action ----
extern u32* vexo_internal_new_tags;
extern u32 new_tag_index;

// ---- validation ----
u32 vexo_validate(char* value, const char* valid_values, u8 type, i32 min, i32 max);
u32 vexo_validate_val_string(const char* value, i32 min, i32 max);
u32 vexo_validate_val_integer(const char* value, i32 min, i32 max);
u32 vexo_validate_ip(char* value);
u32 vexo_validate_ipv6(char* value);
u32 vexo_validate_subnetmask(const char* value);
u32 vexo_validate_list(const char* value, const char* valid_values);

// ---- dump and restore helpers ----
u32 get_full_path(hm_node* node, char* out);
hm_node* internal_get_node_path(const char* path, u32 kind);
u32 vexo_split(char* s, char delimiter);
// 1 line read, 2 line longer than size (stream put back), 0 end, 3 stream not seekable.
u32 vexo_get_line(FILE* in, char* buffer, u32 size);
void enumerate_nodes(hm_node** table, hm_node* node);

// ---- lists and conversions ----
// Exported (exports.txt), hence the default visibility.
VEXO_API char* vexo_internal_list_search(const char* list, const char* item, i32 mode);
VEXO_API u32 vexo_internal_list_add(char list[256], const char* item, i32 mode);
VEXO_API u32 vexo_internal_list_del(char list[256], const char* item, i32 mode);
u32 ULShr(u32 value, i32 n);
u32 ULShl(u32 value, i32 n);
void copy_U32IP(u32 destination[16], const u8 source[16]);
void copy_U8IP(u8 destination[16], const u8 source[16]);
u32 backend_split(char* text, const char* delimiters);
u32 is_hex(const u8* text, i32 n);
u32 convert(char* text, i32 radix);
u32 vexo_bin(i32 a, i32 b, i32 c, i32 d, u32 bits[32]);
void swap32_buffer(u32* buffer, u32 length);
void scan_from_os(void);
void vexo_get_sli_intf(void);

}  // extern "C"

namespace vexo {
// Display name of a node ("%s%d" for an instance group), cut at 34 characters.
void display_name(const hm_node* node, char out[35]);
// Final target of a chain of links (the node itself when it is no link).
hm_node* final_target(hm_node* node);
// Increases whenever the tree is torn down; a caller holding nodes across a
// call that may rebuild compares it before and after.
extern u32 tree_generation;
// Whether a tree stands: ROOT is in the registered node table with its
// payload. False before the first build, after the last tear-down and after
// a failed build or rebuild (clients may still be counted then).
bool tree_built();
// ROOT and its three built-in properties: static records that deletion keeps.
bool is_static_node(const hm_node* node);

// Test seams (internal, never exported).
// The allocation that follows `after` more successful ones fails, once; -1 off.
void fail_allocation_after(i32 after);
// How long a lock-file acquire waits for a held lock before its second try.
extern u32 lock_wait_ms;
}  // namespace vexo
