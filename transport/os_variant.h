// Operations that differ by host: the exported switches and the operations of
// a general-purpose Linux host (kernel release, PCI scan, NIC driver probe,
// PCI address of an interface, log folder). The firmware download through the
// NIC driver lives in backend/maintenance/, the empty iSCSI operations in
// backend/iscsi/. Host tools run through the tool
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

// The NIC operations that are empty on such a host: each takes whatever its
// caller passes, does nothing and returns 0.
#define VEXO_HOST_EMPTY_OPERATIONS(X) \
  X(VEXO_enumerate_nic_domain)        \
  X(VEXO_update_nic_port_number)      \
  X(os_prepare_device_for_removal)

#define VEXO_DECLARE_EMPTY(name) VEXO_API u32 name(...);
VEXO_HOST_EMPTY_OPERATIONS(VEXO_DECLARE_EMPTY)
#undef VEXO_DECLARE_EMPTY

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

}  // extern "C"
