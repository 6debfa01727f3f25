// SendTargets portals end to end: AddSendTargetPortal makes the instance with
// the initiator's options and its savestp.txt line, DeleteSendTargetPortal
// removes both, and the Discovery refresh brings the instances in line with
// the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "backend/iscsi/iscsi_backend_fixture.h"
#include "backend/adapter/prop_util.h"
#include "backend/iscsi/sendtargets_portals.h"
#include "hierarchy/iscsi/builders.h"

namespace vexo::test {
namespace {

// Runs the portal actions against a simulated controller and compares two records of the same
// portals: the instances under Discovery and the lines of savestp.txt. Adding must produce both or
// neither, and deleting must remove both. Several tests put the two out of step on purpose, by
// deleting a node or writing the file directly, and then call group_Discovery, which takes the
// file as the truth.
const std::string kLhba = "Stoneweaver0/iSCSIPhysicalHBA0/LogicalHBA0";
const std::string kDiscovery = kLhba + "/Discovery";
// The same path as kLhba with commas for slashes, because it supplies the first three fields of a
// saved line.
const std::string kKey = "Stoneweaver0,iSCSIPhysicalHBA0,LogicalHBA0";

class SendTargetPortals : public IscsiBackendTest {
 protected:
  // Gives the action's result, 0 for success and 1 for a refusal; the reason is read separately
  // through last_code().
  u32 add(const char* address, const char* port) { return act(kDiscovery + "/AddSendTargetPortal", {address, port}); }
  hm_node* discovery() { return internal_get_node(lhba(), "Discovery", NODE_GROUP); }
  std::string mac() { return get("Stoneweaver0/iSCSIPhysicalHBA0/Network/NICConfiguration/MACAddress"); }
  // Builds the complete expected line, newline included, so tests can compare the whole file and
  // notice extra or leftover lines. The MAC address comes from the tree, since the saved line must
  // carry the value the controller reports there.
  std::string line(const std::string& address, const std::string& port) {
    return kKey + "," + address + "," + port + "," + mac() +
           ",Yes,Yes,None,None,None,,,,,Prohibited,Prohibited,Prohibited\n";
  }
};

TEST_F(SendTargetPortals, AddWritesTheLineAndCopiesTheInitiatorsOptions) {
  ASSERT_EQ(add("10.0.0.5", "3260"), 0u) << status().second;
  const std::string p = kDiscovery + "/SendTargetPortal0";
  EXPECT_EQ(get(p + "/IPAddress"), "10.0.0.5");
  EXPECT_EQ(get(p + "/PortNumber"), "3260");
  EXPECT_EQ(get(p + "/PortMacAddress"), mac());
  // Compared with the initiator's current value instead of a literal, so the check follows
  // whatever the fixture sets up.
  EXPECT_EQ(get(p + "/SendTargetPortalLoginOptions/InitialR2T"),
            get(kLhba + "/InitiatorLoginOptions/InitialR2T"));
  EXPECT_EQ(saved("savestp.txt"), line("10.0.0.5", "3260"));
  // Only the owner may read or write the file.
  EXPECT_EQ(mode_of("savestp.txt"), 0600u);
}

TEST_F(SendTargetPortals, PortIsSavedAsTheNumberItNames) {
  ASSERT_EQ(add("10.0.0.6", "03260"), 0u) << status().second;
  EXPECT_EQ(get(kDiscovery + "/SendTargetPortal0/PortNumber"), "3260");
  EXPECT_EQ(saved("savestp.txt"), line("10.0.0.6", "3260"));
  // The argument is the number of the instance, here SendTargetPortal0, not an address.
  ASSERT_EQ(act(kDiscovery + "/DeleteSendTargetPortal", {"0"}), 0u) << status().second;
  EXPECT_EQ(saved("savestp.txt"), "") << "the deletion finds the line it wrote";
}

TEST_F(SendTargetPortals, RefusedPortals) {
  // This first portal must succeed, as the duplicate check below depends on it. Address and port
  // together identify a portal: the same pair gives code 22, while the same address with port 1024
  // is accepted.
  ASSERT_EQ(add("10.0.0.5", "3260"), 0u);
  EXPECT_EQ(add("10.0.0.5", "3260"), 1u);
  EXPECT_EQ(last_code(), 22u);
  EXPECT_EQ(add("10.0.0.5", "1024"), 0u) << "another port is another portal";
  // An IPv6 portal on this sw3 controller.
  EXPECT_EQ(add("fe80::1", "3260"), 1u);
  EXPECT_EQ(last_code(), 330u);
  // Commas separate the fields of a saved line, so this address would be read back as two fields
  // and shift all that follow.
  EXPECT_EQ(add("10.0.0.9,x", "3260"), 1u) << "no comma reaches a line";
  EXPECT_EQ(act(kDiscovery + "/DeleteSendTargetPortal", {"5"}), 1u);
  EXPECT_EQ(last_code(), 20u);
  // Disabling the function comes last because it makes even a valid new portal fail, here with
  // code 46, which would hide the reasons tested above.
  set_prop_val(lhba(), "Enabled", "False");
  EXPECT_EQ(add("10.0.0.7", "3260"), 1u);
  EXPECT_EQ(last_code(), 46u);
}

TEST_F(SendTargetPortals, AlreadySavedPortalIsRefusedAndTheRefreshBringsItBack) {
  ASSERT_EQ(add("10.0.0.5", "3260"), 0u);
  // Removes the instance from the tree only, leaving its line in the file. The next add is
  // therefore refused because of the saved line, not because of an instance.
  delete_node(get_first_instance(discovery(), "SendTargetPortal"));
  EXPECT_EQ(add("10.0.0.5", "3260"), 1u);
  EXPECT_EQ(last_code(), 22u);
  EXPECT_EQ(group_Discovery(discovery()), 0u);
  EXPECT_EQ(get(kDiscovery + "/SendTargetPortal0/IPAddress"), "10.0.0.5");
  EXPECT_EQ(get(kDiscovery + "/SendTargetPortal0/SendTargetPortalLoginOptions/HeaderParam"), "Prohibited");
}

TEST_F(SendTargetPortals, RefreshKeepsSavedPortalsAddsTheMissingAndDeletesTheUnsaved) {
  // The file names three portals while the tree will hold the first two and one the file lacks, so
  // a single refresh has to keep, add and delete.
  root.write("/scratch/Quorix/savestp.txt",
             line("10.0.0.1", "3260") + line("10.0.0.2", "3260") + line("10.0.0.3", "3261"));
  for (const char* a : {"10.0.0.1", "10.0.0.2"}) {
    hm_node* p = initialize_SendTargetPortal(discovery(), nullptr, nullptr, nullptr);
    set_prop_val(p, "IPAddress", "%s", a);
  }
  hm_node* stray = initialize_SendTargetPortal(discovery(), nullptr, nullptr, nullptr);
  set_prop_val(stray, "IPAddress", "10.0.0.99");
  ASSERT_EQ(group_Discovery(discovery()), 0u);
  std::vector<std::string> addresses;
  // Walks the instances in tree order, so the comparison also fixes that the kept portals stay
  // ahead of the one added from the file.
  for (hm_node* p = get_first_instance(discovery(), "SendTargetPortal"); p; p = vexo::adapter::next_instance(p)) {
    char v[256];
    internal_get_property(p, "IPAddress", v);
    addresses.push_back(v);
  }
  EXPECT_EQ(addresses, (std::vector<std::string>{"10.0.0.1", "10.0.0.2", "10.0.0.3"}));
  // A missing file counts as an empty list, not as an error: the refresh still returns 0 and
  // deletes all three instances.
  std::filesystem::remove(root.path("/scratch/Quorix/savestp.txt"));
  ASSERT_EQ(group_Discovery(discovery()), 0u);
  EXPECT_EQ(get_first_instance(discovery(), "SendTargetPortal"), nullptr) << "no file, no portal";
}

TEST_F(SendTargetPortals, UnsavedPortalIsNotAdded) {
  // A folder where the file should be: no line can be written.
  std::filesystem::create_directories(root.path("/scratch/Quorix/savestp.txt"));
  EXPECT_EQ(add("10.0.0.5", "3260"), 1u);
  // A failed save must leave no instance behind, or the tree would show a portal that the next
  // refresh drops.
  EXPECT_EQ(get_first_instance(discovery(), "SendTargetPortal"), nullptr);
}

TEST_F(SendTargetPortals, MissingInitiatorOptionsDeleteTheNewInstance) {
  hm_node* options = internal_get_node(lhba(), "InitiatorLoginOptions", NODE_GROUP);
  ASSERT_NE(options, nullptr);
  // With one subgroup of the initiator's options gone, the copy into the new portal cannot be
  // completed, and the add has to fail and take its instance away again.
  delete_node(internal_get_node(options, "Authentication", NODE_GROUP));
  EXPECT_EQ(add("10.0.0.5", "3260"), 1u);
  EXPECT_EQ(get_first_instance(discovery(), "SendTargetPortal"), nullptr);
}

// Adding a portal sends nothing to the firmware: the portal's MAC address is
// the function's cached MACAddress.
TEST_F(SendTargetPortals, AddingAPortalSendsNothing) {
  // Read before the journal is cleared, so that anything this read sends is not counted against
  // the add.
  const std::string cached = mac();
  sim->clear_journal();
  ASSERT_EQ(add("10.0.0.5", "3260"), 0u) << status().second;
  EXPECT_EQ(sim->commands().size(), 0u);
  hm_node* nic = node("Stoneweaver0/iSCSIPhysicalHBA0/Network/NICConfiguration");
  ASSERT_NE(nic, nullptr);
  // Looks at the stored property value directly instead of through get(), to show that the add
  // left the cached address as it was.
  EXPECT_STREQ(internal_get_node(nic, "MACAddress", NODE_PROPERTY)->u.prop->val, cached.c_str());
  EXPECT_EQ(get(kDiscovery + "/SendTargetPortal0/PortMacAddress"), cached);
  EXPECT_EQ(saved("savestp.txt"), line("10.0.0.5", "3260"));
}

}  // namespace
}  // namespace vexo::test
