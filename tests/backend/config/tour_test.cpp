// The client's tour on an adapter with profiles shows a port of the active and
// the configured profile, the reboot notice of SetProfileId and an edited
// protocol; on a multichannel adapter also a port's channels, a changed
// bandwidth and the reboot notice of an SR-IOV change; on a function with
// virtual functions a VLAN set and read back.
#include <gtest/gtest.h>

#include "support/run_program.h"
#include "support/test_root.h"

namespace vexo::test {
namespace {

TEST(ProfileTour, ShowsProfilesTheRebootNoticeAndAnEdit) {
  TestRoot tmp;
  const Outcome o = run_program({build_dir() + "/tools/vexocli", "--adapter", "tarquel"}, "",
                                {"TMPDIR=" + tmp.dir()});
  ASSERT_EQ(o.exit_code, 0) << o.err;
  const std::string pm = "/Stoneweaver0/ProfileManagement";
  for (const std::string& part : {
           "$ vexocli --adapter tarquel show " + pm + "/ActiveProfile/Port0 -l 2\n",
           std::string("\n  Function0/\n    Protocol = NIC\n"),
           "$ vexocli --adapter tarquel show " + pm + "/ConfiguredProfile/Port0 -l 2\n",
           "Protocol=NIC+RoCE\n$ vexocli --adapter tarquel get " + pm +
               "/ConfiguredProfile/Port0/Function0/Protocol\nNIC+RoCE\n",
       })
    EXPECT_NE(o.out.find(part), std::string::npos) << part << "\n" << o.out;
  EXPECT_NE(o.err.find("status 280: Profile configured successfully. Please reboot your system for the changes to take "
                       "effect."),
            std::string::npos)
      << o.err;
  EXPECT_NE(o.err.find("Protocol: status 6: Invalid value."), std::string::npos) << o.err;
}

TEST(ChannelTour, ShowsAPortsChannelsAChangedBandwidthAndTheRebootNotice) {
  TestRoot tmp;
  const Outcome o = run_program({build_dir() + "/tools/vexocli", "--adapter", "tarquel-npar"}, "",
                                {"TMPDIR=" + tmp.dir()});
  ASSERT_EQ(o.exit_code, 0) << o.err;
  const std::string cm = "/Stoneweaver0/PortDiscoveryAndConfiguration0/ChannelManagement";
  for (const std::string& part : {
           "$ vexocli --adapter tarquel-npar show " + cm + " -l 2\n",
           std::string("  Channel1/\n    FunctionNumber = 0x2\n"),
           std::string("    MaxBandWidth = 50\n"),
           "$ vexocli --adapter tarquel-npar get " + cm + "/Channel1/MaxBandWidth\n100\n",
           std::string("$ vexocli --adapter tarquel-npar get /Stoneweaver0/NICPhysicalHBA0/MaxBitsPerSecond\n50\n"),
       })
    EXPECT_NE(o.out.find(part), std::string::npos) << part << "\n" << o.out;
  EXPECT_NE(o.err.find("status 252: Changed the SRIOV state successfully. Please reboot the machine for changes to "
                       "take effect."),
            std::string::npos)
      << o.err;
}

TEST(NcsiTour, ShowsTheNcsiSetsAndAChangedWakeOnLan) {
  TestRoot tmp;
  const Outcome o =
      run_program({build_dir() + "/tools/vexocli", "--adapter", "sw2-nic"}, "", {"TMPDIR=" + tmp.dir()});
  ASSERT_EQ(o.exit_code, 0) << o.err;
  const std::string ncsi = "/Stoneweaver0/NCSI";
  for (const std::string& part : {
           "$ vexocli --adapter sw2-nic show " + ncsi + " -l 2\n",
           std::string("  NCSISupport = Supported\n"),
           std::string("    Port0MAC = 02:5e:0c:00:00:00\n"),
           "$ vexocli --adapter sw2-nic get " + ncsi + "/NCSIDynamicConfiguration0/EnableWOLPort1\nYes\n",
       })
    EXPECT_NE(o.out.find(part), std::string::npos) << part << "\n" << o.out;
}

// The VF step reads the VLAN back: the simulated host applied the ip command.
TEST(VfTour, ShowsTheVlanSetAndReadBack) {
  TestRoot tmp;
  const Outcome o =
      run_program({build_dir() + "/tools/vexocli", "--adapter", "nic-vfs"}, "", {"TMPDIR=" + tmp.dir()});
  ASSERT_EQ(o.exit_code, 0) << o.err;
  const std::string vf = "/Stoneweaver0/NICPhysicalHBA0/NICLogicalHBA1/VLANID";
  EXPECT_NE(o.out.find("$ vexocli --adapter nic-vfs set " + vf + "=200\n# the host tool it ran: ip link set dev "),
            std::string::npos)
      << o.out;
  EXPECT_NE(o.out.find("$ vexocli --adapter nic-vfs get " + vf + "\n200\n"), std::string::npos) << o.out;
}

}  // namespace
}  // namespace vexo::test
