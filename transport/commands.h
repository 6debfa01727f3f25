// Firmware command wrappers: one thin named function per firmware command,
// all described by the one table below. Each row fixes what belongs to the
// command and the wrapper passes the caller's command address and record on to
// the mailbox engine (transport/mailbox.h).
//
// Columns of VEXO_FIRMWARE_COMMANDS(X):
//   name       the wrapper
//   subsystem  firmware command subsystem (header byte 1): 1 common, 2 iSCSI
//              configuration, 6 iSCSI initiator, 11 low-level tests and core
//              dump, 15 LLDP, 16 DCBX, 18 PHY, 19 VPD, 21 OEM
//   opcode     header byte 0
//   bytes      payload length (the header's request length); 0 for a shape
//              that takes the length as an argument; for FAT the bytes added
//              to the record's own count
//   flag       direction flag of the engine (every non-zero value copies the
//              answer back); 0 for size queries and engine commands
//   path       A the caller's protocol argument, C the path of the caller's
//              controller instance (get_the_protocol), I the iSCSI node, N the
//              NIC node
//   shape      the wrapper's arguments (VEXO_DECLARE_<shape> below); Engine:
//              a command the engine drives itself (declared in mailbox.h)
//   note       V1 header version 1 for this one command; AT16 the payload is
//              the record from its byte 16 on; FAT the payload length is the
//              u32 at byte 8 of the record plus `bytes`; SIGN_GET / SIGN_SET
//              the configuration signature: nothing is sent for a controller
//              on the NIC path (0), SIGN_SET also refuses any path but iSCSI
//              (1), otherwise it goes to the iSCSI node
//
// The header time-out follows from opcode and path (mailbox.h): opcode 18
// takes 20 in subsystem 2 (ioctl_release_dhcp) and 11 elsewhere
// (ioctl_loop_back_test).
//
// Every wrapper returns the engine's library status: 0 success, 1 failure
// (no path, a function index or controller instance outside the tables, a
// payload over 65,519 bytes, a driver failure), or a code of the status map.
#pragma once

#include <cstddef>

#include "engine/hm.h"

