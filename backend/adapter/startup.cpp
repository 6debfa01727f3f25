// Backend start-up and shut-down: the engine's build runs backend_init last,
// its tear-down runs backend_exit first. A changed set of NIC functions tears
// the whole tree down and builds it again.
#include "backend/adapter/startup.h"

#include <cstring>

#include "backend/adapter/additional_properties.h"
#include "backend/adapter/addressing.h"
#include "backend/adapter/enumeration.h"
#include "backend/adapter/neighbour_services.h"
#include "backend/adapter/node_handle.h"
#include "backend/adapter/prop_util.h"
#include "backend/adapter/saved_files.h"
#include "backend/maintenance/upgrade_flash_rom.h"
#include "backend/config/config_handlers.h"
#include "backend/config/nic_function_handlers.h"
#include "backend/config/pending_file.h"
#include "backend/config/profile_loaders.h"
#include "backend/iscsi/handlers.h"
#include "backend/iscsi/lhba_startup.h"
#include "backend/port/port_handlers.h"
#include "ground/host_root.h"
#include "host/files.h"
#include "transport/backend_hooks.h"
#include "transport/device_nodes.h"
#include "transport/glob.h"
#include "transport/mailbox_record.h"

using vexo::adapter::child_group;
using vexo::adapter::for_each_instance;

namespace {

void rebuild_hook() { vexo::adapter::rebuild_tree(); }

void install_transport_hooks() {
  vexo::transport::BackendHooks hooks;
  hooks.rebuild = rebuild_hook;
  hooks.refresh_iscsi_targets = VEXO_refresh_backend_client_iscsi_targets;
  hooks.function_index = function_index_of;
  hooks.domain = get_domain_id;
  hooks.port_number = get_phba_port_number;
  vexo::transport::set_backend_hooks(hooks);
}

void free_handle(hm_node* group) {
  if (!group || group->kind != NODE_GROUP || !group->u.group->handle) return;
  vexo_dfree(group->u.group->handle);
  group->u.group->handle = nullptr;
}

// The per-controller loaders of the other backends, in start-up order. Each
// logs its own failures; none stops the others.
void load_controller(hm_node* controller) {
  vexo::adapter::AsicTypeScope asic(controller);
  VEXO_get_all_eventlog(controller);
  VEXO_list_available_profiles(controller);
  VEXO_get_active_profiles(controller);
  VEXO_get_configured_profiles(controller);
  VEXO_get_link_reconfig_details(controller, 0);
  VEXO_get_port_discovery_config(controller);
  VEXO_extfat_modules(controller);
  if (hm_node* ncsi = child_group(controller, "NCSI"))
    VEXO_get_ncsi_attributes(get_port_number(controller), get_phba_port_number(controller), ncsi, ncsi, 0, 1);
  VEXO_update_oem_props(controller);
  VEXO_update_available_personalities(controller);
  VEXO_update_current_personality(controller);
  VEXO_update_diagnostics_prop(controller);
  VEXO_update_cntr_additional_attribs(controller);
}

}  // namespace

namespace vexo::adapter {

bool rebuild_tree() {
  exit_hm();
  if (init_hm() == 0) return true;
  // No tree now: every client call fails with 1 until a build succeeds. The
  // next count of the NIC functions must differ, so the next check builds again.
  vexo_glob.nic_valid_hba = -1;
  vexo_glob.iscsi_valid_hba = -1;
  return false;
}

}  // namespace vexo::adapter

