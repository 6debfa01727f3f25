// Node paths as the tests write them: '/'-separated display names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/hm.h"

namespace vexo::test {

// The components of path: "" has none, a trailing '/' adds none, an empty
// component between two slashes (or before a leading one) is kept.
std::vector<std::string> path_parts(std::string_view path);

// The node at path below from through the engine's own lookups (empty
// components are skipped); none when a component is missing.
hm_node* node_at(hm_node* from, std::string_view path);

// The tag of the node at path below ROOT through the client interface (groups
// down to the last component, which may be of any kind); false when a
// component is missing.
bool tag_at(std::string_view path, u32* tag);

}  // namespace vexo::test
