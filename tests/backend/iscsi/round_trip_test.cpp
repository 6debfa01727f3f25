// The iSCSI settings a client writes come back through a dump and its restore
// into a freshly started library on a fresh adapter.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "backend/iscsi/iscsi_backend_fixture.h"

namespace vexo::test {
namespace {

const std::string kTcpip = "Stoneweaver0/iSCSIPhysicalHBA0/Network/TCPIPConfiguration";
const std::string kIpv6 = kTcpip + "/IPv6Configuration";

class RoundTrip : public IscsiBackendTest {
 protected:
  std::string_view fixture() const override { return "tarquel-iscsi"; }
};

TEST_F(RoundTrip, GatewaysComeBackAndNoneStaysNone) {
  const std::string untouched = dump_writable();
  ASSERT_EQ(set(kTcpip + "/DefaultGateway", "192.168.1.1"), 0u);
  ASSERT_EQ(set(kIpv6 + "/DefaultIPv6Gateway", "fe80::fe"), 0u);
  const std::string configured = dump_writable();
  for (const std::string& text : {untouched, configured}) {
    VEXO_exit();
    start(fixture());
    EXPECT_EQ(restore(text), 0u) << text;
    EXPECT_EQ(dump_writable(), text);
  }
  EXPECT_EQ(get(kTcpip + "/DefaultGateway"), "192.168.1.1");
  EXPECT_EQ(get(kIpv6 + "/DefaultIPv6Gateway"), "FE80:0000:0000:0000:0000:0000:0000:00FE");
  EXPECT_EQ(set(kIpv6 + "/DefaultIPv6Gateway", "0::0"), 1u) << "a gateway is not set away to none";
  EXPECT_EQ(last_code(), 17u);
}

// Targets added and logged in come back through the actions that made them:
// AddTarget for the Target, Login for each Session (its qualifier as it was).
TEST_F(RoundTrip, TargetsAndSessionsComeBackThroughTheirActions) {
  const std::string lhba = "Stoneweaver0/iSCSIPhysicalHBA0/LogicalHBA0";
  ASSERT_EQ(act(lhba + "/AddTarget", {"iqn.2026-01.net.sim:disk0", "192.168.10.20"}), 0u) << status().second;
  ASSERT_EQ(act(lhba + "/Target0/Login", {nullptr, nullptr, nullptr, "42"}), 0u) << status().second;
  ASSERT_EQ(set(lhba + "/Target0/ETO", "90"), 0u) << status().second;
  const std::string configured = dump_writable();
  VEXO_exit();
  std::filesystem::remove_all(root.path("/scratch/Quorix"));
  std::filesystem::create_directories(root.path("/scratch/Quorix"));
  start(fixture());
  EXPECT_EQ(restore(configured), 0u) << configured;
  EXPECT_EQ(get(lhba + "/Target0/TargetISCSIName"), "iqn.2026-01.net.sim:disk0");
  EXPECT_EQ(get(lhba + "/Target0/TargetPortal0/TargetPortNumber"), "3260");
  EXPECT_EQ(get(lhba + "/Target0/Session0/ISIDQualifier"), "0000");
  EXPECT_EQ(get(lhba + "/Target0/Session1/ISIDQualifier"), "002a");
  EXPECT_EQ(get(lhba + "/Target0/Session1/SessionStatus"), "Open");
  EXPECT_EQ(get(lhba + "/Target0/ETO"), "90");
  EXPECT_EQ(dump_writable(), configured);
}

}  // namespace
}  // namespace vexo::test
