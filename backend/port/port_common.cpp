/*
 * Shared helpers for port handlers: they build command addresses, turn a command's result into a
 * handler's return code, copy cached property text to the client and search upwards through parent
 * links. Both address builders take the path from the controller's port bitmap, so it agrees
 * however the address was made. The searches give null when nothing fits, and the answer helpers
 * accept that null.
 */
#include "backend/port/port_common.h"

#include <strings.h>

#include <cstring>

#include "backend/adapter/prop_util.h"

namespace vexo::port {

PortAddress address_of(hm_node* node) {
  PortAddress a = adapter::command_address(node);
  a.path = get_port_bitmap(static_cast<u32>(a.controller), a.port);
  return a;
}

PortAddress port_address(u32 index, u32 port, u32 domain, u32 controller) {
  PortAddress a;
  a.function_index = static_cast<i32>(index);
  a.port = static_cast<u8>(port);
  a.domain = static_cast<u8>(domain);
  a.controller = static_cast<i32>(controller);
  a.path = get_port_bitmap(controller, port);
  return a;
}

u32 checked(const Sent& sent, Status status, const char* line, const char* function) {
  // Tested before the status, since a rebuilt tree overrides even a successful command: the caller
  // must see nonzero and drop its nodes.
  if (sent.rebuilt) return 1;
  if (sent.status == 0) return 0;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-extra-args"
  if (line && function) {
    pdebug(kBackend, 3, line, function);
  } else if (line) {
    pdebug(kBackend, 3, "%s", line);
  }
#pragma GCC diagnostic pop
  set_status(status);
  return sent.status;
}

u32 answer(hm_node* property, char* buffer) {
  if (property && buffer) vexo::adapter::answer_cached(final_target(property), buffer);
  return 0;
}

u32 answer_named(hm_node* group, const char* name, char* buffer) {
  hm_node* p = group ? final_target(internal_get_node(group, name, NODE_PROPERTY)) : nullptr;
  if (!p) return 1;
  return answer(p, buffer);
}

u32 refuse_on_vf(char* buffer) {
  if (buffer) std::strcpy(buffer, "N/A");
  return fail(Status::VirtualFunctionUnsupported);
}

hm_node* ancestor(hm_node* node, int levels) {
  for (int i = 0; i < levels && node; ++i) node = node->parent;
  // Running out of parents and landing on a node that is not a group both give null.
  return node && node->kind == NODE_GROUP ? node : nullptr;
}

bool named(const hm_node* node, std::string_view name) {
  return node && node->name && vexo::adapter::same_text(node->name, name);
}

hm_node* enclosing(hm_node* node, std::string_view name) {
  for (hm_node* n = node; n && n != &ROOT; n = n->parent)
    if (n->kind == NODE_GROUP && named(n, name)) return n;
  return nullptr;
}

}  // namespace vexo::port
