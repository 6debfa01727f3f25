// Entry points of the controller, NIC, port and profile instance kinds: each
// creates one instance under parent with its whole fixed subtree, or returns
// none (no free slot, parent of another kind, build failure).
#pragma once

#include "engine/hm.h"
#include "hierarchy/kind_list.h"

#define VEXO_BUILDER_DECL(entry) \
  hm_node* entry(hm_node* parent, hm_node* persist_parent, hm_node* persist_action, char params[6][256])

extern "C" {
#define VEXO_KIND_BUILDER_DECL(kind, entry) VEXO_BUILDER_DECL(entry);
VEXO_CONTROLLER_KINDS(VEXO_KIND_BUILDER_DECL)
#undef VEXO_KIND_BUILDER_DECL
}
