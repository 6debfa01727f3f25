// The writable NIC-function settings come back through a dump and its restore
// into a freshly started library on a fresh adapter: the iSCSI QoS limits and
// the dynamic NC-SI settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "backend/adapter/adapter_fixture.h"
#include "support/dump_text.h"

namespace vexo::test {
namespace {

// The dump's lines of the QoS limits and the NC-SI settings.
std::string dump_writable() {
  const std::string all = dump_writable_text();
  std::string ours;
  for (size_t at = 0; at < all.size();) {
    const size_t end = std::min(all.find('\n', at), all.size() - 1) + 1;
    const std::string line = all.substr(at, end - at);
    if (line.find("/iSCSIQoS/") != std::string::npos || line.find("/NCSI/") != std::string::npos) ours += line;
    at = end;
  }
  return ours;
}

class NicSettingsRoundTrip : public AdapterTest {};

TEST_F(NicSettingsRoundTrip, QosLimitsAndDynamicNcsiSettingsComeBack) {
  start("sw2-iscsi");
  const std::string qos = "Stoneweaver0/iSCSIPhysicalHBA0/LogicalHBA0/iSCSIQoS";
  const std::string ncsi = "Stoneweaver0/NCSI/NCSIDynamicConfiguration0";
  ASSERT_EQ(set(qos + "/MaxBytesPerSecond", "640"), 0u);
  ASSERT_EQ(set(qos + "/MaxIosPerSecond", "200"), 0u);
  ASSERT_EQ(set(ncsi + "/Port1MAC", "02:77:66:55:44:33"), 0u);
  ASSERT_EQ(set(ncsi + "/EnableWOLPort1", "Yes"), 0u);
  ASSERT_EQ(set(ncsi + "/MgmtVLANId", "300"), 0u);
  get(ncsi + "/Port1MAC");
  get(ncsi + "/MgmtVLANId");
  const std::string configured = dump_writable();
  ASSERT_NE(configured.find("MaxBytesPerSecond"), std::string::npos) << configured;
  ASSERT_NE(configured.find("EnableWOLPort1"), std::string::npos) << configured;

  TearDown();
  start("sw2-iscsi");
  EXPECT_EQ(get(qos + "/MaxBytesPerSecond"), "0");
  EXPECT_EQ(restore_text(configured), 0u) << configured;
  EXPECT_EQ(dump_writable(), configured);
  EXPECT_EQ(get(qos + "/MaxBytesPerSecond"), "640");
  EXPECT_EQ(get(qos + "/MaxIosPerSecond"), "200");
  EXPECT_EQ(get(ncsi + "/Port1MAC"), "02:77:66:55:44:33");
  EXPECT_EQ(get(ncsi + "/EnableWOLPort1"), "Yes");
  EXPECT_EQ(get(ncsi + "/MgmtVLANId"), "300");
}

}  // namespace
}  // namespace vexo::test
