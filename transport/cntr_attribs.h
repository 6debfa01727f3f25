// Controller attributes: the 540-byte answer of fetch-controller-attributes
// (subsystem 1, opcode 32) that every PCI function gives about itself and its
// controller. Little-endian; texts are NUL-terminated within their width.
#pragma once

#include <cstddef>

#include "engine/hm.h"

#pragma pack(push, 1)
// The firmware's answer is read through this struct byte for byte, so the packing and the asserts
// below hold each field at its wire offset. A number in a reserved name is that run's byte offset:
// reserved68 covers bytes 68 to 79. A new field has to be carved out of a reserved run without
// moving its neighbours.
struct cntr_attribs {
  u8 reserved0[32];
  char manufacturer[32];
  u32 capability_mask;
  u8 reserved68[12];
  // Kept as raw bytes because the reading depends on the chip; five u16 values fill only the first
  // 10 of the 12 bytes.
  u8 ncsi_version[12];  // sw2: five u16 values; sw3: a text
  u32 default_eto;
  char model_number[32];
  char description[64];
  char serial_number[32];
  u8 reserved224[32];
  char active_firmware_version[32];
  char bios_version[32];
  char boot_code_version[32];
  char driver_version[32];
  char firmware_version_on_flash[32];
  u8 reserved416;
  u8 phy_loopback;  // bit 0: PHY loopback supported
  u8 reserved418[2];
  u16 max_cdb_length;
  u8 reserved422[18];
  u16 ldto;
  // Mask and shift to read it: 0x10 means minimum 0 and maximum 1.
  u8 iscsi_versions;  // bits 0-3 minimum, bits 4-7 maximum
  u8 reserved443[2];
  u8 firmware_status;
  u8 lhba_count;
  u8 port_number;
  u8 reserved448[52];
  u16 vendor_id;
  u16 device_id;
  u16 subsys_vendor_id;
  u16 subsys_device_id;
  u8 bus;
  u8 device;
  u8 function;
  u8 reserved511[29];
};
#pragma pack(pop)

// The ioctl_fetch_controller_attribs row sends and copies back its own literal 540, not this
// sizeof, so the two must stay equal.
static_assert(sizeof(cntr_attribs) == 540);
// The size check alone would miss two swapped fields or a shift absorbed by a reserved run; the
// offset checks catch those.
static_assert(offsetof(cntr_attribs, manufacturer) == 32);
static_assert(offsetof(cntr_attribs, capability_mask) == 64);
static_assert(offsetof(cntr_attribs, ncsi_version) == 80);
static_assert(offsetof(cntr_attribs, default_eto) == 92);
static_assert(offsetof(cntr_attribs, model_number) == 96);
static_assert(offsetof(cntr_attribs, description) == 128);
static_assert(offsetof(cntr_attribs, serial_number) == 192);
static_assert(offsetof(cntr_attribs, active_firmware_version) == 256);
static_assert(offsetof(cntr_attribs, bios_version) == 288);
static_assert(offsetof(cntr_attribs, boot_code_version) == 320);
static_assert(offsetof(cntr_attribs, driver_version) == 352);
static_assert(offsetof(cntr_attribs, firmware_version_on_flash) == 384);
static_assert(offsetof(cntr_attribs, phy_loopback) == 417);
static_assert(offsetof(cntr_attribs, max_cdb_length) == 420);
static_assert(offsetof(cntr_attribs, ldto) == 440);
static_assert(offsetof(cntr_attribs, iscsi_versions) == 442);
static_assert(offsetof(cntr_attribs, firmware_status) == 445);
static_assert(offsetof(cntr_attribs, lhba_count) == 446);
static_assert(offsetof(cntr_attribs, port_number) == 447);
static_assert(offsetof(cntr_attribs, vendor_id) == 500);
static_assert(offsetof(cntr_attribs, device_id) == 502);
static_assert(offsetof(cntr_attribs, subsys_vendor_id) == 504);
static_assert(offsetof(cntr_attribs, subsys_device_id) == 506);
static_assert(offsetof(cntr_attribs, bus) == 508);
static_assert(offsetof(cntr_attribs, device) == 509);
static_assert(offsetof(cntr_attribs, function) == 510);
