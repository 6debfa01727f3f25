/*
 * Measures wall-clock milliseconds between a start and a stop, keeping the start times in one
 * global table indexed by the instance number of the node's group. A stop does not clear its slot,
 * so several stops can measure from one start.
 */
#include "host/stopwatch.h"

extern "C" {
struct timeval vexo_glob_timer[kStopwatchSlots];
}

namespace {

// The node's slot, or -1 when it has no instance number within the table.
int slot_of(const hm_node* node) {
  if (!node || node->kind != NODE_GROUP || !node->u.group || !node->u.group->dyninfo) return -1;
  const i32 instance = node->u.group->dyninfo->instance;
  return instance >= 0 && instance < kStopwatchSlots ? instance : -1;
}

}  // namespace

extern "C" {

void vexo_clear_stopwatches(void) {
  for (timeval& t : vexo_glob_timer) t = timeval{};
}

u32 VEXO_start_clock(hm_node* node) {
  const int slot = slot_of(node);
  if (slot < 0) return 1;
  gettimeofday(&vexo_glob_timer[slot], nullptr);
  return 0;
}

u32 VEXO_stop_clock(hm_node* node, u32* elapsed_ms) {
  const int slot = slot_of(node);
  if (slot < 0 || !elapsed_ms) return 1;
  timeval now;
  gettimeofday(&now, nullptr);
  const i32 s = static_cast<i32>(now.tv_sec - vexo_glob_timer[slot].tv_sec);
  const i32 us = static_cast<i32>(now.tv_usec - vexo_glob_timer[slot].tv_usec);
  // The microsecond part may be negative: 1.9 s to 3.0 s gives 2000 + (-900) = 1100. A clock set
  // back gives a negative sum, reported as 0.
  const float ms = static_cast<float>(int64_t{s} * 1000) + static_cast<float>(us / 1000);
  *elapsed_ms = ms > 0 ? static_cast<u32>(ms) : 0;
  return 0;
}

}  // extern "C"
