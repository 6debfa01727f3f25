// The iSCSI regions of a Tarquel adapter as it leaves the factory, kept in
// the object store of the common object commands.
#include <cstdio>
#include <cstring>

#include "sim/maintenance/maintenance_firmware.h"
#include "transport/records/iscsi_flash_records.h"

namespace vexo::sim {
namespace {

// The boot code's own settings TLV (type 1) and the pad that rounds the area
// to 12 bytes.
constexpr u8 kSettingsTlv[] = {1, 6, 0, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00};
constexpr u8 kPadTlv[] = {kTlvPad, 0, 0};

std::vector<u8> factory_region(u32 region) {
  iscsi_region header{};
  header.word0 = 1;
  header.length = static_cast<i32>(sizeof kSettingsTlv + sizeof kPadTlv);
  header.word2 = region;
  std::vector<u8> bytes(sizeof header);
  std::memcpy(bytes.data(), &header, sizeof header);
  bytes.insert(bytes.end(), kSettingsTlv, kSettingsTlv + sizeof kSettingsTlv);
  bytes.insert(bytes.end(), kPadTlv, kPadTlv + sizeof kPadTlv);
  return bytes;
}

}  // namespace

std::string iscsi_region_object(u8 port, u32 region) {
  char name[kObjectNameBytes];
  std::snprintf(name, sizeof name, kIscsiRegionName, static_cast<unsigned>(port), static_cast<int>(region));
  return name;
}

void preload_iscsi_regions(Controller& controller) {
  MaintenanceFirmware& m = maintenance(controller);
  for (int port = 0; port < controller.ports; ++port)
    for (u32 region : {kInitiatorChapRegion, kBootTargetRegion})
      m.objects[iscsi_region_object(static_cast<u8>(port), region)] = factory_region(region);
}

}  // namespace vexo::sim
