// Firmware records of the PCI-function layout (profiles, the active and the
// saved configuration), of link reconfiguration and of the older layouts of
// generations 2, 3 and Velkor. Little-endian, packed; shared by the library's
// profile backend and the simulated firmware. Command table rows: subsystem 1,
// opcodes 81/82 (legacy), 84 (reset needed), 94/95 (ARI), 123 (capabilities),
// 161 (capacities), 164/165 (profile configuration), 166 (profile list),
// 167/168 (active profile), 169 (factory profile), 201/202 (link
// reconfiguration).
#pragma once

#include <cstddef>

#include "engine/hm.h"
#include "transport/records/firmware_config_records.h"

namespace vexo::profile {

inline constexpr u32 kProfileConfigBytes = 22620;   // get profile configuration
inline constexpr u32 kSetProfileConfigBytes = 22624;  // header and 257 descriptors
inline constexpr u32 kOneDescriptorWriteBytes = 184;  // header, one descriptor, zero room
inline constexpr u32 kMaxDescriptors = 257;
inline constexpr u8 kDescriptorBytes = 88;    // types 0x50 to 0x55
inline constexpr u8 kMcDescriptorBytes = 68;  // type 0x56
inline constexpr u32 kProfileListBytes = 52120;
inline constexpr u32 kMaxListedProfiles = 101;
inline constexpr u32 kProfileCapBytes = 10284;
inline constexpr u32 kCommonConfigBytes = 18436;  // Velkor
inline constexpr u32 kSwConfBytes = 836;
inline constexpr u32 kSwConfV1Bytes = 1092;
inline constexpr u32 kSwConfEntries = 16;
inline constexpr u32 kLinkReconfigBytes = 1196;
inline constexpr u32 kLinkConfigSlots = 33;

// Descriptor types of a resource descriptor list.
enum desc_type : u8 {
  DESC_PCIE = 0x50,
  DESC_NIC = 0x51,
  DESC_ISCSI = 0x52,
  DESC_FCOE = 0x53,
  DESC_ROCE = 0x54,
  DESC_PORT = 0x55,
  DESC_MC = 0x56,
};

// config_type of a profile configuration request (bits 0-1 of byte 1).
enum config_type : u8 { CONFIG_SAVED = 0, CONFIG_LISTED = 1, CONFIG_ACTIVE = 2 };
inline constexpr u8 kQueryFlag = 0x04;  // bit 2 of byte 1

// Capability descriptor types of the profile capacities answer.
enum cap_type : u8 { CAP_PROFILE = 0x90, CAP_NIC = 0x91, CAP_ISCSI = 0x92, CAP_FCOE = 0x93, CAP_ROCE = 0x94 };

inline constexpr u8 kVfTemplate = 0x08;      // byte 3 bit 3 of every descriptor
inline constexpr u8 kPresentationChg = 0x08;  // PCI descriptor byte 23 bit 3
inline constexpr u8 kSriovStateChg = 0x10;    // PCI descriptor byte 23 bit 4
inline constexpr u8 kFactoryDefault = 0x80;   // byte 3 of the set-active, set-link and set-ARI requests
inline constexpr u16 kKeepU16 = 0xFFFF;       // partial NIC write: keep the firmware's value
inline constexpr u32 kKeepU32 = 0xFFFFFFFF;

}  // namespace vexo::profile

#pragma pack(push, 1)

// Get profile configuration (opcode 164, header version 1): request byte 0
// the profile id, byte 1 config_type and query flag; answer u16 descriptor
// count at 0, descriptors from byte 4.
struct profile_config_buffer {
  union {
    struct {
      u8 profile_id;
      u8 type_flags;  // bits 0-1 config_type, bit 2 query
    } request;
    u16 resource_desc_count;
  } head;
  u8 reserved2[2];
  u8 descriptors[vexo::profile::kProfileConfigBytes - 4];
};
static_assert(sizeof(profile_config_buffer) == 22620);
static_assert(offsetof(profile_config_buffer, descriptors) == 4);

