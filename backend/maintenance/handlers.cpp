// The handlers firmware maintenance defines (the firmware update, the logs and
// dumps, the configuration erase and the factory reset), registered by name
// with the schema's handler registry at every start-up.
#include "backend/maintenance/core_dump.h"
#include "backend/maintenance/erase.h"
#include "backend/maintenance/event_log.h"
#include "backend/maintenance/ext_trace.h"
#include "backend/maintenance/fat.h"
#include "backend/maintenance/firmware_cli.h"
#include "backend/maintenance/fru_vpd.h"
#include "backend/maintenance/upgrade_flash_rom.h"
#include "hierarchy/registry.h"

namespace vexo::maintenance {
namespace {

const vexo::handlers::Handler kMaintenanceHandlers[] = {
    {"do_UpgradeFlashROM", do_UpgradeFlashROM},
    {"do_RetrieveMarrowlinkCoreDump", do_RetrieveMarrowlinkCoreDump},
    {"do_RetrieveFwCliData", do_RetrieveFwCliData},
    {"handle_current_mode_properties", handle_current_mode_properties},
    {"do_EnableLoggingOnAllModules", do_EnableLoggingOnAllModules},
    {"do_DisableLoggingOnAllModules", do_DisableLoggingOnAllModules},
    {"do_SetDefaultLoggingConfiguration", do_SetDefaultLoggingConfiguration},
    {"do_RetrieveARMLog", do_RetrieveARMLog},
    {"handle_FATDataValid", handle_FATDataValid},
    {"do_RetrieveFATData", do_RetrieveFATData},
    {"do_ClearFATData", do_ClearFATData},
    {"do_RefreshEventLog", do_RefreshEventLog},
    {"do_ClearEventLog", do_ClearEventLog},
    {"handle_fru_vpd_data", handle_fru_vpd_data},
    {"do_EraseNICConfiguration", do_EraseNICConfiguration},
    {"do_ErasePortandDiscoveryConfiguration", do_ErasePortandDiscoveryConfiguration},
    {"do_ResetFactoryDefaults", do_ResetFactoryDefaults},
};

}  // namespace

void register_maintenance_handlers() { vexo::handlers::register_handlers(kMaintenanceHandlers); }

}  // namespace vexo::maintenance
