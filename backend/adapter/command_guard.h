// A firmware command on the NIC path may rebuild the whole tree inside its own
// call (the NIC functions changed). A handler notes the tree's generation
// before the command; when it changed, the handler returns 1 at once, touches
// no node it found before and leaves the last status the rebuilt start-up set.
#pragma once

#include "engine/hm.h"

namespace vexo::adapter {

class RebuildGuard {
 public:
  RebuildGuard() : generation_(tree_generation) {}
  bool rebuilt() const { return tree_generation != generation_; }

 private:
  u32 generation_;
};

}  // namespace vexo::adapter