// clang-format off
#define VEXO_FIRMWARE_COMMANDS(X) \
  /* subsystem 1: common */ \
  X(ioctl_get_mac,                        1,   1,     0, 1, A, VarA,      NONE) \
  X(ioctl_get_mac_query,                  1,   1,    72, 1, A, FixedA,    NONE) \
  X(ioctl_set_mac,                        1,   2,    12, 2, N, Fixed,     NONE) \
  X(ioctl_get_NIC_link_params,            1,   5,    12, 1, A, FixedA,    NONE) \
  X(ioctl_get_link_status_v1,             1,   5,    12, 1, A, FixedA,    V1) \
  X(ioctl_get_flash_component_details,    1,   6,    24, 0, A, Engine,    NONE) \
  X(ioctl_erase_ROM,                      1,   7,    20, 2, A, FixedA,    NONE) \
  X(ioctl_upgrade_flash,                  1,   7, 32788, 0, A, Engine,    NONE) \
  X(ioctl_qos_get,                        1,  27,    32, 2, A, FixedA,    NONE) \
  X(ioctl_qos_set,                        1,  28,    36, 2, A, FixedA,    NONE) \
  X(ioctl_fetch_controller_attribs,       1,  32,   540, 1, A, FixedA,    NONE) \
  X(ioctl_common_get_flow_control,        1,  37,     4, 1, A, FixedA,    AT16) \
  X(ioctl_enable_disable_domains,         1,  43,     4, 2, I, Fixed,     NONE) \
  X(ioctl_get_domain,                     1,  44,     4, 1, I, Fixed,     NONE) \
  X(ioctl_set_port_speed,                 1,  57,     8, 2, A, FixedA,    V1) \
  X(ioctl_get_fw_config,                  1,  58,   156, 1, A, FixedA,    NONE) \
  X(ioctl_set_port_state,                 1,  62,     4, 2, A, FixedA,    NONE) \
  X(ioctl_velkor_set_port_state,          1,  62,     4, 2, A, FixedA,    V1) \
  X(ioctl_get_vnic_function_stats,        1,  64,    24, 1, A, FixedA,    NONE) \
  X(ioctl_get_boot_config,                1,  66,     8, 1, A, FixedA,    NONE) \
  X(ioctl_set_boot_config,                1,  67,     8, 2, A, FixedA,    NONE) \
  X(ioctl_clear_fat,                      1,  68,    20, 2, C, FixedC,    NONE) \
  X(ioctl_retrieve_fat,                   1,  68,    20, 1, C, FixedC,    FAT) \
  X(ioctl_set_beacon_state,               1,  69,     4, 2, A, FixedA,    NONE) \
  X(ioctl_get_beacon_state,               1,  70,     4, 1, A, FixedA,    NONE) \
  X(ioctl_get_port_state,                 1,  71,     4, 1, A, FixedA,    NONE) \
  X(ioctl_velkor_get_port_state,          1,  71,     4, 1, A, FixedA,    V1) \
  X(ioctl_read_pci_conf,                  1,  72,   264, 1, A, FixedA,    NONE) \
  X(ioctl_read_trans_recv,                1,  73,   264, 1, A, FixedA,    NONE) \
  X(ioctl_velkor_read_trans_recv,         1,  73,   264, 1, A, FixedA,    NONE) \
  X(ioctl_get_oem_params,                 1,  76,    44, 1, C, FixedC,    NONE) \
  X(ioctl_get_port_name,                  1,  77,     4, 1, A, FixedA,    NONE) \
  X(ioctl_get_port_name_v1,               1,  77,     4, 1, A, FixedA,    V1) \
  X(ioctl_get_config_sign,                1,  78,   132, 1, I, SignC,     SIGN_GET) \
  X(ioctl_set_config_sign,                1,  79,   132, 2, I, SignC,     SIGN_SET) \
  X(ioctl_get_sw_conf,                    1,  81,     0, 1, C, VarC,      NONE) \
  X(ioctl_get_sw_conf_V1,                 1,  81,     0, 1, A, VarA,      V1) \
  X(ioctl_set_sw_conf,                    1,  82,     0, 2, C, VarC,      NONE) \
  X(ioctl_set_sw_conf_V1,                 1,  82,     0, 2, A, VarA,      V1) \
  X(ioctl_get_pci_func_mapping,           1,  83,    68, 1, A, FixedA,    NONE) \
  X(ioctl_get_reset_needed,               1,  84,     4, 1, C, FixedC,    NONE) \
  X(ioctl_get_ncsi_attributes,            1,  86,    72, 1, C, FixedC,    NONE) \
  X(ioctl_set_ncsi_attributes,            1,  87,    32, 2, C, FixedC,    NONE) \
  X(ioctl_start_management_service,       1,  88,     0, 1, A, FixedA,    NONE) \
  X(ioctl_get_velkor_vpd_data,            1,  91,     0, 1, A, VarA,      V1) \
  X(ioctl_get_vpd_data,                   1,  91,     0, 1, A, VarA,      NONE) \
  X(ioctl_get_ari_settings,               1,  94,     4, 1, A, FixedA,    NONE) \
  X(ioctl_set_ari_settings,               1,  95,     4, 2, A, FixedA,    NONE) \
  X(ioctl_get_phy_details,                1, 102,    24, 1, A, FixedA,    NONE) \
  X(ioctl_get_opg_params,                 1, 108,     0, 1, A, VarA,      NONE) \
  X(ioctl_get_available_personalities,    1, 113,   512, 0, A, Engine,    NONE) \
  X(ioctl_get_configured_personality,     1, 114,     0, 0, A, Engine,    NONE) \
  X(ioctl_get_vnic_function_name,         1, 120,    92, 1, A, FixedA,    NONE) \
  X(ioctl_get_cnt_additional_attribs,     1, 121,   612, 1, A, FixedA,    NONE) \
  X(ioctl_get_capabilities,               1, 123,    12, 1, C, FixedC,    NONE) \
  X(ioctl_set_switch_type,                1, 124,     8, 2, C, FixedC,    NONE) \
  X(ioctl_get_extfat_capabilites,         1, 125,     0, 1, C, VarC,      NONE) \
  X(ioctl_set_extfat_capabilites,         1, 126,     0, 2, C, VarC,      NONE) \
  X(ioctl_configure_extfat_snapshot,      1, 127,     4, 2, C, FixedC,    NONE) \
  X(ioctl_retrieve_extfat_snapshot,       1, 128,     0, 1, C, VarC,      NONE) \
  X(ioctl_read_extfat_string_table,       1, 130,     0, 1, C, VarC,      NONE) \
  X(ioctl_set_tx_throttel,                1, 132,     4, 2, A, FixedA,    NONE) \
  X(ioctl_get_tx_throttel,                1, 133,     4, 1, A, FixedA,    NONE) \
  X(ioctl_get_link_speed,                 1, 134,     4, 1, A, FixedA,    NONE) \
  X(ioctl_get_mac_list,                   1, 147,   532, 1, A, FixedA,    NONE) \
  X(ioctl_get_macaddress_list,            1, 147,   532, 1, A, PfA,       NONE) \
  X(ioctl_get_hsw_config,                 1, 152,    16, 1, N, Fixed,     NONE) \
  X(ioctl_set_hsw_config,                 1, 153,    20, 2, N, Fixed,     NONE) \
  X(ioctl_get_profile_cap,                1, 161,     0, 1, C, VarC,      V1) \
  X(ioctl_get_common_profile_config,      1, 164,     0, 1, C, VarC,      NONE) \
  X(ioctl_get_profile_config,             1, 164,     0, 1, A, VarA,      V1) \
  X(ioctl_set_common_profile_config,      1, 165,     0, 2, C, VarC,      NONE) \
  X(ioctl_set_profile_config,             1, 165,     0, 2, A, VarA,      V1) \
  X(ioctl_get_profile_list,               1, 166,     0, 1, C, VarC,      NONE) \
  X(ioctl_get_active_profile,             1, 167,     4, 1, C, FixedC,    NONE) \
  X(ioctl_set_active_profile,             1, 168,     4, 2, C, FixedC,    NONE) \
  X(ioctl_set_factory_profile_config,     1, 169,     4, 2, A, FixedA,    NONE) \
  X(ioctl_set_factory_profile_config_v1,  1, 169,     4, 2, A, FixedA,    V1) \
  X(ioctl_common_read_object_v1,          1, 171,     0, 1, A, VarA,      V1) \
  X(ioctl_common_read_object_version1,    1, 171,     0, 1, A, VarA,      V1) \
  X(ioctl_common_write_object_v1,         1, 172,     0, 2, A, VarA,      V1) \
  X(ioctl_common_write_object_version1,   1, 172,     0, 2, A, VarA,      V1) \
  X(ioctl_get_link_reconfig,              1, 201,     0, 1, C, VarC,      NONE) \
  X(ioctl_set_link_reconfig,              1, 202,     4, 2, C, FixedC,    NONE) \
  X(ioctl_mgmt_flow_control,              1, 205,     8, 1, N, Fixed,     AT16) \
  /* subsystem 2: iSCSI configuration */ \
  X(ioctl_ping,                           2,   6,    24, 1, I, Fixed,     NONE) \
  X(ioctl_get_NIC_params,                 2,   7,     0, 1, I, Var,       NONE) \
  X(ioctl_Fetch_ARP_Table,                2,   8,     0, 1, I, Var,       NONE) \
  X(ioctl_Save_Arp_Table,                 2,   9,    48, 2, I, Fixed,     NONE) \
  X(ioctl_Fetch_Route_Table,              2,  10,     0, 1, I, Var,       NONE) \
  X(ioctl_Save_Route_Table,               2,  11,    72, 2, I, Fixed,     NONE) \
  X(ioctl_set_vlan_params,                2,  14,     8, 2, I, Fixed,     NONE) \
  X(ioctl_config_dhcp,                    2,  17,    16, 2, I, Fixed,     NONE) \
  X(ioctl_release_dhcp,                   2,  18,     8, 2, I, Fixed,     NONE) \
  X(ioctl_fetch_ip_entry,                 2,  21,     0, 1, I, Var,       NONE) \
  X(ioctl_modify_ip_entry,                2,  21,     0, 3, I, Var32,     NONE) \
  X(ioctl_get_default_gateway,            2,  22,    24, 1, I, Fixed,     NONE) \
  X(ioctl_set_default_gateway,            2,  23,    28, 2, I, Fixed,     NONE) \
  X(ioctl_get_all_if_id,                  2,  24,     0, 1, I, Var32,     NONE) \
  X(ioctl_get_if_info_params,             2,  25,     0, 1, I, Var32,     NONE) \
  X(ioctl_get_if_info_params_v1,          2,  25,     0, 1, I, Var32,     V1) \
  X(ioctl_get_discoveryparams,            2,  28,   888, 3, I, Fixed,     NONE) \
  X(ioctl_set_discoveryparams,            2,  29,   888, 3, I, Fixed,     NONE) \
  X(ioctl_get_node_params,                2,  30,   760, 1, I, Fixed,     NONE) \
  X(ioctl_clear_event_log,                2,  62,    16, 2, C, NoRecC,    NONE) \
  X(ioctl_get_eventlog_entries,           2,  63,     0, 1, C, VarC,      NONE) \
  X(ioctl_get_eventlogbuffersize,         2,  63,    72, 0, C, SizeC,     NONE) \
  /* subsystem 6: iSCSI initiator */ \
  X(ioctl_fetch_initiator_name_params,    6,   6,   260, 1, I, Fixed,     NONE) \
  X(ioctl_save_initiator_name_params,     6,   7,   260, 2, I, Fixed,     NONE) \
  X(ioctl_get_a_session,                  6,  14,     0, 1, I, Var,       NONE) \
  X(ioctl_get_a_session_size,             6,  14,  1164, 0, I, Size,      NONE) \
  X(ioctl_get_session_conf,               6,  16,     0, 1, I, Var,       NONE) \
  X(ioctl_get_sessionconfig_size,         6,  16,   276, 0, I, Size,      NONE) \
  X(ioctl_set_session_conf,               6,  17,   280, 2, I, Fixed,     NONE) \
  X(ioctl_login_target,                   6,  23,  1420, 3, I, Fixed,     NONE) \
  X(ioctl_logout_target,                  6,  24,     4, 3, I, Fixed,     NONE) \
  X(ioctl_get_persistentlogins,           6,  25,   900, 1, I, Fixed,     NONE) \
  X(ioctl_add_persistent_target,          6,  27,  1420, 3, I, Fixed,     NONE) \
  X(ioctl_del_persistent_target,          6,  28,   480, 3, I, Fixed,     NONE) \
  X(ioctl_get_activesessionid,            6,  29,     0, 3, I, Var,       NONE) \
  X(ioctl_get_activesessionidbuffersize,  6,  29,    12, 0, I, Size,      NONE) \
  X(ioctl_get_all_tgt_id,                 6,  30,     0, 3, I, Var,       NONE) \
  X(ioctl_get_all_tgt_id_buffer_size,     6,  30,    12, 0, I, Size,      NONE) \
  X(ioctl_get_a_target,                   6,  32,     0, 1, I, Var,       NONE) \
  X(ioctl_get_a_target_size,              6,  32,   816, 0, I, Size,      NONE) \
  X(ioctl_get_sendtargetsresponsesize,    6,  33,   264, 0, I, Size,      NONE) \
  X(ioctl_sendtargets,                    6,  33,     0, 3, I, Var,       NONE) \
  X(ioctl_sendtargets_info,               6,  34,     0, 3, I, Var,       NONE) \
  X(ioctl_get_intr_inst_params,           6,  46,   264, 1, I, Fixed,     NONE) \
  X(ioctl_get_login_params,               6,  47,   520, 1, I, Fixed,     NONE) \
  X(ioctl_get_SsnAttr_params,             6,  48,     0, 1, I, Var,       NONE) \
  X(ioctl_get_SsnAttr_params_size,        6,  48,  1284, 0, I, Size,      NONE) \
  X(ioctl_get_boot_target_params,         6,  52,     8, 1, I, Fixed,     NONE) \
  X(ioctl_set_boot_target_params,         6,  53,   528, 2, I, Fixed,     NONE) \
  X(ioctl_scsi_passthru,                  6,  59,     0, 1, I, Var,       NONE) \
  X(ioctl_get_plogintgtid,                6,  60,     0, 1, I, Var,       NONE) \
  X(ioctl_get_plogintgtidbuffersize,      6,  60,    40, 0, I, SizeNoRec, NONE) \
  X(ioctl_get_pcie_info,                  6,  62,     4, 1, I, Fixed,     NONE) \
  /* subsystem 11: low-level tests and core dump */ \
  X(ioctl_ddr_dma_test,                  11,  17,  8208, 3, C, FixedC,    NONE) \
  X(ioctl_loop_back_test,                11,  18,    28, 3, A, FixedA,    NONE) \
  X(ioctl_set_loopbackmode,              11,  19,     4, 2, A, FixedA,    NONE) \
  X(ioctl_get_loopbackmode,              11,  20,     4, 1, A, FixedA,    NONE) \
  X(ioctl_get_coredump_props,            11,  21,    20, 1, A, FixedA,    NONE) \
  X(ioctl_get_coredump_comp_props,       11,  22,     8, 1, A, FixedA,    NONE) \
  X(ioctl_get_coredump_seg_props,        11,  23,    16, 1, A, FixedA,    NONE) \
  X(ioctl_get_coredump_seg,              11,  24,     0, 1, A, VarA,      NONE) \
  /* subsystem 15: LLDP */ \
  X(ioctl_get_lldp_params,               15,   1,  1576, 1, A, FixedA,    NONE) \
  X(ioctl_set_lldp_params,               15,   2,     8, 2, A, FixedA,    NONE) \
  X(ioctl_get_lldp_stats,                15,   3,    48, 1, A, FixedA,    NONE) \
  /* subsystem 16: DCBX */ \
  X(ioctl_get_dcbx_cfg_params,           16,   1,   312, 1, A, FixedA,    NONE) \
  X(ioctl_get_dcbx_cfg_params_v1,        16,   1,   368, 1, A, FixedA,    V1) \
  X(ioctl_set_dcbx_cfg_params,           16,   2,   312, 2, A, FixedA,    NONE) \
  X(ioctl_set_dcbx_cfg_params_v1,        16,   2,   368, 2, A, FixedA,    V1) \
  X(ioctl_get_dcbx_mib_params,           16,   3,   108, 1, A, FixedA,    NONE) \
  X(ioctl_velkor_get_dcbx_mib_params,    16,   3,    60, 1, A, FixedA,    NONE) \
  X(ioctl_get_dcbx_mode,                 16,   4,     4, 1, A, FixedA,    NONE) \
  X(ioctl_set_dcbx_mode,                 16,   5,     4, 2, A, FixedA,    NONE) \
  /* subsystem 18: PHY */ \
  X(ioctl_get_baseT_stats,               18,   8,    84, 1, A, FixedA,    NONE) \
  X(ioctl_get_baseT_stats_v1,            18,   8,   112, 1, A, FixedA,    V1) \
  X(ioctl_run_selftest,                  18,   9,   555, 2, A, FixedA,    NONE) \
  X(ioctl_set_nvp_value,                 18,  10,     8, 2, A, FixedA,    NONE) \
  X(ioctl_run_tdr_test,                  18,  11,    24, 2, A, FixedA,    NONE) \
  X(ioctl_get_nvp_value,                 18,  12,     4, 1, A, FixedA,    NONE) \
  /* subsystem 19: VPD */ \
  X(ioctl_ffv_params,                    19,   2,    36, 1, C, FixedC,    NONE) \
  X(ioctl_read_fruvpd_data,              19,   3,     0, 1, A, VarA,      NONE) \
  /* subsystem 21: OEM */ \
  X(ioctl_get_oem_exec_cfg,              21,   4,    48, 1, N, Fixed,     NONE) \
  X(ioctl_set_oem_exec_cfg,              21,   4,    48, 2, N, Fixed,     NONE)
