// Lock files by which cooperating processes keep off an adapter or off the
// start of the library (the calls themselves are exported: engine/vexo.h).
#pragma once

#include "engine/records.h"

namespace vexo {
// Test seam (internal, never exported): how long a lock-file acquire waits for
// a held lock before its second try.
extern u32 lock_wait_ms;
}  // namespace vexo
