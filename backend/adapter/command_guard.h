// Whether a tree is built (a failed rebuild leaves none). A command that
// rebuilds the tree under a handler is told by its result (command.h).
#pragma once

#include "engine/hm.h"

namespace vexo::adapter {

inline bool tree_built() { return hierarchy_count > 0 && ROOT.u.group != nullptr; }

}  // namespace vexo::adapter
