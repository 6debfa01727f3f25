// LogicalHBA0 at start-up: one under every iSCSI function, the configuration
// signature deciding over the saved initiator login options, and the saved
// targets and SendTargets portals brought back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "backend/adapter/adapter_fixture.h"
#include "backend/adapter/prop_util.h"
#include "sim/iscsi/iscsi_state.h"

namespace vexo::test {
namespace {

const std::string kKey0 = "Stoneweaver0,iSCSIPhysicalHBA0,LogicalHBA0";
const std::string kKey1 = "Stoneweaver0,iSCSIPhysicalHBA1,LogicalHBA0";
std::string default_line(const std::string& key) {
  return key + ",Yes,Yes,None,None,None,,,,,Prohibited,Prohibited,Prohibited\n";
}
std::string target_line(const std::string& key, const std::string& name, const std::string& address,
                        const std::string& port, const std::string& qualifier = "", const std::string& type = "Static",
                        const std::string& digest = "None") {
  return key + "," + name + "," + address + "," + port + "," + qualifier + ",iqn.vd,Yes,No," + digest +
         ",None,One-Way CHAP,,,tname,TargetSecret1," + type + ",Required,,,True\n";
}

class LhbaStartup : public AdapterTest {
 protected:
  u32 signature(size_t k = 0) {
    u32 s = 0;
    std::memcpy(&s, fw(k).config_signature, sizeof s);
    return s;
  }
  void set_signature(size_t k, u32 s) { std::memcpy(fw(k).config_signature, &s, sizeof s); }
  std::string file(const std::string& name) { return root.read("/scratch/Quorix/" + name); }
  void restart() {
    VEXO_exit();
    ASSERT_EQ(VEXO_init(), 0u);
  }
};

TEST_F(LhbaStartup, EveryIscsiFunctionGetsItsLogicalHba) {
  start("sw3");
  for (const char* f : {"Stoneweaver0/iSCSIPhysicalHBA0", "Stoneweaver0/iSCSIPhysicalHBA1"}) {
    const std::string lhba = std::string(f) + "/LogicalHBA0";
    ASSERT_TRUE(exists(lhba)) << f;
    EXPECT_EQ(cached(lhba, "Enabled"), "True");
    EXPECT_EQ(node(lhba)->u.group->persist_action, nullptr) << "not persistent";
    EXPECT_EQ(cached(lhba + "/InitiatorLoginOptions", "HeaderDigest"), "None");
  }
  EXPECT_EQ(cached("Stoneweaver0/iSCSIPhysicalHBA0/LogicalHBA0", "IfName"), controller().functions[0].vmhba);
  EXPECT_EQ(cached("Stoneweaver0/iSCSIPhysicalHBA1/LogicalHBA0", "IfName"), controller().functions[1].vmhba);
  EXPECT_EQ(file("intr_logopts.txt"), default_line(kKey0) + default_line(kKey1));
  EXPECT_EQ(signature(), 3u);
  EXPECT_EQ(get("Stoneweaver0/iSCSIPhysicalHBA0/Network/TCPIPConfiguration/InitiatorIPAddress"), "0.0.0.0");
}

TEST_F(LhbaStartup, TheSignatureDecidesOverTheSavedInitiatorOptions) {
  load("sw3");
  root.write("/scratch/Quorix/intr_logopts.txt",
             kKey0 + ",No,Yes,CRC32C,None,None,,,,,Prohibited,Prohibited,Prohibited\n");
  ASSERT_EQ(VEXO_init(), 0u);
  EXPECT_EQ(file("intr_logopts.txt"), default_line(kKey0) + default_line(kKey1)) << "signature 0: not ours";
  root.write("/scratch/Quorix/intr_logopts.txt",
             kKey0 + ",No,Yes,CRC32C,None,None,,,,,Prohibited,Prohibited,Prohibited\n" + default_line(kKey1));
  restart();
  EXPECT_EQ(cached("Stoneweaver0/iSCSIPhysicalHBA0/LogicalHBA0/InitiatorLoginOptions", "HeaderDigest"), "CRC32C");
  EXPECT_EQ(cached("Stoneweaver0/iSCSIPhysicalHBA0/LogicalHBA0/InitiatorLoginOptions", "InitialR2T"), "No");
  EXPECT_EQ(file("intr_logopts.txt"),
            kKey0 + ",No,Yes,CRC32C,None,None,,,,,Prohibited,Prohibited,Prohibited\n" + default_line(kKey1));
}

TEST_F(LhbaStartup, ASecondControllerNotOursDeletesTheFirstControllersLines) {
  load("two-on-bus");
  set_signature(0, 3);
  ASSERT_EQ(VEXO_init(), 0u);
  EXPECT_EQ(file("intr_logopts.txt"), default_line("Stoneweaver1,iSCSIPhysicalHBA0,LogicalHBA0"));
  EXPECT_TRUE(exists("Stoneweaver0/iSCSIPhysicalHBA0/LogicalHBA0"));
  EXPECT_TRUE(exists("Stoneweaver1/iSCSIPhysicalHBA0/LogicalHBA0"));
  restart();
  EXPECT_EQ(file("intr_logopts.txt"), default_line("Stoneweaver1,iSCSIPhysicalHBA0,LogicalHBA0") +
                                          default_line("Stoneweaver0,iSCSIPhysicalHBA0,LogicalHBA0"));
}

TEST_F(LhbaStartup, SavedTargetsAndPortalsComeBack) {
  load("sw3");
  const std::string other = target_line(kKey1, "iqn.other", "10.0.0.9", "3260");
  root.write("/scratch/Quorix/savetgt.txt",
             target_line(kKey0, "iqn.t1", "10.0.0.1", "3260", "", "Static", "CRC32C") +
                 target_line(kKey0, "iqn.t1", "10.0.0.1", "0") + target_line(kKey0, "iqn.t2", "", "3260") + other +
                 target_line(kKey0, "iqn.t3", "10.0.0.3", "3260", "5", "Discovered"));
  const std::string portal = kKey0 + ",10.0.0.5,3260,02-5e-00-00-00-01,Yes,Yes,None,None,None,,,,,,,\n";
  root.write("/scratch/Quorix/savestp.txt", portal + portal);
  ASSERT_EQ(VEXO_init(), 0u);
  const std::string lhba = "Stoneweaver0/iSCSIPhysicalHBA0/LogicalHBA0";
  EXPECT_EQ(cached(lhba + "/Target0", "TargetISCSIName"), "iqn.t1");
  EXPECT_EQ(cached(lhba + "/Target0/TargetPortal0", "TargetIPAddress"), "10.0.0.1");
  EXPECT_FALSE(exists(lhba + "/Target0/TargetPortal1"));
  EXPECT_EQ(cached(lhba + "/Target0/TargetLoginOptions", "HeaderDigest"), "CRC32C");
  EXPECT_EQ(cached(lhba + "/Target0/TargetLoginOptions", "HeaderParam"), "Prohibited");
  EXPECT_EQ(cached(lhba + "/Target0/TargetLoginOptions/Authentication", "TargetSecret"), "TargetSecret1");
  EXPECT_EQ(cached(lhba + "/Target0/TargetLoginOptions/Authentication", "CHAPParam"), "Required");
  EXPECT_NE(node(lhba + "/Target0")->u.group->persist_action, nullptr) << "made as AddTarget makes it";
  EXPECT_EQ(cached(lhba + "/Target1", "TargetISCSIName"), "iqn.t3");
  EXPECT_EQ(cached(lhba + "/Target1", "TargetType"), "Discovered");
  EXPECT_FALSE(exists(lhba + "/Target2"));
  EXPECT_EQ(file("savetgt.txt"), target_line(kKey0, "iqn.t1", "10.0.0.1", "3260", "", "Static", "CRC32C") + other +
                                     target_line(kKey0, "iqn.t3", "10.0.0.3", "3260", "5", "Discovered"))
      << "lines with port 0 or an empty address are removed";
  EXPECT_TRUE(exists(lhba + "/Discovery/SendTargetPortal0"));
  EXPECT_TRUE(exists(lhba + "/Discovery/SendTargetPortal1")) << "two equal lines give two portals";
  EXPECT_EQ(cached(lhba + "/Discovery/SendTargetPortal1", "IPAddress"), "10.0.0.5");
  EXPECT_EQ(cached(lhba + "/Discovery/SendTargetPortal1/SendTargetPortalLoginOptions", "DataParam"), "Prohibited");
  EXPECT_TRUE(exists("Stoneweaver0/iSCSIPhysicalHBA1/LogicalHBA0/Target0"));
}

// The lines the LogicalHBAs lack go behind what the file holds, as a line
// appended for each would: after a last line without its line feed too.
TEST_F(LhbaStartup, MissingInitiatorLinesGoBehindWhatTheFileHolds) {
  const std::string foreign =
      "Stoneweaver9,iSCSIPhysicalHBA0,LogicalHBA0,No,No,None,None,None,,,,,Prohibited,Prohibited,Prohibited";
  load("sw3");
  set_signature(0, 3);
  root.write("/scratch/Quorix/intr_logopts.txt", foreign);
  ASSERT_EQ(VEXO_init(), 0u);
  EXPECT_EQ(file("intr_logopts.txt"), foreign + "\n" + default_line(kKey0) + default_line(kKey1));
  EXPECT_EQ(cached("Stoneweaver0/iSCSIPhysicalHBA1/LogicalHBA0/InitiatorLoginOptions", "InitialR2T"), "Yes");
}

}  // namespace
}  // namespace vexo::test
