// What the target, session and login code shares about its nodes: the
// deletion of sessions and targets with their node_handles, the target-name
// rule, the one decimal form of a port, and reading texts through handlers.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/hm.h"

namespace vexo::iscsi {

// Reads a property through its handler; false when it fails.
bool text_of(hm_node* group, const char* name, std::string& out);
// The node_handle of a group, or none.
inline struct node_handle* handle_of(hm_node* group) {
  return group && group->kind == NODE_GROUP && group->u.group ? group->u.group->handle : nullptr;
}
// Frees a group's node_handle and deletes the group.
void delete_with_handle(hm_node* group);
// A Session with its Connection, both handles freed.
void delete_session(hm_node* session);
// A Target with everything below it; the handles of its Sessions,
// Connections and LUNs are freed first. The deletion's result.
u32 delete_target(hm_node* target);

// A target name that a saved line and the firmware's name field can hold: 1
// to 223 characters, no comma and no control character (CR, LF, ...) that
// would shift the line's fields or forge a line.
bool storable_target_name(std::string_view name);
// A port text as the one decimal number it names ("0x0CBC" and "03260" both
// give "3260"); none when it is no port from 1 to 65535.
std::optional<std::string> decimal_port(std::string_view text);

}  // namespace vexo::iscsi
