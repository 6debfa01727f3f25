// Paths of nodes as the dump writes them: "ROOT", then "/" and the display
// name of each node from ROOT's child down to the node, cut at 255 characters.
#include <strings.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/hm.h"

namespace {

constexpr size_t kPathMax = VEXO_VALUE_LEN - 1;  // 255 characters
// A parent chain longer than this is broken (a loop); no real path comes near.
constexpr size_t kDepthMax = 4096;

bool is_root_name(std::string_view s) { return s.size() == 4 && strncasecmp(s.data(), "ROOT", 4) == 0; }

}  // namespace

extern "C" {

u32 get_full_path(hm_node* node, char* out) {
  if (!out) return 1;
  out[0] = '\0';
  if (!node) return 1;
  std::vector<const hm_node*> chain;
  for (const hm_node* n = node; n && n != &ROOT && n->parent != n && chain.size() < kDepthMax; n = n->parent)
    chain.push_back(n);
  std::string path = "ROOT";
  for (auto it = chain.rbegin(); it != chain.rend() && path.size() < kPathMax; ++it) {
    char name[VEXO_NAME_LEN];
    vexo::display_name(*it, name);
    path += '/';
    path += name;
  }
  if (path.size() > kPathMax) path.resize(kPathMax);
  memcpy(out, path.c_str(), path.size() + 1);
  return 0;
}

hm_node* internal_get_node_path(const char* path, u32 kind) {
  if (!path) return nullptr;
  const std::string_view p(path);
  if (is_root_name(p)) return &ROOT;
  size_t slash = p.find('/');
  if (slash == std::string_view::npos || !is_root_name(p.substr(0, slash))) return nullptr;
  hm_node* node = &ROOT;
  std::string component;
  for (;;) {
    const size_t start = slash + 1;
    slash = p.find('/', start);
    const bool last = slash == std::string_view::npos;
    component.assign(p.substr(start, last ? std::string_view::npos : slash - start));
    node = internal_get_node(node, component.c_str(), last ? kind : static_cast<u32>(NODE_GROUP));
    if (!node || last) return node;
  }
}

}  // extern "C"
