// Registration of the iSCSI backend's handlers (start-up, and tests that
// build subtrees without it).
#pragma once

namespace vexo::iscsi {
void register_iscsi_handlers();
}  // namespace vexo::iscsi
