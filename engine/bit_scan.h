// Word-wise scan of a bit array, shared by the tag map and the slot maps.
#pragma once

#include "engine/hm.h"

namespace vexo {
// Lowest i in [start, n) whose bit is set (want) or clear (!want); -1 if none.
i32 first_bit_from(const u8* bits, i32 n, i32 start, bool want);
}  // namespace vexo
