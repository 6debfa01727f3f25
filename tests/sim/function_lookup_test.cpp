// The function a driver request addresses, found by iSCSI node number or PCI
// address, follows every change of the functions: added, removed (the later
// ones move up), marked absent, moved to another number or address, even
// through the public members without sync().
#include <gtest/gtest.h>

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "sim/adapter/firmware.h"
#include "sim/simulator.h"
#include "support/test_root.h"
#include "transport/driver_records.h"

namespace vexo::test {
namespace {

class SimFunctionLookup : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim::load_fixture(sim, "sw3"));  // iSCSI functions 0 and 1, NIC functions 2 and 3
    nic_fd = open_node("sw_esx_nic");
    ASSERT_GE(nic_fd, 0);
  }
  void TearDown() override { sim.close(nic_fd); }

  int open_node(const std::string& name) {
    return sim.open((root.dir() + "/vmfs/devices/char/vmkdriver/" + name).c_str(), O_RDWR);
  }
  sim::Function& function(size_t k) { return sim.controllers()[0].functions.at(k); }
  // The MTU the NIC driver reports for a PCI address; -1 when it refuses.
  int mtu_at(u8 bus, u8 device, u8 fn) {
    char_info info{};
    info.bus = bus;
    info.device = device;
    info.function = fn;
    if (sim.ioctl(nic_fd, transport::kReqDriverInfo, &info) != 0) return -1;
    u16 mtu = 0;
    std::memcpy(&mtu, &info.dinfo[kDinfoMtu], 2);
    return mtu;
  }
  int mtu_of(const sim::Function& f) { return mtu_at(f.bus, f.device, f.function); }
  // The vmhba name the iSCSI driver gives on a node's descriptor; "" when it refuses.
  std::string vmhba_on(int fd) {
    char name[32] = {};
    return sim.ioctl(fd, transport::kReqVmhbaName, name) == 0 ? name : "";
  }

  TestRoot root;
  sim::Simulator sim{root.dir()};
  int nic_fd = -1;
};

TEST_F(SimFunctionLookup, NicFunctionsAreFoundWhereverTheyAreNow) {
  function(2).mtu = 1502;
  function(3).mtu = 1503;
  EXPECT_EQ(mtu_of(function(2)), 1502);
  EXPECT_EQ(mtu_of(function(3)), 1503);

  // Moved through the public members: the old address names nothing.
  const sim::Function moved_from = function(3);
  function(3).device = 9;
  EXPECT_EQ(mtu_of(moved_from), -1);
  EXPECT_EQ(errno, ENODEV);
  EXPECT_EQ(mtu_at(function(3).bus, 9, function(3).function), 1503);

  // Removing the first NIC function moves the second one up.
  const sim::Function removed = function(2);
  sim.remove_function(0, 2);
  EXPECT_EQ(mtu_of(removed), -1);
  EXPECT_EQ(mtu_of(function(2)), 1503);

  // One added at run time, and another controller's.
  sim::Function& added = sim.add_function(0, sim::FunctionKind::Nic);
  added.mtu = 1600;
  EXPECT_EQ(mtu_of(added), 1600);
  sim::Controller& other = sim.add_controller({sim::Asic::Sw3, "", 2, 0, 1, 9});
  other.functions[0].mtu = 1700;
  EXPECT_EQ(mtu_of(other.functions[0]), 1700);
  EXPECT_EQ(mtu_of(function(2)), 1503);

  // An iSCSI function at a NIC function's address is not the NIC function.
  const sim::Function iscsi = function(0);
  EXPECT_EQ(mtu_at(iscsi.bus, iscsi.device, iscsi.function), -1);
}

TEST_F(SimFunctionLookup, IscsiNodesFollowPresenceRemovalAndRenumbering) {
  const int first = open_node("sw2iscsi_" + std::to_string(function(0).node));
  const int second = open_node("sw2iscsi_" + std::to_string(function(1).node));
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  const std::string first_name = function(0).vmhba, second_name = function(1).vmhba;
  EXPECT_EQ(vmhba_on(first), first_name);
  EXPECT_EQ(vmhba_on(second), second_name);

  function(0).present = false;  // no sync: the node file stays, the function is gone
  EXPECT_EQ(vmhba_on(first), "");
  EXPECT_EQ(errno, ENODEV);
  function(0).present = true;
  EXPECT_EQ(vmhba_on(first), first_name);

  // The second function takes another node number.
  const int old_number = function(1).node;
  function(1).node = 40;
  EXPECT_EQ(vmhba_on(second), "") << "node " << old_number << " is no function now";
  sim.sync();
  const int renumbered = open_node("sw2iscsi_40");
  ASSERT_GE(renumbered, 0);
  EXPECT_EQ(vmhba_on(renumbered), second_name);

  sim.remove_function(0, 0);  // the renumbered one moves up
  EXPECT_EQ(vmhba_on(first), "");
  EXPECT_EQ(vmhba_on(renumbered), second_name);
  for (int fd : {first, second, renumbered}) sim.close(fd);
}

}  // namespace
}  // namespace vexo::test
