// PCI identity of the supported controllers: the two vendor ids and the
// device-id table that tells an ASIC generation, and the PCI address text of a
// host ("0000:0b:00.1" or "0b:00.1").
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "engine/hm.h"

namespace vexo::pci {

inline constexpr u16 kVendorIds[2] = {0x1f6a, 0x1f6b};

// ASIC generations, numbered as the backend's ASIC type (2 sw2 ... 6 qop).
enum class Asic : u32 { Sw2 = 2, Sw3 = 3, Velkor = 4, Tarquel = 5, Qop = 6 };

struct DeviceId {
  u16 id;
  Asic asic;
  bool iscsi_scan;  // one of the iSCSI-function ids the Linux-host PCI scan looks for
};

// Every supported device id: sw2 two runs (8 and 4 ids), sw3 a run of 8 and
// three single ids, Velkor two, Tarquel four, qop one.
std::span<const DeviceId> device_ids();
// The ASIC generation of a device id, or none.
std::optional<Asic> asic_of(u32 device_id);
// The first device id of a generation (what a simulated adapter reports).
u16 first_device_id(Asic asic);

struct Address {
  u32 domain = 0;
  u32 bus = 0;
  u32 device = 0;
  u32 function = 0;
  bool has_domain = false;
};
// Parses "dddd:bb:dd.f" or "bb:dd.f" (hexadecimal); none for any other text.
std::optional<Address> parse_address(std::string_view text);

}  // namespace vexo::pci
