// Nodes by path: the client names nodes by display names from ROOT down and
// turns them into tags with VEXO_get_node_tag.
#include <strings.h>

#include <array>
#include <cstdio>
#include <cstring>

#include "engine/hm.h"  // the node records, for what the interface does not tell
#include "engine/secret_marks.h"
#include "engine/vexo.h"
#include "tools/cli.h"

namespace vexo::cli {
namespace {

// VEXO_get_child_tags takes no capacity: the array must hold every child of
// the group. No group of the hierarchy comes near this many children (the
// largest instance kind has 1,024 slots).
constexpr size_t kMaxChildren = 1u << 16;

constexpr std::array<uint32_t, 3> kKinds = {NODE_GROUP, NODE_PROPERTY, NODE_ACTION};

// A child by name. VEXO_get_node_tag does not look through a link, so when the
// parent is a link its children are listed (the listing follows links) and
// compared by name.
std::optional<uint32_t> find_child(uint32_t parent, const std::string& name, uint32_t kind) {
  uint32_t tag = 0;
  if (VEXO_get_node_tag(parent, name.c_str(), &tag, kind) == 0) return tag;
  for (uint32_t k : kKinds) {
    if (kind != 0 && k != kind) continue;
    for (uint32_t child : children(parent, k)) {
      if (strcasecmp(node_name(child).c_str(), name.c_str()) == 0) return child;
    }
  }
  return std::nullopt;
}

uint32_t effective_kind(uint32_t tag) {
  hm_node_description d{};
  return VEXO_get_node_description(tag, &d) == 0 ? d.kind : 0;
}

std::string join(const std::string& parent_path, const std::string& name) {
  return (parent_path == "/" ? "" : parent_path) + "/" + name;
}

std::string a_kind(uint32_t kind) { return std::string(kind == NODE_ACTION ? "an " : "a ") + kind_word(kind); }

bool has_oemvd_prefix(std::string_view name) { return name.size() > 5 && strncasecmp(name.data(), "OEMVD", 5) == 0; }

// The node behind a tag, links followed to their final target.
const hm_node* final_node(uint32_t tag) {
  const hm_node* n = get_node(static_cast<i32>(tag));
  for (int hops = 0; n && n->kind == NODE_LINK && n->u.link && hops < 64; ++hops) n = n->u.link->target;
  return n;
}

// One step down from `at`: the child `name` of kind `kind` (0: any). A miss
// is told precisely: nothing of that name, or something of another kind.
std::optional<Node> step(const Node& at, const std::string& name, uint32_t kind) {
  std::optional<uint32_t> tag = find_child(at.tag, name, kind);
  // An action may be named as it is run, OEMVD<Action>.
  if (!tag && (kind == 0 || kind == NODE_ACTION) && has_oemvd_prefix(name)) {
    tag = find_child(at.tag, name.substr(5), NODE_ACTION);
  }
  if (!tag) {
    if (kind != 0) {
      if (auto other = find_child(at.tag, name, 0)) {
        error(join(at.path, node_name(*other)) + " is " + a_kind(effective_kind(*other)) + ", not " + a_kind(kind));
        return std::nullopt;
      }
    }
    error("no " + std::string(kind == 0 ? "group, property or action" : kind_word(kind)) + " \"" + name + "\" in " +
          at.path + " (show " + at.path + " lists what is there)");
    return std::nullopt;
  }
  Node node;
  node.parent = at.tag;
  node.tag = *tag;
  node.kind = effective_kind(*tag);
  node.path = join(at.path, node_name(*tag));
  return node;
}

}  // namespace

const char* kind_word(uint32_t kind) {
  switch (kind) {
    case NODE_GROUP:
      return "group";
    case NODE_PROPERTY:
      return "property";
    case NODE_ACTION:
      return "action";
    default:
      return "node";
  }
}

bool has_handler(uint32_t tag) {
  const hm_node* n = final_node(tag);
  if (!n || !n->u.ptr) return false;
  if (n->kind == NODE_PROPERTY) return n->u.prop->handler != nullptr;
  if (n->kind == NODE_ACTION) return n->u.action->handler != nullptr;
  return false;
}

bool is_secret(uint32_t property) {
  const hm_node* n = get_node(static_cast<i32>(property));
  return n && vexo::is_secret_property(n);
}

std::vector<std::string> secret_params(uint32_t action) {
  std::vector<std::string> names;
  const hm_node* n = get_node(static_cast<i32>(action));
  hm_param_info info{};
  if (!n || VEXO_get_param_info(action, &info) != 0) return names;
  for (int32_t i = 0; i < info.param_count && i < VEXO_MAX_PARAMS; ++i) {
    if (vexo::is_secret_param(n, i)) names.emplace_back(info.params[i].name);
  }
  return names;
}

std::string valid_values(uint32_t property) {
  const hm_node* n = final_node(property);
  if (!n || n->kind != NODE_PROPERTY || !n->u.prop) return "";
  return std::string(n->u.prop->valid_values, strnlen(n->u.prop->valid_values, VEXO_VALUE_LEN));
}

std::vector<uint32_t> children(uint32_t group, uint32_t filter) {
  static std::vector<uint32_t> buffer(kMaxChildren);
  uint32_t count = 0;
  if (VEXO_get_child_tags(group, buffer.data(), &count, filter) != 0) return {};
  if (count > buffer.size()) {
    std::fputs("vexocli: a group has more children than the client can hold\n", stderr);
    std::abort();
  }
  return {buffer.begin(), buffer.begin() + count};
}

std::string node_name(uint32_t tag) {
  char name[VEXO_NAME_LEN] = {};
  // The kind must match the node's own (a link's: its immediate target's).
  for (uint32_t kind : {NODE_GROUP, NODE_PROPERTY, NODE_ACTION, NODE_LINK}) {
    if (VEXO_get_node_name(tag, name, kind) == 0) return name;
  }
  return "";
}

std::string node_path(uint32_t tag) {
  std::vector<std::string> names;
  // Paths are at most 255 characters, so a walk ends long before this.
  for (int depth = 0; tag != 0 && depth < 256; ++depth) {
    names.push_back(node_name(tag));
    uint32_t parent = 0;
    if (VEXO_get_parent_tag(tag, &parent) != 0) break;
    tag = parent;
  }
  if (names.empty()) return "/";
  std::string path;
  for (auto it = names.rbegin(); it != names.rend(); ++it) path += "/" + *it;
  return path;
}

std::optional<Node> resolve(std::string_view path, uint32_t kind) {
  std::vector<std::string> parts;
  for (size_t pos = 0; pos <= path.size();) {
    size_t end = path.find('/', pos);
    if (end == std::string_view::npos) end = path.size();
    if (end > pos) parts.emplace_back(path.substr(pos, end - pos));
    pos = end + 1;
  }
  if (!parts.empty() && strcasecmp(parts.front().c_str(), "ROOT") == 0) parts.erase(parts.begin());

  Node node;
  node.kind = NODE_GROUP;
  node.path = "/";
  for (size_t i = 0; i < parts.size(); ++i) {
    auto next = step(node, parts[i], i + 1 == parts.size() ? kind : uint32_t{NODE_GROUP});
    if (!next) return std::nullopt;
    node = *next;
  }
  if (kind != 0 && node.kind != kind) {
    error(node.path + " is " + a_kind(node.kind) + ", not " + a_kind(kind));
    return std::nullopt;
  }
  return node;
}

std::optional<Node> resolve_action(std::string_view group_path, std::string_view name) {
  auto group = resolve(group_path, NODE_GROUP);
  if (!group) return std::nullopt;
  auto tag = find_child(group->tag, std::string(name), NODE_ACTION);
  if (!tag) {
    error(group->path + " has no action OEMVD" + std::string(name) + " (show " + group->path + " lists its actions)");
    return std::nullopt;
  }
  return Node{*tag, group->tag, NODE_ACTION, join(group->path, node_name(*tag))};
}

}  // namespace vexo::cli
