// SendTargets discovery through a SendTargetPortal and the refresh of a
// LogicalHBA's whole target view: targets from savetgt.txt, the pruning of
// targets without a line, targets from the firmware, discovery through every
// portal, then sessions and LUNs.
#pragma once

#include <span>

#include "engine/hm.h"

extern "C" {

u32 do_DiscoverTargets(hm_node* portal, hm_node* action, char params[6][256]);
u32 discover_targets(hm_node* portal, hm_node* action, const char* target_name);
u32 BuildTargetInfoList(const u8* answer, hm_node* lhba, hm_node* portal, hm_node* action, const char* target_name);
u32 do_RefreshAvailableTargets(hm_node* discovery, hm_node* action, char params[6][256]);
u32 refresh_targets(hm_node* lhba, u8 domain, u8 port, hm_node* discovery, hm_node* action, char params[6][256]);
u32 add_target_from_file(hm_node* lhba);

}  // extern "C"

namespace vexo::iscsi {
// The targets of one answer (the buffer's own length bounds the walk) made
// into Target and TargetPortal instances with their saved lines.
u32 build_targets(std::span<const u8> answer, hm_node* lhba, hm_node* portal, hm_node* action,
                  const char* target_name);
}  // namespace vexo::iscsi
