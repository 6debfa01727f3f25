// Engine start and stop: the client count, ROOT with its three built-in
// properties, the build of the tree through the backend start-up and its
// tear-down.
#include <cstring>
#include <initializer_list>

#include "engine/backend_entry.h"
#include "engine/hm.h"
#include "engine/node_slab.h"

extern "C" {
hm_node ROOT;
i32 vexo_client_count = 0;
}

namespace vexo {
u32 tree_generation = 0;
}

namespace {

vexo::BackendEntry g_entry;

// ROOT/VEXODebugLevel through the backend's handler once one is installed.
u32 debug_level_property(hm_node* property, char* buffer, u32 op) {
  if (g_entry.debug_level) return g_entry.debug_level(property, buffer, op);
  return handle_internal_property(property, buffer, op);
}

constexpr u32 kNoTag = 0xFFFFFFFFu;
constexpr u32 kMaxTag = 226759224;

char g_root_name[] = "ROOT";
char g_root_help[] = " ";
char g_no_name[] = "";

struct builtin_property {
  char name[24];
  char help[400];
  const char* initial;
  hm_prop_handler handler;
  u32 flags;
  u8 type;
  i32 min;
  i32 max;
  const char* valid_values;
};

builtin_property g_builtins[] = {
    {"VEXOServiceVersion", "This property specifies the version number of the VexoService.", "0",
     handle_internal_property, PROP_READONLY, VALUE_STRING, 5, 32, ""},
    {"VEXOHierarchyVersion", "This property specifies the version number of the VEXO hierarchy.", "0",
     handle_internal_property, PROP_READONLY, VALUE_STRING, 3, 32, ""},
    {"VEXODebugLevel",
     "This property specifies the VEXODebugLevel. Possible values are 0 - Disabled, 1 - FATAL, 2 - CRITICAL, 3 - "
     "ERROR, 4 - WARNING, 5 - INFORMATION, 6 - DEBUG. By default VEXODebugLevel is 3 - Error. If VEXO or system is "
     "restarted VEXODebugLevel will be the default value.",
     "3", debug_level_property, PROP_WRITABLE, VALUE_LIST, 5, 11, "0,1,2,3,4,5,6"},
};
constexpr int kBuiltins = sizeof g_builtins / sizeof g_builtins[0];

hm_node ROOT_VEXOServiceVersion;
hm_node ROOT_VEXOHierarchyVersion;
hm_node ROOT_VEXODebugLevel;
hm_node* const g_builtin_nodes[kBuiltins] = {&ROOT_VEXOServiceVersion, &ROOT_VEXOHierarchyVersion,
                                             &ROOT_VEXODebugLevel};

// Deletes every node, frees the node tables and unregisters the hierarchies;
// payloads of the static records that never reached the tree go too.
void release_tree() {
  while (hierarchy_count > 0) {
    hm_hierarchy* h = hierarchy_table[0];
    if (h->root) _delete_node(h->root);
    hm_release_hierarchy(h);
  }
  for (hm_node* n : {&ROOT, g_builtin_nodes[0], g_builtin_nodes[1], g_builtin_nodes[2]}) {
    if (n->u.ptr) vexo_dfree(n->u.ptr);  // a payload that never reached the tree
    n->u.ptr = nullptr;
  }
  ++vexo::tree_generation;
}

bool add_builtin(int i) {
  const builtin_property& b = g_builtins[i];
  auto* prop = reinterpret_cast<hm_prop*>(vexo_dmalloc(sizeof(hm_prop)));
  if (!prop) {
    vexo_dfree(prop);  // the counter counts calls: a refused allocation is matched too
    return false;
  }
  memset(prop, 0, sizeof *prop);
  vexo::init_value(prop);
  vexo::store_value(prop, b.initial);  // short: never allocates
  prop->handler = b.handler;
  prop->flags = b.flags;
  prop->type = b.type;
  prop->min = b.min;
  prop->max = b.max;
  prop->valid_values = b.valid_values;
  hm_node* node = g_builtin_nodes[i];
  memset(node, 0, sizeof *node);
  node->kind = NODE_PROPERTY;
  node->name = g_builtins[i].name;
  node->description = g_builtins[i].help;
  node->parent = &ROOT;
  node->u.prop = prop;
  if (add_node(node, &hierarchy_name_) == kNoTag) {  // never in a fresh table; the build goes on without it
    vexo_dfree(prop);
    node->u.ptr = nullptr;
  }
  return true;
}

}  // namespace

