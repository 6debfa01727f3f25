/*
 * Splits '/'-separated paths and walks them one component at a time, node_at through the engine's
 * internal lookup and tag_at through the client interface.
 */
#include "support/node_path.h"

namespace vexo::test {

std::vector<std::string> path_parts(std::string_view path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start < path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    parts.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

hm_node* node_at(hm_node* from, std::string_view path) {
  hm_node* n = from;
  for (const std::string& part : path_parts(path)) {
    if (!n) break;
    if (!part.empty()) n = internal_get_node(n, part.c_str(), 0);
  }
  return n;
}

bool tag_at(std::string_view path, u32* tag) {
  // Tag 0 starts the walk at ROOT; `*tag` is written only once each component was found.
  u32 t = 0;
  for (const std::string& part : path_parts(path))
    if (VEXO_get_node_tag(t, part.c_str(), &t, 0) != 0) return false;
  *tag = t;
  return true;
}

}  // namespace vexo::test