extern "C" {

void VEXO_save_file_configuration(void) {}

u32 backend_init(void) {
  install_transport_hooks();
  vexo::adapter::register_adapter_handlers();
  vexo::maintenance::register_maintenance_handlers();
  vexo::profile::register_config_handlers();
  vexo::nicfn::register_nic_function_handlers();
  vexo::iscsi::register_iscsi_handlers();
  vexo::port::register_port_handlers();
  // NIC-path commands of the build itself must not tear down the tree being built.
  vexo::transport::BuildScope build;
  // The same large records are made for every function: their blocks are reused.
  vexo::transport::RecordReuseScope records;
  pdebug(kBackend, 6, "%s:Called.\n", "backend_init");
  pdebug(kBackend, 6, "VEXOServiceVersion   = %d.%d.%d.%d\n", 1, 0, 99, 0);
  pdebug(kBackend, 6, "VEXOHierarchyVersion = %d.%d\n", 10, 6);
  std::memset(vexo_glob.port_bitmap, 0, sizeof vexo_glob.port_bitmap);
  std::memset(vexo_glob.protocol_mask, 0, sizeof vexo_glob.protocol_mask);
  vexo_glob.version = 0;
  VEXO_config_dir_permssions();
  VEXO_save_file_configuration();
  vexo_glob.iscsi_valid_hba = os_get_port_instances(vexo_glob.iscsi_oshandle, kMaxFunctions);
  pdebug(kBackend, 6, "%s:iscsi_valid_hba = %d\n", "backend_init", vexo_glob.iscsi_valid_hba);
  vexo_glob.nic_valid_hba = os_get_nic_port_instances(vexo_glob.nic_oshandle, kMaxFunctions);
  pdebug(kBackend, 6, "%s:nic_valid_hba = %d\n", "backend_init", vexo_glob.nic_valid_hba);
  if (vexo_glob.iscsi_valid_hba == 0 && vexo_glob.nic_valid_hba == 0) {
    os_put_nic_port_instances(vexo_glob.nic_oshandle, kMaxFunctions);
    pdebug(kBackend, 2, "%s:Marrowlink Adapter Not Found.\n", "backend_init");
    vexo::set_status(vexo::Status::AdapterNotFound);
    return 0;
  }
  VEXO_enumerate_iscsi_functions();
  VEXO_enumerate_nic_functions();
  set_port_bitmap();
  vexo::profile::remove_pending_file();
  for_each_instance(&ROOT, "Stoneweaver", [](hm_node* controller) {
    load_controller(controller);
    return true;
  });
  set_prop_val(&ROOT, "VEXOServiceVersion", "%d.%d.%d.%d", 1, 0, 99, 0);
  set_prop_val(&ROOT, "VEXOHierarchyVersion", "%d.%d", 10, 6);
  VEXO_set_lhba_prop();
  // The NIC node is open only for the length of one request.
  os_put_nic_port_instances(vexo_glob.nic_oshandle, kMaxFunctions);
  return 0;
}

u32 VEXO_free_all_node_handles(void) {
  for_each_instance(&ROOT, "Stoneweaver", [](hm_node* controller) {
    vexo::port::free_port_handles(controller);
    // Port groups share their function's record: forget it, never free it twice.
    for_each_instance(controller, "PortDiscoveryAndConfiguration", [](hm_node* port) {
      port->u.group->handle = nullptr;
      return true;
    });
    for_each_instance(controller, "NICPhysicalHBA", [](hm_node* nic) {
      free_handle(nic);
      return true;
    });
    for_each_instance(controller, "iSCSIPhysicalHBA", [](hm_node* iscsi) {
      free_handle(iscsi);
      free_handle(child_group(child_group(iscsi, "Network"), "TCPIPConfiguration"));
      hm_node* initiator = get_first_instance(iscsi, "LogicalHBA");
      for_each_instance(initiator, "Target", [](hm_node* target) {
        for_each_instance(target, "Session", [](hm_node* session) {
          for_each_instance(session, "Connection", [](hm_node* connection) {
            free_handle(connection);
            return true;
          });
          free_handle(session);
          return true;
        });
        for_each_instance(target, "LUN", [](hm_node* lun) {
          free_handle(lun);
          return true;
        });
        return true;
      });
      return true;
    });
    return true;
  });
  return 0;
}

void backend_exit(void) {
  if (vexo::tree_built()) VEXO_free_all_node_handles();
  os_put_port_instances(vexo_glob.iscsi_oshandle, kMaxFunctions);
  os_put_nic_port_instances(vexo_glob.nic_oshandle, kMaxFunctions);
}

u32 refresh_vexo_hierarchy(void) { return vexo::transport::rebuild_check(); }

}  // extern "C"
