// iSNS on the simulated function: a configured server, one found through
// DHCP, iSNSEnabled, and the deletion of the entry that holds an instance's
// server.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "backend/iscsi/iscsi_backend_fixture.h"
#include "backend/iscsi/isns.h"
#include "sim/iscsi/target_state.h"

namespace vexo::test {
namespace {

const std::string kIsns = "Stoneweaver0/iSCSIPhysicalHBA0/iSNS";

class Isns : public IscsiBackendTest {
 protected:
  discovery_params& fw() { return vexo::sim::iscsi_network(controller(), 0).discovery; }
  hm_node* isns() { return internal_get_node(function(0), "iSNS", NODE_GROUP); }
};

TEST_F(Isns, ConfigureDiscoverThroughDhcpAndDelete) {
  ASSERT_EQ(act(kIsns + "/ConfigureiSNSServer", {"192.168.10.41"}), 0u) << status().second;
  EXPECT_EQ(get(kIsns + "/iSNSServer0/IPAddress"), "192.168.10.41");
  EXPECT_EQ(get(kIsns + "/iSNSServer0/PortNumber"), "3205");
  EXPECT_EQ(fw().server_count, 1u);
  EXPECT_EQ(fw().flags & 0x50, 0x10u);
  EXPECT_EQ(act(kIsns + "/ConfigureiSNSServer", {"192.168.10.42"}), 1u) << "one server on sw3";
  EXPECT_EQ(last_code(), 81u);
  EXPECT_EQ(act(kIsns + "/ConfigureiSNSServer", {"isns.example"}), 1u);

  ASSERT_EQ(act(kIsns + "/DeleteiSNSServer", {"0"}), 0u) << status().second;
  EXPECT_FALSE(exists(kIsns + "/iSNSServer0"));
  EXPECT_EQ(fw().server_count, 0u);
  EXPECT_EQ(act(kIsns + "/DeleteiSNSServer", {"0"}), 1u);
  EXPECT_EQ(last_code(), 20u);

  ASSERT_EQ(act(kIsns + "/DiscoveryiSNSThruDHCP"), 0u) << status().second;
  EXPECT_EQ(fw().flags & 0x50, 0x40u);
  EXPECT_EQ(get(kIsns + "/iSNSServer0/IPAddress"), "192.168.10.40");
}

TEST_F(Isns, DeleteClearsTheEntryOfTheInstancesAddress) {
  // Entry 0 changed in the firmware: a refresh keeps instance 0 and adds instance 1 for it.
  ASSERT_EQ(act(kIsns + "/ConfigureiSNSServer", {"192.168.10.41"}), 0u);
  fw().servers[0].address[3] = 43;
  ASSERT_EQ(group_iSNS(isns()), 0u);
  ASSERT_EQ(get(kIsns + "/iSNSServer1/IPAddress"), "192.168.10.43");
  ASSERT_EQ(act(kIsns + "/DeleteiSNSServer", {"1"}), 0u) << status().second;
  EXPECT_EQ(fw().server_count, 0u) << "entry 0 held instance 1's server";
  EXPECT_TRUE(exists(kIsns + "/iSNSServer0"));
  sim->clear_journal();
  EXPECT_EQ(act(kIsns + "/DeleteiSNSServer", {"0"}), 0u) << "no entry holds its address: the instance goes";
  EXPECT_FALSE(exists(kIsns + "/iSNSServer0"));
  EXPECT_EQ(commands(2, 29), 0u);
}

class TarquelIsns : public Isns {
 protected:
  std::string_view fixture() const override { return "tarquel-iscsi"; }
};

// A second server replaces the first in the firmware's entry 0; the first
// server's instance stays until it is deleted, which leaves the record's
// servers as they are.
TEST_F(TarquelIsns, AStaleServerInstanceIsDeletedAndTheRecordKeepsItsServers) {
  ASSERT_EQ(act(kIsns + "/ConfigureiSNSServer", {"10.1.2.50"}), 0u) << status().second;
  ASSERT_EQ(act(kIsns + "/ConfigureiSNSServer", {"10.1.2.51"}), 0u) << status().second;
  ASSERT_EQ(get(kIsns + "/iSNSServer1/IPAddress"), "10.1.2.51");
  sim->clear_journal();
  ASSERT_EQ(act(kIsns + "/DeleteiSNSServer", {"0"}), 0u) << status().first << " " << status().second;
  EXPECT_FALSE(exists(kIsns + "/iSNSServer0"));
  EXPECT_EQ(commands(2, 29), 0u) << "nothing to change in the record";
  EXPECT_EQ(fw().server_count, 1u);
  EXPECT_EQ(fw().servers[0].address[3], 51u);
  ASSERT_EQ(act(kIsns + "/DeleteiSNSServer", {"1"}), 0u) << status().second;
  EXPECT_FALSE(exists(kIsns + "/iSNSServer1"));
  EXPECT_EQ(fw().server_count, 0u);
}

// A server that does not answer: the firmware keeps the record and reports
// the destination unreachable; the action leaves that notice and goes on.
TEST_F(Isns, AnUnreachableServerIsANoticeAndTheServerStays) {
  const std::pair<u32, std::string> kUnreachable = {
      32, "Destination host not reachable. Please check cable and network connections and make sure IP address is "
          "valid. For more information, see Troubleshooting section in Stoneweaver documentation."};
  vexo::sim::iscsi_network(controller(), 0).isns_unreachable = true;
  ASSERT_EQ(act(kIsns + "/ConfigureiSNSServer", {"192.168.10.41", "3206"}), 0u);
  EXPECT_EQ(status(), kUnreachable);
  EXPECT_EQ(get(kIsns + "/iSNSServer0/IPAddress"), "192.168.10.41");
  EXPECT_EQ(get(kIsns + "/iSNSServer0/PortNumber"), "3206");
  EXPECT_EQ(fw().flags & 0x50, 0x10u);

  ASSERT_EQ(act(kIsns + "/DiscoveryiSNSThruDHCP"), 0u);
  EXPECT_EQ(status(), kUnreachable);
  EXPECT_EQ(fw().flags & 0x50, 0x40u);
  EXPECT_EQ(get(kIsns + "/iSNSServer1/IPAddress"), "192.168.10.40") << "DHCP's server, beside the first";

  // Another refusal of the write is a failure, with its own message.
  sim->fail_command(2, 29, 1, 5);
  EXPECT_NE(act(kIsns + "/DiscoveryiSNSThruDHCP"), 0u);
  EXPECT_EQ(last_code(), 81u);
}

// The refresh of the targets writes the initiator's name into the record; the
// server stays in it, so a restart or the next refresh still finds it.
TEST_F(Isns, ARefreshOfTheTargetsKeepsTheServer) {
  ASSERT_EQ(act(kIsns + "/ConfigureiSNSServer", {"192.168.10.41"}), 0u) << status().second;
  sim->clear_journal();
  ASSERT_EQ(act("Stoneweaver0/iSCSIPhysicalHBA0/LogicalHBA0/Discovery/RefreshAvailableTargets"), 0u)
      << status().second;
  ASSERT_EQ(commands(2, 29), 1u) << "the record was written";
  EXPECT_EQ(fw().server_count, 1u);
  EXPECT_EQ(fw().servers[0].address[3], 41u);
  EXPECT_EQ(fw().flags & 0x50, 0x10u);
  ASSERT_EQ(group_iSNS(isns()), 0u);
  EXPECT_EQ(get(kIsns + "/iSNSServer0/IPAddress"), "192.168.10.41");
}

TEST_F(Isns, EnabledSwitchesTheRecord) {
  EXPECT_EQ(get(kIsns + "/iSNSEnabled"), "No");
  ASSERT_EQ(set(kIsns + "/iSNSEnabled", "Yes"), 0u) << status().second;
  EXPECT_EQ(fw().flags, 1u);
  EXPECT_EQ(fw().server_count, 0u);
  EXPECT_EQ(get(kIsns + "/iSNSEnabled"), "Yes");
}

}  // namespace
}  // namespace vexo::test