namespace vexo {
void set_backend_entry(const BackendEntry& entry) { g_entry = entry; }
const BackendEntry& backend_entry() { return g_entry; }

bool tree_built() { return ROOT.u.group != nullptr && hm_find_hierarchy_by_node(&ROOT) != nullptr; }

bool is_static_node(const hm_node* node) {
  if (node == &ROOT) return true;
  for (const hm_node* n : g_builtin_nodes)
    if (node == n) return true;
  return false;
}
}  // namespace vexo

extern "C" {

u32 init_hm_data(void) {
  hierarchy_name_.name = g_no_name;
  hierarchy_name_.root = &ROOT;
  hierarchy_name_.max_tag = kMaxTag;
  if (hm_setup_hierarchy(&hierarchy_name_) != 0) return 1;  // nothing was registered
  memset(&ROOT, 0, sizeof ROOT);
  ROOT.kind = NODE_GROUP;
  ROOT.name = g_root_name;
  ROOT.description = g_root_help;
  ROOT.parent = ROOT.next = ROOT.prev = &ROOT;
  auto* group = reinterpret_cast<hm_group*>(vexo_dmalloc(sizeof(hm_group)));
  if (!group) {
    vexo_dfree(group);  // the counter counts calls: a refused allocation is matched too
    release_tree();
    return 1;
  }
  memset(group, 0, sizeof *group);
  group->first_child = group->last_child = &ROOT;
  ROOT.u.group = group;
  if (add_node(&ROOT, &hierarchy_name_) == kNoTag) {
    release_tree();
    return 1;
  }
  for (int i = 0; i < kBuiltins; ++i) {
    if (!add_builtin(i)) {
      release_tree();
      return 1;
    }
  }
  vexo::engine::SlabScope slabs;  // the start-up's nodes come from slabs
  if (g_entry.init && g_entry.init() != 0) {
    release_tree();
    return 1;
  }
  return 0;
}

u32 init_hm(void) {
  // A build (also a rebuild run from inside an action) never reports its
  // groups as the running action's new ones.
  vexo_internal_new_tags = nullptr;
  new_tag_index = 0;
  return init_hm_data();
}

void exit_hm_data(void) {
  if (g_entry.exit) g_entry.exit();
}

void exit_hm(void) {
  exit_hm_data();
  release_tree();
}

}  // extern "C"

namespace vexo {

u32 engine_init() {
  pdebug(kEngine, 6, "--- entering %s ---\n", "VEXO_init");
  vexo::set_status(vexo::Status::Ok);
  vexo_log_open();
  if (g_entry.update_log_level) g_entry.update_log_level();
  ++vexo_client_count;
  pdebug(kEngine, 5, "New client #%d!\n", vexo_client_count);
  if (vexo_client_count > 1) return 0;
  memset(vexo_current_hierarchy, 0, sizeof vexo_current_hierarchy);
  const u32 r = init_hm();
  if (r != 0) --vexo_client_count;
  pdebug(kEngine, 6, "--- leaving %s ---\n", "VEXO_init");
  if (r != 0) vexo_log_close();  // no client holds the library: back to its state at load
  return r;
}

u32 engine_exit() {
  pdebug(kEngine, 6, "--- entering %s ---\n", "VEXO_exit");
  vexo::set_status(vexo::Status::Ok);
  if (vexo_client_count <= 0) return 0;
  pdebug(kEngine, 5, "Client disconnecting #%d\n", vexo_client_count);
  if (--vexo_client_count > 0) return 0;
  exit_hm();
  pdebug(kEngine, 6, "--- leaving %s ---\n", "VEXO_exit");
  vexo_log_close();
  return 0;
}

}  // namespace vexo