// Header of every resource descriptor.
struct resc_desc_header {
  u8 desc_type;
  u8 desc_len;
  u8 byte2;
  u8 flags;  // bit 3 vf_template
};
static_assert(sizeof(resc_desc_header) == 4);

// 0x50: one PCI function.
struct sli4_resc_desc_pcie {
  resc_desc_header h;
  u8 reserved4[2];
  u8 pf_number_lo;  // pf_number bits 0-7
  u8 pf_number_hi;  // bits 0-1: pf_number bits 8-9; bits 2-7 kept by writers
  u8 reserved8[4];
  u8 sriov_state;  // 0 disabled, 1 enabled
  u8 pf_state;     // 1 enabled, 0 hidden
  u8 pf_type;
  u8 reserved15;
  u16 number_vfs;
  u8 reserved18[2];
  u8 mission_roles;  // bit 0 NIC, 1 iSCSI, 2 FCoE, 3 RoCE
  u8 reserved21[2];
  u8 change_flags;  // bit 3 presentation_chg, bit 4 sriov_state_chg
  u8 reserved24[64];
};
static_assert(sizeof(sli4_resc_desc_pcie) == 88);
static_assert(offsetof(sli4_resc_desc_pcie, pf_number_lo) == 6 && offsetof(sli4_resc_desc_pcie, pf_number_hi) == 7);
static_assert(offsetof(sli4_resc_desc_pcie, sriov_state) == 12 && offsetof(sli4_resc_desc_pcie, pf_state) == 13);
static_assert(offsetof(sli4_resc_desc_pcie, pf_type) == 14 && offsetof(sli4_resc_desc_pcie, number_vfs) == 16);
static_assert(offsetof(sli4_resc_desc_pcie, mission_roles) == 20 && offsetof(sli4_resc_desc_pcie, change_flags) == 23);

// 0x51: the NIC protocol of a function.
struct sli4_resc_desc_nic {
  resc_desc_header h;  // byte2 bit 7: channel write of link or LPVID
  u8 reserved4[2];
  u8 pf_number_lo;
  u8 pf_number_hi;
  u16 keep8;
  u8 mac[6];
  u8 reserved16[2];
  u16 keep18;
  u16 keep20;
  u8 reserved22[6];
  u16 keep28;
  u8 reserved30[2];
  u16 keep32;
  u8 reserved34[2];
  u16 vlan_id;  // the channel's LPVID
  u16 keep38;
  u8 reserved40[4];
  u8 link_number;  // bits 0-5
  u8 link_flags;   // bit 1 lld
  u16 outer_vlan;  // bits 0-11 outer VLAN id; bits 12-15 set in link and LPVID writes
  u32 bw_min;
  u32 bw_max;
  u8 reserved56[4];
  u16 keep60;
  u16 keep62;
  u8 reserved64[24];
};
static_assert(sizeof(sli4_resc_desc_nic) == 88);
static_assert(offsetof(sli4_resc_desc_nic, pf_number_lo) == 6 && offsetof(sli4_resc_desc_nic, keep8) == 8);
static_assert(offsetof(sli4_resc_desc_nic, mac) == 10 && offsetof(sli4_resc_desc_nic, keep18) == 18);
static_assert(offsetof(sli4_resc_desc_nic, keep20) == 20 && offsetof(sli4_resc_desc_nic, keep28) == 28);
static_assert(offsetof(sli4_resc_desc_nic, keep32) == 32 && offsetof(sli4_resc_desc_nic, vlan_id) == 36);
static_assert(offsetof(sli4_resc_desc_nic, keep38) == 38 && offsetof(sli4_resc_desc_nic, link_number) == 44);
static_assert(offsetof(sli4_resc_desc_nic, link_flags) == 45 && offsetof(sli4_resc_desc_nic, outer_vlan) == 46);
static_assert(offsetof(sli4_resc_desc_nic, bw_min) == 48 && offsetof(sli4_resc_desc_nic, bw_max) == 52);
static_assert(offsetof(sli4_resc_desc_nic, keep60) == 60 && offsetof(sli4_resc_desc_nic, keep62) == 62);

