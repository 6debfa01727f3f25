// Stopwatches of timed nodes: one slot per instance number (0 to 15) of the
// node's group; nodes of different kinds with equal numbers share a slot.
#pragma once

#include <sys/time.h>

#include "engine/hm.h"

inline constexpr int kStopwatchSlots = 16;

extern "C" {

// Cleared by the folder preparation at every build of the hierarchy.
extern struct timeval vexo_glob_timer[kStopwatchSlots];
void vexo_clear_stopwatches(void);

// 1 for a NULL node or a node without an instance number below 16.
u32 VEXO_start_clock(hm_node* node);
// Milliseconds since the slot's start; the slot keeps its start time.
u32 VEXO_stop_clock(hm_node* node, u32* elapsed_ms);

}  // extern "C"