// clang-format on

// Arguments by shape: (function index, record[, length], domain, port number[, last]).
#define VEXO_DECLARE_Fixed(name) u32 name(u32 index, void* record, u8 domain, u8 port_number);
#define VEXO_DECLARE_FixedA(name) u32 name(u32 index, void* record, u8 domain, u8 port_number, u32 protocol);
#define VEXO_DECLARE_FixedC(name) u32 name(u32 index, void* record, u8 domain, u8 port_number, i32 controller);
#define VEXO_DECLARE_Var(name) u32 name(u32 index, void* record, u16 length, u8 domain, u8 port_number);
#define VEXO_DECLARE_VarA(name) u32 name(u32 index, void* record, u16 length, u8 domain, u8 port_number, u32 protocol);
#define VEXO_DECLARE_VarC(name) \
  u32 name(u32 index, void* record, u16 length, u8 domain, u8 port_number, i32 controller);
#define VEXO_DECLARE_Var32(name) u32 name(u32 index, void* record, u32 length, u8 domain, u8 port_number);
// Size queries: the record's first `bytes` are sent and the answer copied back
// over them; *size receives the firmware's actual response length.
#define VEXO_DECLARE_Size(name) u32 name(u32 index, void* record, u16* size, u8 domain, u8 port_number);
#define VEXO_DECLARE_SizeC(name) \
  u32 name(u32 index, void* record, u16* size, u8 domain, u8 port_number, i32 controller);
