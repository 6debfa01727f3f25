// The iSCSI settings a client writes come back through a dump and its restore
// into a freshly started library on a fresh adapter.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "backend/iscsi/iscsi_backend_fixture.h"
#include "support/dump_text.h"
#include "sim/maintenance/maintenance_firmware.h"

namespace vexo::test {
namespace {

const std::string kTcpip = "Stoneweaver0/iSCSIPhysicalHBA0/Network/TCPIPConfiguration";
const std::string kIpv6 = kTcpip + "/IPv6Configuration";

class RoundTrip : public IscsiBackendTest {
 protected:
  std::string_view fixture() const override { return "tarquel-iscsi"; }
  static constexpr const char* kLhba = "Stoneweaver0/iSCSIPhysicalHBA0/LogicalHBA0";
  // Target0 added (its firmware session is Session0), then a Login of qualifier 42.
  void add_and_log_in() {
    ASSERT_EQ(act(std::string(kLhba) + "/AddTarget", {"iqn.2026-01.net.sim:disk0", "192.168.10.20"}), 0u)
        << status().second;
    ASSERT_EQ(act(std::string(kLhba) + "/Target0/Login", {nullptr, nullptr, nullptr, "42"}), 0u) << status().second;
  }
  // A fresh library on a fresh adapter without saved files, restored from text.
  void restart_and_restore(const std::string& text) {
    VEXO_exit();
    std::filesystem::remove_all(root.path("/scratch/Quorix"));
    std::filesystem::create_directories(root.path("/scratch/Quorix"));
    start(fixture());
    EXPECT_EQ(restore(text), 0u) << text;
  }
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
  const std::string lhba = kLhba;
  add_and_log_in();
  ASSERT_EQ(set(lhba + "/Target0/ETO", "90"), 0u) << status().second;
  const std::string configured = dump_writable();
  restart_and_restore(configured);
  EXPECT_EQ(get(lhba + "/Target0/TargetISCSIName"), "iqn.2026-01.net.sim:disk0");
  EXPECT_EQ(get(lhba + "/Target0/TargetPortal0/TargetPortNumber"), "3260");
  EXPECT_EQ(get(lhba + "/Target0/Session0/ISIDQualifier"), "0000");
  EXPECT_EQ(get(lhba + "/Target0/Session1/ISIDQualifier"), "002a");
  EXPECT_EQ(get(lhba + "/Target0/Session1/SessionStatus"), "Open");
  EXPECT_EQ(get(lhba + "/Target0/ETO"), "90");
  EXPECT_EQ(dump_writable(), configured);
}

// A boot session comes back marked: the restore's Login makes the session
// and its iSCSIBoot line marks it again, with the boot target in region 3.
TEST_F(RoundTrip, ABootSessionComesBackMarked) {
  const std::string lhba = kLhba;
  add_and_log_in();
  ASSERT_EQ(set(lhba + "/Target0/Session1/iSCSIBoot", "True"), 0u) << status().second;
  const std::string configured = dump_writable();
  restart_and_restore(configured);
  EXPECT_EQ(get(lhba + "/Target0/Session1/iSCSIBoot"), "True");
  EXPECT_EQ(get(lhba + "/Target0/Session0/iSCSIBoot"), "False");
  const std::vector<u8>& region3 = vexo::sim::maintenance(controller()).objects[vexo::sim::iscsi_region_object(0, 3)];
  EXPECT_NE(std::string(region3.begin(), region3.end()).find("iqn.2026-01.net.sim:disk0"), std::string::npos);
  EXPECT_EQ(dump_writable(), configured);
}

}  // namespace
}  // namespace vexo::test
