// Start-up, shut-down and placement of functions into controllers, end to end.
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <thread>
#include <tuple>

#include "adapter_fixture.h"
#include "backend/adapter/addressing.h"
#include "transport/glob.h"

namespace vexo::test {
namespace {

// Compared whole with the text of status 313, so a change of wording in the backend must be made
// here too.
constexpr const char kNoAdapter[] =
    "Marrowlink Adapter Not found. Please make sure Quorix NIC/iSCSI drivers are installed properly or Marrowlink "
    "adapter inserted on PCIe Slot.";

using Startup = AdapterTest;

TEST_F(Startup, NoDeviceNodesGivesOnlyRootAndStatus313) {
  // load() only prepares the simulated host and VEXO_init() does the start-up, so files and
  // firmware faults can be put in place between the two.
  load("none");
  // The pending file must survive a start that finds no adapter; the sw3 test below writes the
  // same file and expects it gone.
  root.write("/scratch/Quorix/config_prof.txt", "pending\n");
  ASSERT_EQ(VEXO_init(), 0u);
  EXPECT_EQ(status(), std::make_pair(313u, std::string(kNoAdapter)));
  std::vector<u32> tags(16);
  // count goes in as the room in tags and comes back as the number found; with 16 slots, a
  // property too many shows up as a wrong count.
  u32 count = static_cast<u32>(tags.size());
  ASSERT_EQ(VEXO_get_child_tags(0, tags.data(), &count, CHILD_PROPERTIES), 0u);
  EXPECT_EQ(count, 3u);
  EXPECT_TRUE(child_groups("").empty());
  EXPECT_EQ(get("VEXOServiceVersion"), "0");
  EXPECT_EQ(get("VEXOHierarchyVersion"), "0");
  EXPECT_TRUE(exists("VEXODebugLevel"));
  EXPECT_TRUE(root.exists("/scratch/Quorix/config_prof.txt"));
}

TEST_F(Startup, Sw3BuildsOneControllerWithItsFourFunctions) {
  load("sw3");
  root.write("/scratch/Quorix/config_prof.txt", "pending\n");
  ASSERT_EQ(VEXO_init(), 0u);
  const std::vector<std::string> top = child_groups("");
  EXPECT_EQ(top, std::vector<std::string>{"Stoneweaver0"});
  const std::vector<std::string> groups = child_groups("Stoneweaver0");
  // Looked up by name, so other groups under the controller do not matter; the two checks after
  // the loop rule out a third function of either kind.
  for (const char* f : {"iSCSIPhysicalHBA0", "iSCSIPhysicalHBA1", "NICPhysicalHBA0", "NICPhysicalHBA1"})
    EXPECT_NE(std::find(groups.begin(), groups.end(), f), groups.end()) << f;
  EXPECT_FALSE(exists("Stoneweaver0/iSCSIPhysicalHBA2"));
  EXPECT_FALSE(exists("Stoneweaver0/NICPhysicalHBA2"));
  EXPECT_EQ(get("VEXOServiceVersion"), "1.0.99.0");
  EXPECT_EQ(get("VEXOHierarchyVersion"), "10.6");
  EXPECT_FALSE(root.exists("/scratch/Quorix/config_prof.txt"));
  // Found through an iSCSI function: the controller's commands use the iSCSI path.
  EXPECT_EQ(vexo_glob.protocol_mask[0], 1);
  // Start-management-service went to the first iSCSI function's node, once.
  size_t starts = 0;
  // Walks the commands of the whole start-up, so a second send through another node would fail
  // both the node check and the count.
  for (const auto* e : sim->commands()) {
    if (e->subsystem() != 1 || e->opcode() != 88) continue;
    ++starts;
    EXPECT_EQ(e->node, "sw2iscsi_0");
  }
  EXPECT_EQ(starts, 1u);
  EXPECT_EQ(get("Stoneweaver0/SerialNumber"), "SW3SIM0001");
  EXPECT_EQ(get("Stoneweaver0/ModelNumber"), "SW3-2P");
  EXPECT_EQ(get("Stoneweaver0/Manufacturer"), "Quorix");
  EXPECT_EQ(get("Stoneweaver0/Capabilities"), "TCP offload,Raw Ethernet,iSCSI Initiator");
  EXPECT_EQ(get("Stoneweaver0/iSCSIPhysicalHBA1/PCI/FunctionNumber"), "0x1");
  EXPECT_EQ(get("Stoneweaver0/iSCSIPhysicalHBA1/PortNumber"), "1");
  EXPECT_EQ(get("Stoneweaver0/NICPhysicalHBA1/PCI/BusNumber"), "0x3");
  EXPECT_EQ(get("Stoneweaver0/NICPhysicalHBA1/IsVF"), "False");
  EXPECT_EQ(get("Stoneweaver0/NICPhysicalHBA0/IfName"), "vmnic0");
  // The results are bit masks but not 1 << argument: arguments 0 and 1 both give bit 0, and
  // argument 2 gives 4, which is bit 2.
  EXPECT_EQ(get_port_bitmap(0, 0), 1u);
  EXPECT_EQ(get_port_bitmap(0, 1), 1u);
  EXPECT_EQ(get_port_bitmap(0, 2), 4u);
}

TEST_F(Startup, ShutDownFreesEverythingAndClosesEveryNode) {
  load("largest");
  // Sampled after load(), so what the fixture already holds is part of the baseline.
  const i32 before = vexo_counter;
  ASSERT_EQ(VEXO_init(), 0u);
  // Without this check, the zero expected after VEXO_exit() would also pass if start-up had opened
  // nothing.
  EXPECT_GT(sim->open_descriptors(), 0u);
  ASSERT_EQ(VEXO_exit(), 0u);
  EXPECT_EQ(sim->open_descriptors(), 0u);
  EXPECT_EQ(vexo_counter, before);  // every node_handle freed once, with the tree
}

TEST_F(Startup, AdaptersOnOneBusAreToldApartBySerial) {
  start("two-on-bus");
  EXPECT_EQ(child_groups(""), (std::vector<std::string>{"Stoneweaver0", "Stoneweaver1"}));
  EXPECT_EQ(get("Stoneweaver0/SerialNumber"), "SW3SIMA001");
  EXPECT_EQ(get("Stoneweaver1/SerialNumber"), "SW3SIMB002");
  // NIC numbering starts again at 0 in each controller, while the PCI function numbers, 1 and 3,
  // stay distinct on the shared bus.
  EXPECT_EQ(get("Stoneweaver0/NICPhysicalHBA0/PCI/FunctionNumber"), "0x1");
  EXPECT_EQ(get("Stoneweaver1/NICPhysicalHBA0/PCI/FunctionNumber"), "0x3");
  EXPECT_EQ(get("Stoneweaver0/PCI/BusNumber"), "<failed>");  // the controller has no PCI group
}

TEST_F(Startup, LargestHostBuildsEveryFunction) {
  start("largest");
  // 16 controllers with 8 iSCSI and 4 NIC functions each give 128 and 64; the loop checks the last
  // index of each kind, 7 and 3, and that NIC index 4 is absent.
  EXPECT_EQ(vexo_glob.iscsi_valid_hba, 128);
  EXPECT_EQ(vexo_glob.nic_valid_hba, 64);
  ASSERT_EQ(child_groups("").size(), 16u);
  for (int k = 0; k < 16; ++k) {
    const std::string c = "Stoneweaver" + std::to_string(k);
    EXPECT_TRUE(exists(c + "/iSCSIPhysicalHBA7")) << c;
    EXPECT_TRUE(exists(c + "/NICPhysicalHBA3")) << c;
    EXPECT_FALSE(exists(c + "/NICPhysicalHBA4")) << c;
  }
}

TEST_F(Startup, NicFunctionWhoseAttributesFailIsPlacedByBusAndDevice) {
  load("sw3");
  // Bit 3 selects the function whose PCI function number reads 0x3 below. The mask is set before
  // VEXO_init() because functions are placed during start-up.
  fw().attribs_fail_mask = 1u << 3;  // NICPhysicalHBA1
  ASSERT_EQ(VEXO_init(), 0u);
  EXPECT_EQ(child_groups("").size(), 1u);
  EXPECT_EQ(get("Stoneweaver0/NICPhysicalHBA1/PCI/BusNumber"), "0x3");
  EXPECT_EQ(get("Stoneweaver0/NICPhysicalHBA1/PCI/FunctionNumber"), "0x3");
  EXPECT_EQ(get("Stoneweaver0/NICPhysicalHBA1/PCI/VendorID"), get("Stoneweaver0/NICPhysicalHBA1/PCI/SubsysVendorID"))
      << "ids keep their defaults";
  EXPECT_EQ(get("Stoneweaver0/NICPhysicalHBA1/IfName"), "vmnic1");
  // The sibling's attributes could be read, so its different vendor id shows that the equal pair
  // above holds a default and not the adapter's value.
  EXPECT_NE(get("Stoneweaver0/NICPhysicalHBA0/PCI/VendorID"), get("Stoneweaver0/NICPhysicalHBA1/PCI/VendorID"));
}

TEST_F(Startup, NicFunctionWithoutAttributesAndNoSiblingBecomesAControllerWithDefaults) {
  load("sw2-nic");
  // With no sibling to join, the function gets a controller of its own. Its bus number still reads
  // correctly because it does not depend on the attributes that fail.
  fw().attribs_fail_mask = 1u << 0;
  ASSERT_EQ(VEXO_init(), 0u);
  EXPECT_EQ(get("Stoneweaver0/SerialNumber"), "1");  // builder default
  EXPECT_EQ(get("Stoneweaver0/NICPhysicalHBA0/PCI/BusNumber"), "0x4");
}

// The permission bits of a host path; ~0 when it is missing.
unsigned mode_of(const TestRoot& root, const char* fixed) {
  struct stat st {};
  // The mask drops the file type bits, so callers can compare with plain octal modes; ~0u lies
  // outside that range, so a missing file cannot match an expected mode.
  return stat(root.path(fixed).c_str(), &st) == 0 ? st.st_mode & 0777 : ~0u;
}

TEST_F(Startup, SavedSecretsFilesGetOwnerOnlyModeAndTheFolder0644) {
  load("sw3");
  root.write("/scratch/Quorix/savetgt.txt", "");
  root.write("/scratch/Quorix/savestp.txt", "");
  // An explicit chmod gives a known wrong mode whatever the umask was when the file was written.
  chmod(root.path("/scratch/Quorix/savetgt.txt").c_str(), 0666);
  chmod(root.path("/scratch/Quorix").c_str(), 0755);
  ASSERT_EQ(VEXO_init(), 0u);
  EXPECT_EQ(mode_of(root, "/scratch/Quorix/savetgt.txt"), 0600u);
  EXPECT_EQ(mode_of(root, "/scratch/Quorix/savestp.txt"), 0600u);
  // 0644 carries no search bit, so the two lookups inside the folder above need a user who
  // bypasses permission checks, such as root.
  EXPECT_EQ(mode_of(root, "/scratch/Quorix"), 0644u);
}

// What a start-up left in the saved files' folder: each file's inode and
// change times.
std::map<std::string, std::tuple<ino_t, long, long, long, long>> saved_files_state(const TestRoot& root) {
  std::map<std::string, std::tuple<ino_t, long, long, long, long>> state;
  for (const auto& e : std::filesystem::directory_iterator(root.path("/scratch/Quorix"))) {
    struct stat st {};
    if (lstat(e.path().c_str(), &st) != 0) continue;
    // A rewrite in place moves the modification time, a replacement by rename changes the inode,
    // and a chmod moves the change time even when the mode stays the same. Together they reveal a
    // start that touched a file without changing its content.
    state[e.path().filename()] = {st.st_ino, st.st_mtim.tv_sec, st.st_mtim.tv_nsec, st.st_ctim.tv_sec,
                                  st.st_ctim.tv_nsec};
  }
  return state;
}

TEST_F(Startup, ASteadyStartChangesNoSavedFile) {
  load("sw3");
  ASSERT_EQ(VEXO_init(), 0u);  // the first start writes the initiator lines and the log level
  VEXO_exit();
  const auto before = saved_files_state(root);
  // Two empty maps would compare equal, so the files must be there before the comparison means
  // anything.
  ASSERT_TRUE(before.count("intr_logopts.txt") && before.count("libvexo.conf"));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // past the file system's clock tick
  ASSERT_EQ(VEXO_init(), 0u);
  EXPECT_EQ(saved_files_state(root), before);
  // A mode that is wrong is still set.
  chmod(root.path("/scratch/Quorix/intr_logopts.txt").c_str(), 0644);
  // Each file gets the mode that is right for the other one, so a start that applied one mode to
  // both would fail.
  chmod(root.path("/scratch/Quorix/libvexo.conf").c_str(), 0600);
  VEXO_exit();
  ASSERT_EQ(VEXO_init(), 0u);
  EXPECT_EQ(mode_of(root, "/scratch/Quorix/intr_logopts.txt"), 0600u);
  EXPECT_EQ(mode_of(root, "/scratch/Quorix/libvexo.conf"), 0644u);
}

TEST_F(Startup, VirtualFunctionIsNoticedAndSurvivesARebuild) {
  load("sw3");
  fw().virtual_function = true;
  ASSERT_EQ(VEXO_init(), 0u);
  EXPECT_EQ(get("Stoneweaver0/NICPhysicalHBA0/IsVF"), "True");
  EXPECT_EQ(get("Stoneweaver0/NICPhysicalHBA1/IsVF"), "True");
  EXPECT_EQ(vm_flag, 1);
  // The firmware no longer reports a virtual function, yet the second start must still read True,
  // so the answer has to come from state that outlives VEXO_exit().
  fw().virtual_function = false;
  VEXO_exit();
  ASSERT_EQ(VEXO_init(), 0u);
  EXPECT_EQ(get("Stoneweaver0/NICPhysicalHBA0/IsVF"), "True");
  // vm_flag is global and is not cleared by VEXO_exit(), so it is reset here for later tests in
  // the same process.
  vm_flag = 0;
}

}  // namespace
}  // namespace vexo::test