// 0x52: the iSCSI protocol of a function.
struct sli4_resc_desc_iscsi {
  resc_desc_header h;
  u8 reserved4[2];
  u8 pf_number_lo;
  u8 pf_number_hi;
  u8 reserved8[6];
  u8 mac[6];
  u8 reserved20[12];
  u8 link_number;
  u8 link_flags;  // bit 1 lld
  u8 reserved34[2];
  u32 bw_min;
  u32 bw_max;
  u8 reserved44[44];
};
static_assert(sizeof(sli4_resc_desc_iscsi) == 88);
static_assert(offsetof(sli4_resc_desc_iscsi, pf_number_lo) == 6 && offsetof(sli4_resc_desc_iscsi, mac) == 14);
static_assert(offsetof(sli4_resc_desc_iscsi, link_number) == 32 && offsetof(sli4_resc_desc_iscsi, link_flags) == 33);
static_assert(offsetof(sli4_resc_desc_iscsi, bw_min) == 36 && offsetof(sli4_resc_desc_iscsi, bw_max) == 40);

// 0x53: the FCoE protocol of a function.
struct sli4_resc_desc_fcoe {
  resc_desc_header h;
  u8 reserved4[2];
  u8 pf_number_lo;
  u8 pf_number_hi;
  u8 reserved8[32];
  u8 mac[6];
  u8 reserved46[6];
  u8 link_number;
  u8 link_flags;  // bit 1 lld
  u8 reserved54[2];
  u32 bw_min;
  u32 bw_max;
  u8 reserved64[24];
};
static_assert(sizeof(sli4_resc_desc_fcoe) == 88);
static_assert(offsetof(sli4_resc_desc_fcoe, pf_number_lo) == 6 && offsetof(sli4_resc_desc_fcoe, mac) == 40);
static_assert(offsetof(sli4_resc_desc_fcoe, link_number) == 52 && offsetof(sli4_resc_desc_fcoe, link_flags) == 53);
static_assert(offsetof(sli4_resc_desc_fcoe, bw_min) == 56 && offsetof(sli4_resc_desc_fcoe, bw_max) == 60);

// 0x54: RoCE on the function of the same pf_number; no MAC, no link.
struct sli4_resc_desc_roce {
  resc_desc_header h;
  u8 reserved4[2];
  u8 pf_number_lo;
  u8 pf_number_hi;
  u8 reserved8[80];
};
static_assert(sizeof(sli4_resc_desc_roce) == 88);
static_assert(offsetof(sli4_resc_desc_roce, pf_number_lo) == 6);

// 0x55: one physical link. The counts are 12-bit values.
struct sli4_resc_desc_port {
  resc_desc_header h;
  u8 link_number;  // bits 0-5
  u8 mc_type;
  u8 reserved6[6];
  u16 max_pf_count;
  u16 max_storage_pf_count;
  u16 max_nic_pf_count;
  u16 max_roce_pf_count;
  u16 max_iscsi_pf_count;
  u16 max_fcoe_pf_count;
  u8 reserved24[64];
};
static_assert(sizeof(sli4_resc_desc_port) == 88);
static_assert(offsetof(sli4_resc_desc_port, link_number) == 4 && offsetof(sli4_resc_desc_port, mc_type) == 5);
static_assert(offsetof(sli4_resc_desc_port, max_pf_count) == 12);
static_assert(offsetof(sli4_resc_desc_port, max_storage_pf_count) == 14);
static_assert(offsetof(sli4_resc_desc_port, max_nic_pf_count) == 16);
static_assert(offsetof(sli4_resc_desc_port, max_roce_pf_count) == 18);
static_assert(offsetof(sli4_resc_desc_port, max_iscsi_pf_count) == 20);
static_assert(offsetof(sli4_resc_desc_port, max_fcoe_pf_count) == 22);

// 0x56: the adapter's multichannel setting, last of a whole-profile write.
struct sli4_resc_desc_mc {
  resc_desc_header h;
  u8 reserved4[48];
  u8 port_mc_type[16];  // one mc_type per configured port, first at byte 52
};
static_assert(sizeof(sli4_resc_desc_mc) == 68);
static_assert(offsetof(sli4_resc_desc_mc, port_mc_type) == 52);

