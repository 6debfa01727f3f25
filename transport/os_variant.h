// Operations that differ by host: the exported switches, the empty operations
// of a host whose iSCSI traffic goes through a software initiator or an inbox
// driver, and the operations of a general-purpose Linux host (kernel release,
// PCI scan, NIC driver probe, PCI address of an interface, log folder,
// firmware download through the NIC driver). Host tools run through the tool
// runner with argument vectors; nothing goes through a shell or a fixed /tmp
// file.
#pragma once

#include "engine/hm.h"
#include "engine/vexo.h"

extern "C" {

// Switches, 0 at load. Non-zero OPEN_ISCSI_DRIVER_LOADED selects the
// software-initiator path of the iSCSI backend; either of the first two
// suppresses the iSCSI target refresh of the client attach. The NIC driver
// probe sets VEXO_NIC_INBOX_DRIVER_LOADED.
VEXO_API extern u8 OPEN_ISCSI_DRIVER_LOADED;
VEXO_API extern u8 VEXO_ISCSI_INBOX_DRIVER_LOADED;
VEXO_API extern u8 VEXO_NIC_INBOX_DRIVER_LOADED;

// The client attach's iSCSI target refresh unless a switch says otherwise. 0.
u32 VEXO_refresh_backend_client_iscsi_tgts(void);

// The empty operations: each takes whatever its caller passes, does nothing
// and returns 0 (VEXO_op_setup_session: no node).
#define VEXO_EMPTY_OPERATIONS(X)     \
  X(VEXO_enumerate_nic_domain)       \
  X(VEXO_update_nic_port_number)     \
  X(os_prepare_device_for_removal)   \
  X(VEXO_add_open_iscsi_target)      \
  X(VEXO_delete_open_iscsi_target)   \
  X(VEXO_delete_open_iscsi_tpg)      \
  X(VEXO_get_iscsi_iface)            \
  X(VEXO_op_iscsi_login)             \
  X(VEXO_op_setup_connection)        \
  X(VEXO_op_get_session_details)     \
  X(VEXO_op_iscsi_logout)            \
  X(VEXO_op_iscsi_check_session)     \
  X(VEXO_op_get_all_luns)            \
  X(VEXO_discover_op_targets)        \
  X(VEXO_list_op_iscsi_targets)      \
  X(VEXO_list_op_sessions_luns)      \
  X(VEXO_discover_isns_targets)      \
  X(VEXO_op_configure_chap)          \
  X(VEXO_op_delete_chap)             \
  X(VEXO_op_add_sendtaregtportal)    \
  X(delete_op_iscsi_STP)             \
  X(VEXO_op_add_isns)                \
  X(delete_op_iscsi_isns)            \
  X(VEXO_get_all_op_isns)            \
  X(VEXO_op_get_lun_props)           \
  X(VEXO_get_BlockSize)              \
  X(VEXO_get_LUNSize)                \
  X(VEXO_op_set_intr_name)           \
  X(VEXO_op_refresh_session_attribs) \
  X(VEXO_convert_mac)                \
  X(VEXO_op_get_session_attribs)     \
  X(VEXO_op_set_session_connection_login_options)

#define VEXO_DECLARE_EMPTY(name) VEXO_API u32 name(...);
VEXO_EMPTY_OPERATIONS(VEXO_DECLARE_EMPTY)
#undef VEXO_DECLARE_EMPTY
VEXO_API hm_node* VEXO_op_setup_session(...);

// Id of the first kernel-release table row found in `uname -r`, or -1.
VEXO_API i32 find_os_distribution(void);
// Stores the PCI addresses of the supported iSCSI functions in
// vexo_glob.iscsi_pci_address; returns how many.
VEXO_API u32 VEXO_get_all_iscsi_devices(void);
// Sets VEXO_NIC_INBOX_DRIVER_LOADED when the NIC driver's module information
// has no line with both "supported:" and "external".
VEXO_API void VEXO_get_nic_driver_type(void);
// Domain, bus and function ("0x%lx", 256 bytes) of NIC function index's
// interface. Always 0; outputs untouched when nothing is found.
VEXO_API u32 VEXO_backend_client_nic_bdf(u32 index, char* bus, char* function, u32* domain);
// Creates the log folder and sets it and the open debug log to mode 0644. 0.
VEXO_API u32 VEXO_config_log_dir_permissions(void);
// The last "/"-separated component of path into name (256 bytes); 0 or 1.
VEXO_API u32 get_flash_name(const char* path, char* name);
// Field n of line where a run of delimiters counts as one (a leading empty
// field is field 1); a new buffer (vexo_dfree) or NULL.
VEXO_API char* vexo_parse(const char* line, i32 n, const char* delimiters);
// Flashes the firmware file at path through NIC function index's interface:
// 0, 1, or 318, 336, 337 for the firmware's refusals.
VEXO_API u32 VEXO_firmware_download(hm_node* controller_group, u32 index, u32 sw_type, const char* path);

}  // extern "C"
