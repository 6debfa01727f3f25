// Registration of the maintenance log, data and erase handlers.
#pragma once

namespace vexo::maintenance {
void register_maintenance_log_handlers();
}
