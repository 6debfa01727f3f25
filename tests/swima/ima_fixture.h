// The plugin loaded by the stand-in host on a fresh simulated adapter, with an
// initiator on each iSCSI function; ids named by path.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "ima_host.h"
#include "support/test_root.h"

namespace vexo::test {

inline const std::string kFunction0 = "Stoneweaver0/iSCSIPhysicalHBA0";
inline const std::string kLhba0 = kFunction0 + "/LogicalHBA0";
inline const std::string kPnp0 = kFunction0 + "/Network/NICConfiguration";

class ImaTest : public ::testing::Test {
 protected:
  static constexpr IMA_UINT kOwner = 5;
  void SetUp() override { start(); }
  void TearDown() override { host.stop(); }
  void start(bool standins = true, const char* fixture = "sw3") { host.start(root, fixture, kOwner, standins); }

  IMA_OID id(IMA_OBJECT_TYPE type, const std::string& path) { return host.oid(type, path, kOwner); }
  IMA_OID lhba() { return id(IMA_OBJECT_TYPE_LHBA, kLhba0); }
  IMA_OID phba() { return id(IMA_OBJECT_TYPE_PHBA, kFunction0); }
  IMA_OID pnp() { return id(IMA_OBJECT_TYPE_PNP, kPnp0); }
  // The path below ROOT of the group an id names.
  std::string path_of(const IMA_OID& oid);
  // Makes the simulated network hold a target of that name at address:port,
  // so that the firmware's logins to it succeed.
  void reachable(const std::string& name, const IMA_IP_ADDRESS& address, uint16_t port) {
    ASSERT_EQ(fn<int(const char*, const unsigned char*, unsigned)>("vexo_ima_test_add_remote_target")(
                  name.c_str(), address.ipAddress, port),
              0);
  }
  template <typename F>
  F* fn(const char* name) {
    return host.fn<F>(name);
  }

  TestRoot root;
  ImaHost& host = ImaHost::instance();
};

}  // namespace vexo::test

namespace vexo::test {

// A static discovery target as the host gives it.
IMA_STATIC_DISCOVERY_TARGET static_target(const std::string& name, const IMA_IP_ADDRESS& address, uint16_t port);
IMA_TARGET_ADDRESS target_address(const IMA_IP_ADDRESS& address, uint16_t port);
IMA_IP_ADDRESS ipv4(uint8_t a, uint8_t b, uint8_t c, uint8_t d);
// 2001:db8::<last>
IMA_IP_ADDRESS ipv6(uint8_t last);

}  // namespace vexo::test
