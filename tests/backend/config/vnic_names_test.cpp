// vNIC groups of NIC and iSCSI functions: names from the switch, their status,
// and functions the firmware does not know as vNICs.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "backend/adapter/adapter_fixture.h"
#include "sim/config/vnic_firmware.h"

namespace vexo::test {
namespace {

// Changes the simulated firmware's vNIC record of a function and checks which property value or
// status code a read then gives. vnic() returns a reference to the live record of the first
// function of a kind, so a case can alter the answers after start, and read() fetches the property
// through the tree.
class VnicNamesTest : public AdapterTest {
 protected:
  static constexpr const char* kNicVnic = "Stoneweaver0/NICPhysicalHBA0/vNIC";
  static constexpr const char* kIscsiVnic = "Stoneweaver0/iSCSIPhysicalHBA0/Network/NICConfiguration/vNIC";

  sim::VnicFirmware& vnic(sim::FunctionKind kind) {
    for (sim::Function& f : controller().functions)
      if (f.kind == kind) return sim::vnics(f);
    throw std::runtime_error("no such function");
  }
  std::string read(const char* group, const char* property) const {
    return get(std::string(group) + "/" + property);
  }
};

TEST_F(VnicNamesTest, NamedFunctionsShowTheirStatus) {
  start("sw3");
  for (auto [group, kind] : {std::pair{kNicVnic, sim::FunctionKind::Nic}, {kIscsiVnic, sim::FunctionKind::Iscsi}}) {
    SCOPED_TRACE(group);
    sim::VnicFirmware& v = vnic(kind);
    v.named = true;
    v.name = "web-tier";
    v.outer_vlan = 300;
    v.min_bandwidth = 10;
    v.max_bandwidth = 400;
    EXPECT_EQ(read(group, "vNICEnabled"), "true");
    EXPECT_EQ(read(group, "vNICName"), "web-tier");
    // Reading the name sends command 120 too, so the journal is cleared here to leave only what
    // OuterVLANID sends.
    sim->clear_journal();
    EXPECT_EQ(read(group, "OuterVLANID"), "300");
    EXPECT_EQ(commands(1, 120), 1u) << "the status asks for the name first";
    EXPECT_EQ(read(group, "MinBandwidth"), "10");
    EXPECT_EQ(read(group, "MaxBandwidth"), "400");
  }
}

TEST_F(VnicNamesTest, UnknownToTheFirmwareIsNoVnic) {
  start("sw3");
  for (auto [group, kind] : {std::pair{kNicVnic, sim::FunctionKind::Nic}, {kIscsiVnic, sim::FunctionKind::Iscsi}}) {
    SCOPED_TRACE(group);
    // An unsupported function is an ordinary answer: the flag reads False, with a capital unlike
    // the true above, and the other properties read empty.
    vnic(kind).supported = false;
    EXPECT_EQ(read(group, "vNICEnabled"), "False");
    EXPECT_EQ(read(group, "vNICName"), "");
    EXPECT_EQ(read(group, "OuterVLANID"), "");
    EXPECT_EQ(read(group, "MaxBandwidth"), "");
  }
}

TEST_F(VnicNamesTest, ANameFillingItsFieldIsCutAtTheField) {
  start("sw3");
  sim::VnicFirmware& v = vnic(sim::FunctionKind::Nic);
  v.named = true;
  // The name has 88 + 6 = 94 characters. A full field leaves no room for a terminator, so the read
  // must stop at the field's length.
  v.name = std::string(88, 'n') + "BEYOND";
  EXPECT_EQ(read(kNicVnic, "vNICName"), std::string(88, 'n'));
}

TEST_F(VnicNamesTest, FailuresAndVelkor) {
  start("sw3");
  sim->fail_command(1, 120, 3, 0);
  u32 r = 0;
  get(std::string(kNicVnic) + "/vNICName", &r);
  EXPECT_EQ(r, 1u);
  EXPECT_EQ(status().first, 186u);
  // The status read asks for the name first, so the fault on 120 must go and the function must be
  // named before command 64 is reached.
  sim->clear_faults();
  vnic(sim::FunctionKind::Nic).named = true;
  sim->fail_command(1, 64, 3, 0);
  get(std::string(kNicVnic) + "/OuterVLANID", &r);
  EXPECT_EQ(status().first, 185u);
  // Ends the first adapter so that another can start in the same test. The framework calls
  // TearDown again at the end, so it must bear a second call.
  TearDown();

  start("velkor");
  get(std::string(kNicVnic) + "/vNICName", &r);
  EXPECT_EQ(r, 1u);
  EXPECT_EQ(status().first, 259u);
}

}  // namespace
}  // namespace vexo::test