#define VEXO_DECLARE_SizeNoRec(name) u32 name(u32 index, u16* size, u8 domain, u8 port_number);
// No record: a zeroed payload is sent.
#define VEXO_DECLARE_NoRecC(name) u32 name(u32 index, u8 domain, u8 port_number, i32 controller);
// The header names PCI function `pci_function` (pfnumber = pci_function + 1).
#define VEXO_DECLARE_PfA(name) \
  u32 name(u32 index, void* record, u8 domain, u8 port_number, u32 protocol, u32 pci_function);
#define VEXO_DECLARE_SignC(name) u32 name(u32 index, void* record, u8 domain, u8 port_number, i32 controller);
#define VEXO_DECLARE_Engine(name)
#define VEXO_DECLARE(name, subsystem, opcode, bytes, flag, path, shape, note) VEXO_DECLARE_##shape(name)

extern "C" {
VEXO_FIRMWARE_COMMANDS(VEXO_DECLARE)
}

namespace vexo::transport {

enum class Path : u8 { A, C, I, N };
enum class Shape : u8 {
  Fixed,
  FixedA,
  FixedC,
  Var,
  VarA,
  VarC,
  Var32,
  Size,
  SizeC,
  SizeNoRec,
  NoRecC,
  PfA,
  SignC,
  Engine
};
enum class Note : u8 { NONE, V1, AT16, FAT, SIGN_GET, SIGN_SET };

struct CommandDesc {
  const char* name;
  u8 subsystem;
  u8 opcode;
  u32 bytes;
  u8 flag;
  Path path;
  Shape shape;
  Note note;
};

#define VEXO_COMMAND_ENUM(name, subsystem, opcode, bytes, flag, path, shape, note) name,
enum class Cmd : u16 { VEXO_FIRMWARE_COMMANDS(VEXO_COMMAND_ENUM) };
#undef VEXO_COMMAND_ENUM

#define VEXO_COMMAND_ROW(name, subsystem, opcode, bytes, flag, path, shape, note) \
  {#name, subsystem, opcode, bytes, flag, Path::path, Shape::shape, Note::note},
inline constexpr CommandDesc kCommands[] = {VEXO_FIRMWARE_COMMANDS(VEXO_COMMAND_ROW)};
#undef VEXO_COMMAND_ROW

constexpr const CommandDesc& command(Cmd c) { return kCommands[static_cast<size_t>(c)]; }

}  // namespace vexo::transport
