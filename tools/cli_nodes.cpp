// Nodes by path: the client names nodes by display names from ROOT down and
// turns them into tags with VEXO_get_node_tag.
#include <strings.h>

#include <array>
#include <cstdio>

#include "engine/vexo.h"
#include "tools/cli.h"

namespace vexo::cli {
namespace {

// VEXO_get_child_tags takes no capacity: the array must hold every child of
// the group. No group of the hierarchy comes near this many children (the
// largest instance kind has 1,024 slots).
constexpr size_t kMaxChildren = 1u << 16;

constexpr std::array<uint32_t, 3> kKinds = {NODE_GROUP, NODE_PROPERTY, NODE_ACTION};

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

}  // namespace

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
    const bool last = i + 1 == parts.size();
    const uint32_t want = last ? kind : uint32_t{NODE_GROUP};
    auto tag = find_child(node.tag, parts[i], want);
    if (!tag) {
      error("no " + std::string(kind_word(want)) + " \"" + parts[i] + "\" in " + node.path);
      return std::nullopt;
    }
    node.parent = node.tag;
    node.tag = *tag;
    node.kind = effective_kind(*tag);
    node.path = (node.path == "/" ? "" : node.path) + "/" + node_name(*tag);
  }
  if (kind != 0 && node.kind != kind) {
    error(node.path + " is no " + kind_word(kind));
    return std::nullopt;
  }
  return node;
}

}  // namespace vexo::cli
