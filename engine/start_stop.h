// Engine start and stop: the build and tear-down of the tree.
#pragma once

#include "engine/records.h"

extern "C" {

extern i32 vexo_client_count;
u32 init_hm(void);
u32 init_hm_data(void);
void exit_hm(void);
void exit_hm_data(void);

// ---- actions: new tags of the running action ----
extern u32* vexo_internal_new_tags;
extern u32 new_tag_index;

}  // extern "C"

namespace vexo {
// Increases whenever the tree is torn down; a caller holding nodes across a
// call that may rebuild compares it before and after.
extern u32 tree_generation;
// Whether a tree stands: ROOT is in the registered node table with its
// payload. False before the first build, after the last tear-down and after
// a failed build or rebuild (clients may still be counted then).
bool tree_built();
// ROOT and its three built-in properties: static records that deletion keeps.
bool is_static_node(const hm_node* node);
}  // namespace vexo
