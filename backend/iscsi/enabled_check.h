// The refusal of discovery actions while iSCSI is off for a LogicalHBA.
#pragma once

#include "engine/hm.h"

namespace vexo::iscsi {
// 0 when the LogicalHBA's Enabled reads other than "False"; "False" fails
// with 46, a failed read returns 1 without a status.
u32 check_enabled(hm_node* lhba);
}  // namespace vexo::iscsi
