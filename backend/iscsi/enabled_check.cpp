/*
 * Reads a LogicalHBA's Enabled property as text and maps "False" to IscsiNotEnabled, giving
 * discovery actions a result they can return directly.
 */
#include "backend/iscsi/enabled_check.h"

#include <string>

#include "backend/adapter/prop_util.h"
#include "backend/iscsi/target_nodes.h"
#include "engine/status_catalogue.h"

namespace vexo::iscsi {

u32 check_enabled(hm_node* lhba) {
  std::string enabled;
  if (!text_of(lhba, "Enabled", enabled)) return 1;
  if (vexo::adapter::same_text(enabled, "False")) return vexo::fail(vexo::Status::IscsiNotEnabled);
  return 0;
}

}  // namespace vexo::iscsi
