// The handlers firmware maintenance defines, registered by name with the
// schema's handler registry at every start-up.
#include "backend/maintenance/upgrade_flash_rom.h"
#include "hierarchy/registry.h"

namespace vexo::maintenance {
namespace {

const vexo::handlers::Handler kMaintenanceHandlers[] = {
    {"do_UpgradeFlashROM", do_UpgradeFlashROM},
};

}  // namespace

void register_maintenance_handlers() { vexo::handlers::register_handlers(kMaintenanceHandlers); }

}  // namespace vexo::maintenance
