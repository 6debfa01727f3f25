/*
 * Turns ids back into paths and builds the address and target records that tests pass to the
 * plugin. path_of climbs the live tree through the module's own functions, so the plugin must be
 * started; the builders touch no shared state, and static_target uses target_address for its
 * address part.
 */
#include "ima_fixture.h"

#include <cstring>

#include "engine/vexo.h"

namespace vexo::test {

std::string ImaTest::path_of(const IMA_OID& oid) {
  auto parent_of = fn<uint32_t(uint32_t, uint32_t*)>("VEXO_get_parent_tag");
  auto name_of = fn<uint32_t(uint32_t, char*, uint32_t)>("VEXO_get_node_name");
  std::string path;
  // The cast keeps the low word, which is the tag; the high word holds the path check value. Tag 0
  // is the root and ends the climb.
  for (uint32_t tag = static_cast<uint32_t>(oid.objectSequenceNumber); tag != 0;) {
    char name[VEXO_VALUE_LEN] = {};
    uint32_t parent = 0;
    if (name_of(tag, name, NODE_GROUP) != 0 || parent_of(tag, &parent) != 0) return "<none>";
    // The climb runs from leaf to root, so each parent's name goes in front.
    path = path.empty() ? name : std::string(name) + "/" + path;
    tag = parent;
  }
  return path;
}

}  // namespace vexo::test

namespace vexo::test {

IMA_TARGET_ADDRESS target_address(const IMA_IP_ADDRESS& address, uint16_t port) {
  IMA_TARGET_ADDRESS a;
  // Zeroing also leaves hostnameInUse at 0, which marks the record as an address.
  std::memset(&a, 0, sizeof a);
  a.hostnameIpAddress.id.ipAddress = address;
  a.portNumber = port;
  return a;
}

IMA_STATIC_DISCOVERY_TARGET static_target(const std::string& name, const IMA_IP_ADDRESS& address, uint16_t port) {
  IMA_STATIC_DISCOVERY_TARGET t;
  std::memset(&t, 0, sizeof t);
  // Stops one unit early so that the zeroed last unit ends the name; a longer name is cut.
  for (size_t i = 0; i < name.size() && i + 1 < IMA_NODE_NAME_UNITS; ++i) t.targetName[i] = IMA_WCHAR(name[i]);
  t.targetAddress = target_address(address, port);
  return t;
}

IMA_IP_ADDRESS ipv4(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  IMA_IP_ADDRESS ip{};
  ip.ipv4Address = 1;
  ip.ipAddress[0] = a;
  ip.ipAddress[1] = b;
  ip.ipAddress[2] = c;
  ip.ipAddress[3] = d;
  return ip;
}

IMA_IP_ADDRESS ipv6(uint8_t last) {
  IMA_IP_ADDRESS ip{};
  ip.ipv4Address = 0;
  ip.ipAddress[0] = 0x20;
  ip.ipAddress[1] = 0x01;
  ip.ipAddress[2] = 0x0d;
  ip.ipAddress[3] = 0xb8;
  ip.ipAddress[15] = last;
  return ip;
}

}  // namespace vexo::test
