// Virtual functions of a NIC function: the instances follow the driver's VF
// table, reads show its entries, and writes run `ip` (recorded, never run).
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "backend/adapter/adapter_fixture.h"
#include "backend/adapter/addressing.h"
#include "backend/config/nic_function_handlers.h"
#include "sim/simulator.h"
#include "support/dump_text.h"

namespace vexo::test {
namespace {

using Argv = std::vector<std::string>;

class VirtualFunctionsTest : public AdapterTest {
 protected:
  static constexpr const char* kPF = "Stoneweaver0/NICPhysicalHBA0";

  // The sw3 fixture whose first NIC function reports `vfs` VFs; entry n has
  // VLAN 100 + n, rate 25 + n (units of 10), MAC 02:00:00:00:00:n and its link
  // up for even n.
  void start_with(u8 vfs, const char* ifname = nullptr) {
    load("sw3");
    sim::Function& f = pf();
    f.vf_count = vfs;
    for (u8 n = 0; n < f.vfs.size(); ++n) {
      f.vfs[n] = {};
      f.vfs[n].mac[0] = 2;
      f.vfs[n].mac[5] = n;
      f.vfs[n].vlan_id = static_cast<u16>(100 + n);
      f.vfs[n].qos = static_cast<u16>(25 + n);
      f.vfs[n].link = n % 2 == 0 ? 1 : 0;
    }
    if (ifname) {
      f.ifname = ifname;
      sim->sync();
    }
    ASSERT_EQ(VEXO_init(), 0u);
  }
  sim::Function& pf() {
    for (sim::Function& f : controller().functions)
      if (f.kind == sim::FunctionKind::Nic) return f;
    throw std::runtime_error("no NIC function");
  }
  std::string vf(int n) const { return std::string(kPF) + "/NICLogicalHBA" + std::to_string(n); }
  std::vector<Argv> ip_calls() const {
    std::vector<Argv> calls;
    for (const Argv& c : sim->tools().calls())
      if (!c.empty() && c[0] == "ip") calls.push_back(c);
    return calls;
  }
  std::string ifname() const { return cached(kPF, "IfName"); }
};

TEST_F(VirtualFunctionsTest, InstancesFollowTheDriversTable) {
  start_with(4);
  std::vector<std::string> vfs;
  for (const std::string& g : child_groups(kPF))
    if (g.rfind("NICLogicalHBA", 0) == 0) vfs.push_back(g);
  EXPECT_EQ(vfs, (std::vector<std::string>{"NICLogicalHBA0", "NICLogicalHBA1", "NICLogicalHBA2", "NICLogicalHBA3"}));
  EXPECT_EQ(get(vf(2) + "/TxRate"), "270");
  EXPECT_EQ(get(vf(2) + "/VLANID"), "102");
  EXPECT_EQ(get(vf(3) + "/MACAddress"), "02:00:00:00:00:03");
  EXPECT_EQ(get(vf(2) + "/LinkStatus"), "Up");
  EXPECT_EQ(get(vf(3) + "/LinkStatus"), "Down");

  // A refresh after the count dropped keeps only the VFs still there.
  pf().vf_count = 2;
  u32 tag = 0;
  ASSERT_TRUE(find(kPF, &tag));
  ASSERT_EQ(VEXO_refresh_group(tag), 0u);
  vfs.clear();
  for (const std::string& g : child_groups(kPF))
    if (g.rfind("NICLogicalHBA", 0) == 0) vfs.push_back(g);
  EXPECT_EQ(vfs, (std::vector<std::string>{"NICLogicalHBA0", "NICLogicalHBA1"}));
}

TEST_F(VirtualFunctionsTest, NoMoreInstancesThanTheTableHolds) {
  start_with(200);
  size_t count = 0;
  for (const std::string& g : child_groups(kPF)) count += g.rfind("NICLogicalHBA", 0) == 0;
  EXPECT_EQ(count, 60u);
  EXPECT_EQ(get(vf(59) + "/VLANID"), "159");
}

TEST_F(VirtualFunctionsTest, AnEntryBeyondTheCountIsNotRead) {
  start_with(4);
  char out[256] = "untouched";
  const i32 index = function_index_of(node(kPF));
  ASSERT_GE(index, 0);
  EXPECT_EQ(VEXO_get_vf_params(static_cast<u32>(index), 3, out, "VLANID"), 0u);
  EXPECT_STREQ(out, "103");
  std::snprintf(out, sizeof out, "untouched");
  EXPECT_EQ(VEXO_get_vf_params(static_cast<u32>(index), 4, out, "VLANID"), 1u) << "number_vfs is 4";
  EXPECT_EQ(VEXO_get_vf_params(static_cast<u32>(index), 60, out, "VLANID"), 1u) << "the table holds 60";
  EXPECT_STREQ(out, "untouched");
}

TEST_F(VirtualFunctionsTest, WritesRunIpWithTheSettings) {
  start_with(4);
  const std::string dev = ifname();
  ASSERT_FALSE(dev.empty());
  sim->tools().clear();
  EXPECT_EQ(set(vf(2) + "/TxRate", "500"), 0u);
  EXPECT_EQ(set(vf(1) + "/VLANID", "0x64"), 0u) << "the engine reads 0x64 as 100";
  EXPECT_EQ(set(vf(3) + "/MACAddress", "aa-bb-cc-dd-ee-ff"), 0u);
  const std::vector<Argv> expected = {
      {"ip", "link", "set", "dev", dev, "vf", "2", "vlan", "102", "rate", "500"},
      {"ip", "link", "set", "dev", dev, "vf", "1", "vlan", "100"},
      {"ip", "link", "set", "dev", dev, "vf", "3", "mac", "aa:bb:cc:dd:ee:ff"},
  };
  EXPECT_EQ(ip_calls(), expected);
  EXPECT_EQ(sim->tools().relative_calls(), 0u);
  // The simulated host applied each command to the driver's table, as a host
  // would: a read after the set shows it.
  EXPECT_EQ(get(vf(2) + "/TxRate"), "500");
  EXPECT_EQ(get(vf(1) + "/VLANID"), "100");
  EXPECT_EQ(get(vf(3) + "/MACAddress"), "aa:bb:cc:dd:ee:ff");
  EXPECT_EQ(get(vf(2) + "/VLANID"), "102") << "only the VF named changes";
}

// A command the tool refuses changes nothing on the host; one for another
// interface or beyond the VFs the driver reports is no command for this table.
TEST_F(VirtualFunctionsTest, OnlyASuccessfulIpRunChangesTheTable) {
  start_with(2);
  sim->tools().reply({"ip"}, {2, "", "RTNETLINK answers: Operation not supported\n"});
  EXPECT_EQ(set(vf(0) + "/VLANID", "7"), 1u);
  EXPECT_EQ(pf().vfs[0].vlan_id, 100);
  sim->tools().reply({"ip"}, {0, "", ""});
  const vexo::host::ToolResult other =
      sim->tools().run({"/sbin/ip", "link", "set", "dev", "vmnic9", "vf", "0", "vlan", "9"}, 0);
  EXPECT_EQ(other.exit_code(), 0);
  sim->tools().run({"/sbin/ip", "link", "set", "dev", ifname(), "vf", "2", "vlan", "9"}, 0);
  EXPECT_EQ(pf().vfs[0].vlan_id, 100);
  EXPECT_EQ(pf().vfs[2].vlan_id, 102) << "VF 2 is not reported";
}

// A VF without a rate limit has no TxRate of the property's rule (1 to 10000):
// it reads "N/A", and a dump holding that restores. Writing the value a VF
// holds runs nothing, so a fresh start's restore of its own dump runs no ip.
TEST_F(VirtualFunctionsTest, NoRateLimitReadsNotAvailableAndUnchangedValuesRunNothing) {
  start_with(2);
  pf().vfs[1].qos = 0;
  EXPECT_EQ(get(vf(1) + "/TxRate"), "N/A");
  EXPECT_EQ(get(vf(0) + "/TxRate"), "250");
  const std::string dump = dump_writable_text();
  EXPECT_NE(dump.find("/NICLogicalHBA1/TxRate|N/A\n"), std::string::npos) << dump;

  VEXO_exit();
  ASSERT_EQ(VEXO_init(), 0u);
  sim->tools().clear();
  EXPECT_EQ(restore_text(dump), 0u) << status().second;
  EXPECT_TRUE(ip_calls().empty());

  EXPECT_EQ(set(vf(0) + "/TxRate", "250"), 0u);
  EXPECT_EQ(set(vf(0) + "/VLANID", "0x64"), 0u);
  EXPECT_EQ(set(vf(0) + "/MACAddress", "02-00-00-00-00-00"), 0u);
  EXPECT_TRUE(ip_calls().empty());
  EXPECT_EQ(set(vf(1) + "/TxRate", "250"), 0u);
  EXPECT_EQ(ip_calls().size(), 1u) << "a rate where there was none";
  EXPECT_EQ(get(vf(1) + "/TxRate"), "250");
}

TEST_F(VirtualFunctionsTest, RefusedValuesRunNothing) {
  start_with(4);
  sim->tools().clear();
  EXPECT_NE(set(vf(1) + "/VLANID", "4095"), 0u);
  EXPECT_NE(set(vf(1) + "/MACAddress", "zz:zz:zz:zz:zz:zz"), 0u);
  EXPECT_EQ(status().first, 17u);
  EXPECT_TRUE(ip_calls().empty());
}

TEST_F(VirtualFunctionsTest, HostileInterfaceNamesAreRefused) {
  // Whether the host's name reaches IfName or not, ip never sees it.
  for (const char* name : {"-x", "a b", "averylongname", "averylong"}) {
    SCOPED_TRACE(name);
    start_with(2, name);
    sim->tools().clear();
    EXPECT_EQ(set(vf(0) + "/VLANID", "5"), 1u) << "IfName " << ifname();
    EXPECT_TRUE(ip_calls().empty());
    TearDown();
  }
  // A keyword-like name is a name: it follows dev.
  start_with(2, "up");
  ASSERT_EQ(ifname(), "up");
  sim->tools().clear();
  ASSERT_EQ(set(vf(0) + "/VLANID", "5"), 0u);
  EXPECT_EQ(ip_calls(), (std::vector<Argv>{{"ip", "link", "set", "dev", "up", "vf", "0", "vlan", "5"}}));
}

TEST_F(VirtualFunctionsTest, AFailedIpRunIsReported) {
  start_with(2);
  sim->tools().reply({"ip"}, {2, "", "RTNETLINK answers: Operation not supported\n"});
  EXPECT_EQ(set(vf(0) + "/VLANID", "7"), 1u);
  EXPECT_EQ(status(), (std::pair<u32, std::string>{1u, "The ip command failed with exit status 2."}));
}

}  // namespace
}  // namespace vexo::test
