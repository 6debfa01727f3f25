/*
 * Reads node texts, deletes session and target nodes with the handles attached to them, and checks
 * names and ports before they are stored. Handles are separate heap blocks, so they are freed
 * while their group still exists.
 */
#include "backend/iscsi/target_nodes.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "backend/adapter/node_handle.h"
#include "backend/adapter/prop_util.h"
#include "backend/iscsi/saved_lines.h"

namespace vexo::iscsi {

bool text_of(hm_node* group, const char* name, std::string& out) {
  char value[256] = {};
  if (!group || vexo::adapter::read_prop(group, name, value) != 0) return false;
  out.assign(value, strnlen(value, sizeof value - 1));
  return true;
}

void delete_with_handle(hm_node* group) {
  if (!group) return;
  if (node_handle* h = handle_of(group)) {
    vexo_dfree(h);
    // Cleared so that delete_node meets no pointer to the freed handle.
    group->u.group->handle = nullptr;
  }
  delete_node(group);
}

void delete_session(hm_node* session) {
  if (!session) return;
  while (hm_node* connection = get_first_instance(session, "Connection")) delete_with_handle(connection);
  delete_with_handle(session);
}

u32 delete_target(hm_node* target) {
  if (!target) return 1;
  // A failed purge ends the deletion with its result, and the Target node stays.
  if (const u32 r = purge_nodes_within(target, "Session")) return r;
  if (const u32 r = purge_nodes_within(target, "LUN")) return r;
  return delete_node(target);
}

bool storable_target_name(std::string_view name) {
  return !name.empty() && name.size() <= 223 && safe_field(name);
}

std::optional<std::string> decimal_port(std::string_view text) {
  if (text.empty() || text.size() > 16) return std::nullopt;
  const std::string s(text);
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(s.c_str(), &end, 0);
  // A leading zero is a decimal digit here, never octal: "03260" is 3260.
  long decimal = v;
  // Base 0 reads "03260" as octal 1712 and stops "08" at the 8, so this parse replaces both the
  // value and end.
  if (s.size() > 1 && s[0] == '0' && s[1] != 'x' && s[1] != 'X') decimal = std::strtol(s.c_str(), &end, 10);
  if (end == s.c_str() || *end || errno || decimal < 1 || decimal > 65535) return std::nullopt;
  return std::to_string(decimal);
}

}  // namespace vexo::iscsi
