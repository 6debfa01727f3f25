// Instances, lookups by name and cached property values.
#pragma once

#include "engine/records.h"

extern "C" {

hm_node* internal_get_node(hm_node* group, const char* name, u32 kind);
hm_node* get_first_instance(hm_node* parent, const char* base_name);
u32 internal_get_property(hm_node* group, const char* name, char* buffer);
// internal_get_property of a property already found (a link followed): its
// handler's read, or the cached value without one.
u32 read_found_property(hm_node* property, char* buffer);
u32 internal_set_property(hm_node* group, const char* name, char* buffer);
u32 set_prop_val(hm_node* group, const char* name, const char* format, ...) __attribute__((format(printf, 3, 4)));
i32 SET_CACHE_PROP_VAL(hm_node* property, const char* format, ...) __attribute__((format(printf, 2, 3)));
u32 handle_internal_property(hm_node* property, char* buffer, u32 op);
u32 purge_nodes_within(hm_node* parent, const char* base_name);
hm_action_param* vexo_internal_get_param(hm_node* action, const char* name);

}  // extern "C"

namespace vexo {
// Display name of a node ("%s%d" for an instance group), cut at 34 characters.
void display_name(const hm_node* node, char out[35]);
// Final target of a chain of links (the node itself when it is no link).
hm_node* final_target(hm_node* node);
}  // namespace vexo
