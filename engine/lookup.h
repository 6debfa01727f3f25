// Instances, lookups by name and cached property values.
#pragma once

#include <string_view>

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
// The display name of instance `number` of base name `name`; its length.
size_t instance_display_name(const char* name, long number, char out[35]);
// Final target of a chain of links (the node itself when it is no link).
hm_node* final_target(hm_node* node);
// internal_get_node trying `hint` first: a child of group with that display
// name and kind is taken at once. Every group the schema builds names its
// children once, so there it is the child the lookup finds; writes that follow
// the children's order (each hint the child after the one written before)
// find every property without a search.
hm_node* get_node_from(hm_node* group, hm_node* hint, const char* name, u32 kind);
// set_prop_val of a plain text through get_node_from: the child found (the
// link itself when it is one), none when group holds no such property.
hm_node* set_value_from(hm_node* group, hm_node* hint, const char* name, std::string_view text);
}  // namespace vexo