// Set profile configuration (opcode 165, header version 1).
struct set_profile_config_header {
  u8 profile_id;  // whole-profile writes, else 0
  u8 reserved1[2];
  u8 flags;  // bit 7 whole-profile write
  u32 desc_count;
};
static_assert(sizeof(set_profile_config_header) == 8);
static_assert(offsetof(set_profile_config_header, flags) == 3 && offsetof(set_profile_config_header, desc_count) == 4);

struct set_profile_config_buffer {
  set_profile_config_header h;
  u8 descriptors[vexo::profile::kSetProfileConfigBytes - 8];
};
static_assert(sizeof(set_profile_config_buffer) == 22624);
static_assert(offsetof(set_profile_config_buffer, descriptors) == 8);

// Get active profile (opcode 167) answer.
struct active_profile_record {
  u16 active_profile_id;
  u16 next_profile_id;  // configured for the next boot
};
static_assert(sizeof(active_profile_record) == 4 && offsetof(active_profile_record, next_profile_id) == 2);

// Set active profile (168), set link reconfiguration (202) and set ARI
// settings (95) requests: an id, or byte 3 bit 7 for the factory default.
struct select_id_request {
  u8 id;
  u8 reserved1[2];
  u8 flags;  // bit 7 factory default (then id is 0)
};
static_assert(sizeof(select_id_request) == 4 && offsetof(select_id_request, flags) == 3);

// Get reset needed (opcode 84).
struct get_reset_params {
  u8 change_status;  // non-zero: saved changes need a reset
  u8 reserved1[3];
};
static_assert(sizeof(get_reset_params) == 4);

// Get ARI settings (opcode 94) answer (`get_ari_settings`): the highest PCI
// function number after the next reboot, the one the initial program load
// supports, the active one, and whether it may be changed.
struct ari_settings {
  u8 next_max_pf_id;
  u8 max_pf_id;
  u8 active_max_pf_id;
  u8 flags;  // bit 7 cari: the maximum function number is settable
};
static_assert(sizeof(ari_settings) == 4 && offsetof(ari_settings, max_pf_id) == 1 &&
              offsetof(ari_settings, active_max_pf_id) == 2 && offsetof(ari_settings, flags) == 3);
inline constexpr u8 kAriSettable = 0x80;

// Get profile list (opcode 166).
struct profile_descriptor {
  u8 profile_id;
  u8 reserved1;
  u8 profile_index;  // logged only
  u8 reserved3;
  char description[512];
};
static_assert(sizeof(profile_descriptor) == 516);
static_assert(offsetof(profile_descriptor, profile_index) == 2 && offsetof(profile_descriptor, description) == 4);

struct profile_list {
  u32 profile_descriptor_count;
  profile_descriptor descriptors[vexo::profile::kMaxListedProfiles];
};
static_assert(sizeof(profile_list) == 52120 && offsetof(profile_list, descriptors) == 4);

// Get profile capacities (opcode 161, header version 1): request byte 0 the
// profile id; answer a signed count and capability descriptors {type, length}.
struct profile_capacities {
  union {
    u8 profile_id;
    i32 cap_desc_count;
  } head;
  u8 descriptors[vexo::profile::kProfileCapBytes - 4];
};
static_assert(sizeof(profile_capacities) == 10284 && offsetof(profile_capacities, descriptors) == 4);

// Velkor configuration (opcode 164, default header): request byte 1 bits 0-1
// config_type; answer a u32 count and 72-byte descriptors.
struct common_resc_desc {
  u8 desc_type;  // 0x40 a PCI function
  u8 reserved1[5];
  u8 pf_number_lo;
  u8 pf_number_hi;
  u8 reserved8[4];
  u8 sriov_state;
  u8 pf_state;
  u8 pf_type;  // 1 NIC, 4 FCoE
  u8 reserved15[57];
};
static_assert(sizeof(common_resc_desc) == 72);
static_assert(offsetof(common_resc_desc, pf_number_lo) == 6 && offsetof(common_resc_desc, sriov_state) == 12);
static_assert(offsetof(common_resc_desc, pf_state) == 13 && offsetof(common_resc_desc, pf_type) == 14);

