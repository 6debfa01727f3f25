// Backend start-up, shut-down and rebuild of the tree.
#pragma once

#include "engine/hm.h"

extern "C" {
// The engine's backend step of a build (last) and of a tear-down (first).
u32 backend_init(void);
void backend_exit(void);
u32 VEXO_free_all_node_handles(void);
// 0 when the NIC functions are unchanged (the NIC node then open for the
// caller's request); 1 when the tree was built again (the caller fails its request).
u32 refresh_vexo_hierarchy(void);
void VEXO_save_file_configuration(void);
}

namespace vexo::adapter {
// Registers the adapter's property handlers with the schema's registry.
void register_adapter_handlers();
// Tears the tree down and builds it again; false when the build failed.
bool rebuild_tree();
}  // namespace vexo::adapter
