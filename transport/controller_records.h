// Payload records of the controller-level firmware commands other than the
// controller attributes. Little-endian, packed.
#pragma once

#include <cstddef>

#include "engine/hm.h"
#include "transport/pci_conf_record.h"

#pragma pack(push, 1)

// get-additional-controller-attributes (subsystem 1, opcode 121).
struct cntr_additional_attribs {
  u16 ipl_file_number;
  u8 ipl_file_revision;
  u8 reserved3;
  u8 on_die_temperature;  // degrees centigrade, 0 = not available
  u8 reserved5[23];
  char fcoe_universal_version[32];
  char fcoe_x86_bios_version[32];
  char fcoe_efi_version[32];
  char fcoe_fcode_version[32];
  char uefi_bios_version[32];
  char uefi_nic_version[32];
  char uefi_fcode_version[32];
  char uefi_scsi_version[32];
  u8 reserved284[64];
  u8 fcoe_wwpn[8];  // the FCoE world-wide port name of the port
  char phy_firmware_version[160];  // ends before the configuration id
  char phy_configuration_id[8];
  char ipl_file_name[88];  // to the end of the record
};
static_assert(sizeof(cntr_additional_attribs) == 612);
static_assert(offsetof(cntr_additional_attribs, ipl_file_revision) == 2);
static_assert(offsetof(cntr_additional_attribs, on_die_temperature) == 4);
static_assert(offsetof(cntr_additional_attribs, fcoe_universal_version) == 28);
static_assert(offsetof(cntr_additional_attribs, fcoe_x86_bios_version) == 60);
static_assert(offsetof(cntr_additional_attribs, fcoe_efi_version) == 92);
static_assert(offsetof(cntr_additional_attribs, fcoe_fcode_version) == 124);
static_assert(offsetof(cntr_additional_attribs, uefi_bios_version) == 156);
static_assert(offsetof(cntr_additional_attribs, uefi_nic_version) == 188);
static_assert(offsetof(cntr_additional_attribs, uefi_fcode_version) == 220);
static_assert(offsetof(cntr_additional_attribs, uefi_scsi_version) == 252);
static_assert(offsetof(cntr_additional_attribs, fcoe_wwpn) == 348);
static_assert(offsetof(cntr_additional_attribs, phy_firmware_version) == 356);
static_assert(offsetof(cntr_additional_attribs, phy_configuration_id) == 516);
static_assert(offsetof(cntr_additional_attribs, ipl_file_name) == 524);

// get-OEM-parameters (subsystem 1, opcode 76).
struct oem_params {
  char serial_prefix[2];
  u8 serial_bytes[10];  // shown in hex; Velkor uses the first four
  char oem_serial_number[24];
  u32 personality_management_word;
  u8 reserved40[4];
};
static_assert(sizeof(oem_params) == 44);
static_assert(offsetof(oem_params, serial_bytes) == 2);
static_assert(offsetof(oem_params, oem_serial_number) == 12);
static_assert(offsetof(oem_params, personality_management_word) == 36);

// FFV parameters (subsystem 19, opcode 2); the answer overwrites the request.
struct ffv_params {
  u8 operation;  // 0 read, 1 write
  u8 name_length;
  u8 reserved2[2];
  char name[32];
};
static_assert(sizeof(ffv_params) == 36);
static_assert(offsetof(ffv_params, name_length) == 1 && offsetof(ffv_params, name) == 4);

// get-core-dump-properties (subsystem 11, opcode 21).
struct coredump_props {
  u8 low_version;
  u8 high_version;
  u8 chip_state;  // 0 alive, 1 dead
  u8 reserved3;
  u32 intf_type;  // INTF_TYPE of the controller
  u32 asic_id;
  u8 reserved12[4];
  u32 components;  // number of dump components
};
static_assert(sizeof(coredump_props) == 20);
static_assert(offsetof(coredump_props, high_version) == 1 && offsetof(coredump_props, chip_state) == 2);
static_assert(offsetof(coredump_props, intf_type) == 4 && offsetof(coredump_props, asic_id) == 8);
static_assert(offsetof(coredump_props, components) == 16);

// VPD (subsystem 1, opcode 91): request selector and kind; the answer's first
// 1,024 bytes are the function's vital product data.
struct vpd_payload {
  u16 selector;
  u8 iscsi;  // 1 iSCSI function, 0 NIC function
  u8 data_rest[1029];
};
static_assert(sizeof(vpd_payload) == 1032);
static_assert(offsetof(vpd_payload, iscsi) == 2);
inline constexpr u32 kVpdDataBytes = 1024;

// Available personalities (subsystem 1, opcode 113): the whole mailbox, header
// included; header bytes 8-11 carry the text length of the answer.
struct available_personalities_mailbox {
  u8 header[8];
  u32 length;
  u8 header12[4];
  char text[512];
};
static_assert(sizeof(available_personalities_mailbox) == 528);
static_assert(offsetof(available_personalities_mailbox, length) == 8);
static_assert(offsetof(available_personalities_mailbox, text) == 16);

#pragma pack(pop)
