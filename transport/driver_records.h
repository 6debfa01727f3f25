// Records exchanged with the adapter drivers: the device nodes, the driver
// request numbers and their arguments, and the mailbox command framing.
// Little-endian, packed.
#pragma once

#include <cstddef>

#include "engine/hm.h"

namespace vexo::transport {

inline constexpr const char* kIscsiNodePrefix = "/vmfs/devices/char/vmkdriver/sw2iscsi_";
inline constexpr const char* kNicNode = "/vmfs/devices/char/vmkdriver/sw_esx_nic";
inline constexpr const char* kEsxConf = "/etc/vmware/esx.conf";
inline constexpr int kIscsiNodes = 128;

// Driver request numbers.
inline constexpr unsigned long kReqVmhbaName = 1;          // iSCSI node: 32-byte name buffer
inline constexpr unsigned long kReqDriverInfo = 4;         // NIC node: char_info
inline constexpr unsigned long kReqNicMailbox = 5;         // NIC node: nic_ioctl_prefix + mailbox
inline constexpr unsigned long kReqChipInfo = 6;           // NIC node: chip_info
inline constexpr unsigned long kReqVfTable = 7;            // NIC node: char_info
inline constexpr unsigned long kReqPciConf = 8;            // NIC node: pci_conf_params
inline constexpr unsigned long kReqIscsiMailbox = 0x4580;  // iSCSI node: mailbox

// Command paths (protocol numbers).
inline constexpr u32 kPathIscsi = 1;
inline constexpr u32 kPathNic = 2;
inline constexpr u32 kPathFcoe = 3;
inline constexpr u32 kPathNone = 4;

}  // namespace vexo::transport

#pragma pack(push, 1)

// Answer of request 6: the PCI devices carrying NIC functions.
struct chip_info_entry {
  u8 bus;
  u8 device;
  u8 function_count;  // at most 8
  u8 functions[8];
};
struct chip_info {
  u8 entry_count;  // at most 8
  chip_info_entry entries[8];
};
static_assert(sizeof(chip_info_entry) == 11);
static_assert(sizeof(chip_info) == 89);
static_assert(offsetof(chip_info, entries) == 1);
static_assert(offsetof(chip_info_entry, device) == 1 && offsetof(chip_info_entry, function_count) == 2 &&
              offsetof(chip_info_entry, functions) == 3);

// Requests 4 and 7: the library fills the PCI location, the driver dinfo.
inline constexpr u32 kDinfoBytes = 976;
struct char_info {
  u8 bus;
  u8 device;
  u8 function;
  u8 reserved3;
  u8 dinfo[kDinfoBytes];
};
static_assert(sizeof(char_info) == 980);
static_assert(offsetof(char_info, dinfo) == 4);
// Fields of dinfo the library reads, as positions within dinfo.
inline constexpr u32 kDinfoLinkDownReason = 5;  // u8, request 4
inline constexpr u32 kDinfoMtu = 8;             // u16, request 4
inline constexpr u32 kDinfoNumberVfs = 12;      // u8, request 7

// Request 8: PCI configuration read. pci_data is a 32-bit address of the
// buffer the driver writes into (60 bytes into the record itself).
struct pci_conf_params {
  u8 bus;
  u8 device;
  u8 function;
  u32 offset;
  u32 data_length;
  u32 pci_data;
};
static_assert(sizeof(pci_conf_params) == 15);
static_assert(offsetof(pci_conf_params, offset) == 3 && offsetof(pci_conf_params, data_length) == 7 &&
              offsetof(pci_conf_params, pci_data) == 11);
inline constexpr u32 kPciConfDataOffset = 60;

// Mailbox command: a 16-byte header, then the payload; request and answer share the bytes.
struct mailbox_request_header {
  u8 PageCode;  // opcode
  u8 subsystem;
  u8 port_number;
  u8 domain;
  u32 Timeout;
  u32 request_length;  // payload bytes
  u8 version;
  u8 vfnumber;
  u8 pfnumber;        // bits 0-7
  u8 pfnumber_hi_vh;  // bits 0-1: pfnumber bits 8-9; bits 2-7: vhnumber
};
struct mailbox_response_header {
  u8 reserved0[4];
  u8 status;
  u16 additional_status;
  u8 reserved7[5];
  u32 actual_response_length;
};
static_assert(sizeof(mailbox_request_header) == 16 && sizeof(mailbox_response_header) == 16);
static_assert(offsetof(mailbox_request_header, Timeout) == 4 && offsetof(mailbox_request_header, request_length) == 8 &&
              offsetof(mailbox_request_header, version) == 12 && offsetof(mailbox_request_header, pfnumber) == 14);
static_assert(offsetof(mailbox_response_header, status) == 4 &&
              offsetof(mailbox_response_header, additional_status) == 5 &&
              offsetof(mailbox_response_header, actual_response_length) == 12);
inline constexpr u32 kMailboxHeaderBytes = 16;
inline constexpr u32 kMaxMailboxPayload = 65519;  // the buffer length is 16 bits
inline constexpr u16 kNoAdditionalStatus = 23;

// NIC path: the prefix in front of the mailbox command.
struct nic_ioctl_prefix {
  char signature[16];  // "VALDRENSWORKS CO", no NUL
  u16 magic;           // 0x5052
  u8 bus;
  u8 device;
  u8 function;
};
static_assert(sizeof(nic_ioctl_prefix) == 21);
static_assert(offsetof(nic_ioctl_prefix, magic) == 16 && offsetof(nic_ioctl_prefix, bus) == 18);
inline constexpr char kNicSignature[17] = "VALDRENSWORKS CO";
inline constexpr u16 kNicMagic = 0x5052;

// Flash write request of ioctl_upgrade_flash: this header, then the data.
struct flash_write_header {
  u32 operation;  // 2 every chunk but the last, 1 the last
  u32 component_type;
  u32 length;  // total data bytes (per chunk: chunk bytes)
  u32 offset;
};
static_assert(sizeof(flash_write_header) == 16);
inline constexpr u32 kFlashChunk = 32768;
inline constexpr u32 kFlashPayload = 32788;  // header + data room + 4 trailing bytes

#pragma pack(pop)