struct common_profile_config {
  union {
    struct {
      u8 reserved0;
      u8 type_flags;
    } request;
    u32 desc_count;
  } head;
  common_resc_desc descriptors[256];
};
static_assert(sizeof(common_profile_config) == 18436 && offsetof(common_profile_config, descriptors) == 4);

// Legacy configuration of generations 2 and 3 (opcodes 81/82): 16 entries of
// 52 bytes; version 1 (header version 1): 16 entries of 68 bytes.
struct sw_conf_entry {
  u8 resource_type;  // 0 a PCI function
  u8 reserved1[3];
  u8 pf_number;
  u8 pf_state;  // 0 storage protocol, 1 NIC
  u8 pf_type;   // 0 NIC, 1 iSCSI, 2 FCoE
  u8 reserved7[9];
  u8 mac[6];  // the last-configured MAC address of the function
  u8 reserved22[30];
};
static_assert(sizeof(sw_conf_entry) == 52);
static_assert(offsetof(sw_conf_entry, mac) == 16);
static_assert(offsetof(sw_conf_entry, pf_number) == 4 && offsetof(sw_conf_entry, pf_state) == 5);
static_assert(offsetof(sw_conf_entry, pf_type) == 6);

struct sw_conf {
  u32 entry_count;
  sw_conf_entry entries[vexo::profile::kSwConfEntries];
};
static_assert(sizeof(sw_conf) == 836 && offsetof(sw_conf, entries) == 4);

struct sw_conf_entry_v1 {
  u8 resource_type;
  u8 reserved1[3];
  u8 pf_number;
  u8 pf_state;
  u8 pf_type;
  u8 reserved7[5];
  u8 sriov_state;  // 0 disabled, 1 enabled, 255 not supported
  u8 reserved13[55];
};
static_assert(sizeof(sw_conf_entry_v1) == 68);
static_assert(offsetof(sw_conf_entry_v1, pf_number) == 4 && offsetof(sw_conf_entry_v1, sriov_state) == 12);

struct sw_conf_v1 {
  u32 entry_count;
  sw_conf_entry_v1 entries[vexo::profile::kSwConfEntries];
};
static_assert(sizeof(sw_conf_v1) == 1092 && offsetof(sw_conf_v1, entries) == 4);

// Get link reconfiguration (opcode 201).
struct link_config_descriptor {
  u8 reserved0[3];
  u8 link_config_id;
  char description[32];
};
static_assert(sizeof(link_config_descriptor) == 36);
static_assert(offsetof(link_config_descriptor, link_config_id) == 3 &&
              offsetof(link_config_descriptor, description) == 4);

struct link_reconfig {
  u8 active_link_config_id;
  u8 reserved1;
  u8 next_link_config_id;
  u8 reserved3;
  i32 link_config_descriptor_count;
  link_config_descriptor descriptors[vexo::profile::kLinkConfigSlots];
};
static_assert(sizeof(link_reconfig) == 1196);
static_assert(offsetof(link_reconfig, next_link_config_id) == 2);
static_assert(offsetof(link_reconfig, link_config_descriptor_count) == 4 && offsetof(link_reconfig, descriptors) == 8);

// Get capabilities (opcode 123): the multichannel capability word.
struct capabilities_record {
  u32 capabilities;  // bits 0 QMC, 3 NPAR, 4 vNIC1, 5 vNIC2, 6 UFP, 7 KDFlexQBG, 9 KDQMC, 10 KDFlex
  u8 reserved4[8];
};
static_assert(sizeof(capabilities_record) == 12);

// Set factory profile configuration (opcode 169): one profile, or all of them.
struct factory_profile_request {
  u8 profile_id;
  u8 all_profiles;
  u8 reserved2[2];
};
static_assert(sizeof(factory_profile_request) == 4);
static_assert(offsetof(factory_profile_request, all_profiles) == 1);


#pragma pack(pop)
