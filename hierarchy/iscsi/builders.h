// Entry points of the iSCSI instance kinds. Each creates one instance with its
// whole fixed subtree under parent and returns it, or none when every slot of
// the kind under parent is taken, parent is not where the kind belongs, or the
// build fails. persist_action non-none makes the instance persistent; params
// (six 256-byte strings) are copied into its persistence record when given.
#pragma once

#include "engine/hm.h"
#include "hierarchy/iscsi/kind_list.h"

extern "C" {

// parent: a Stoneweaver<n> instance; 8 per controller.
#define VEXO_KIND_BUILDER_DECL(kind, entry) \
  hm_node* entry(hm_node* parent, hm_node* persist_parent, hm_node* persist_action, char params[6][256]);
VEXO_ISCSI_KINDS(VEXO_KIND_BUILDER_DECL)
#undef VEXO_KIND_BUILDER_DECL

}  // extern "C"
