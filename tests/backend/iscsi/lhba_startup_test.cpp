// LogicalHBA0 at start-up: one under every iSCSI function, the configuration
// signature deciding over the saved initiator login options, and the saved
// targets and SendTargets portals brought back.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "backend/adapter/adapter_fixture.h"
#include "backend/adapter/prop_util.h"
#include "backend/iscsi/iscsi_backend_fixture.h"
#include "sim/iscsi/iscsi_state.h"

namespace vexo::test {
namespace {

// The first three fields of each saved line name its owner: adapter, physical HBA, logical HBA.
// They are the parts of the group's path joined by commas in place of slashes, so kKey0 belongs to
// "Stoneweaver0/iSCSIPhysicalHBA0/LogicalHBA0".
const std::string kKey0 = "Stoneweaver0,iSCSIPhysicalHBA0,LogicalHBA0";
const std::string kKey1 = "Stoneweaver0,iSCSIPhysicalHBA1,LogicalHBA0";
// The fields behind the key are, in order: InitialR2T, ImmediateData, HeaderDigest, DataDigest,
// the CHAP method, four CHAP name and secret fields, then CHAPParam, HeaderParam and DataParam.
// The tests compare whole files byte for byte, so the empty fields and the line feed count too.
std::string default_line(const std::string& key) {
  return key + ",Yes,Yes,None,None,None,,,,,Prohibited,Prohibited,Prohibited\n";
}
// A target line puts name, address, port, qualifier and initiator name before the login options,
// and the target type between the CHAP secret and CHAPParam. HeaderParam and DataParam are left
// empty on purpose: SavedTargetsAndPortalsComeBack expects an empty field to be read as
// "Prohibited".
std::string target_line(const std::string& key, const std::string& name, const std::string& address,
                        const std::string& port, const std::string& qualifier = "", const std::string& type = "Static",
                        const std::string& digest = "None") {
  return key + "," + name + "," + address + "," + port + "," + qualifier + ",iqn.vd,Yes,No," + digest +
         ",None,One-Way CHAP,,,tname,TargetSecret1," + type + ",Required,,,True\n";
}

// The tests prepare the simulated adapter and the files under the host root, run VEXO_init, and
// then look at three results: the property tree, the saved files and the signature held by the
// firmware. The firmware's signature and the files both outlive VEXO_exit, which is what makes a
// second start-up differ from the first.
class LhbaStartup : public AdapterTest {
 protected:
  // The firmware keeps the signature as raw bytes, so it is copied into a u32 rather than read
  // through a cast pointer, which could break alignment and aliasing rules.
  u32 signature(size_t k = 0) {
    u32 s = 0;
    std::memcpy(&s, fw(k).config_signature, sizeof s);
    return s;
  }
  // This has an effect on a start-up only when called before VEXO_init, since the signature is
  // judged there.
  void set_signature(size_t k, u32 s) { std::memcpy(fw(k).config_signature, &s, sizeof s); }
  std::string file(const std::string& name) { return root.read("/scratch/Quorix/" + name); }
  // A failed ASSERT in a helper leaves only the helper: the calling test goes on, with the failure
  // recorded.
  void restart() {
    VEXO_exit();
    ASSERT_EQ(VEXO_init(), 0u);
  }
};

TEST_F(LhbaStartup, EveryIscsiFunctionGetsItsLogicalHba) {
  start("sw3");
  // sw3 has two iSCSI functions, and both must get the group, not just the first.
  for (const char* f : {"Stoneweaver0/iSCSIPhysicalHBA0", "Stoneweaver0/iSCSIPhysicalHBA1"}) {
    const std::string lhba = std::string(f) + "/LogicalHBA0";
    ASSERT_TRUE(exists(lhba)) << f;
    EXPECT_EQ(cached(lhba, "Enabled"), "True");
    // A persist action is what saves a group's changes. Targets restored from a file do have one,
    // as SavedTargetsAndPortalsComeBack checks, so the null here is particular to the LogicalHBA.
    EXPECT_EQ(node(lhba)->u.group->persist_action, nullptr) << "not persistent";
    EXPECT_EQ(cached(lhba + "/InitiatorLoginOptions", "HeaderDigest"), "None");
  }
  EXPECT_EQ(cached("Stoneweaver0/iSCSIPhysicalHBA0/LogicalHBA0", "IfName"), controller().functions[0].vmhba);
  EXPECT_EQ(cached("Stoneweaver0/iSCSIPhysicalHBA1/LogicalHBA0", "IfName"), controller().functions[1].vmhba);
  // With no file to begin with, start-up writes one default line per LogicalHBA, in function
  // order.
  EXPECT_EQ(file("intr_logopts.txt"), default_line(kKey0) + default_line(kKey1));
  // Start-up has left 3 in the firmware. The tests that want existing lines kept put the same 3
  // there before VEXO_init.
  EXPECT_EQ(signature(), 3u);
  EXPECT_EQ(get("Stoneweaver0/iSCSIPhysicalHBA0/Network/TCPIPConfiguration/InitiatorIPAddress"), "0.0.0.0");
}

TEST_F(LhbaStartup, TheSignatureDecidesOverTheSavedInitiatorOptions) {
  // Unlike start() in the test above, load() leaves VEXO_init to the test, so files and signature
  // can be put in place first.
  load("sw3");
  // HeaderDigest CRC32C and InitialR2T No both differ from the defaults, so the result shows
  // whether this line was used or thrown away.
  root.write("/scratch/Quorix/intr_logopts.txt",
             kKey0 + ",No,Yes,CRC32C,None,None,,,,,Prohibited,Prohibited,Prohibited\n");
  ASSERT_EQ(VEXO_init(), 0u);
  EXPECT_EQ(file("intr_logopts.txt"), default_line(kKey0) + default_line(kKey1)) << "signature 0: not ours";
  // The first start-up has stored the signature by now, so the same line written again counts as
  // this library's own.
  root.write("/scratch/Quorix/intr_logopts.txt",
             kKey0 + ",No,Yes,CRC32C,None,None,,,,,Prohibited,Prohibited,Prohibited\n" + default_line(kKey1));
  // No signature is set by hand here: the restart relies on the one the first VEXO_init wrote to
  // the firmware.
  restart();
  EXPECT_EQ(cached("Stoneweaver0/iSCSIPhysicalHBA0/LogicalHBA0/InitiatorLoginOptions", "HeaderDigest"), "CRC32C");
  EXPECT_EQ(cached("Stoneweaver0/iSCSIPhysicalHBA0/LogicalHBA0/InitiatorLoginOptions", "InitialR2T"), "No");
  // The file must also stay as it is: a start-up that accepts the signature neither resets a line
  // nor adds a second one for the same key.
  EXPECT_EQ(file("intr_logopts.txt"),
            kKey0 + ",No,Yes,CRC32C,None,None,,,,,Prohibited,Prohibited,Prohibited\n" + default_line(kKey1));
}

// The signature belongs to one controller but the file is shared by all. Controller 0 is accepted
// and gets its line. Controller 1 still has no matching signature, so its turn clears the whole
// file, the line of controller 0 included, and leaves only its own default.
TEST_F(LhbaStartup, ASecondControllerNotOursDeletesTheFirstControllersLines) {
  load("two-on-bus");
  set_signature(0, 3);
  ASSERT_EQ(VEXO_init(), 0u);
  EXPECT_EQ(file("intr_logopts.txt"), default_line("Stoneweaver1,iSCSIPhysicalHBA0,LogicalHBA0"));
  // Losing the saved line does not remove the group: both LogicalHBAs are in the tree.
  EXPECT_TRUE(exists("Stoneweaver0/iSCSIPhysicalHBA0/LogicalHBA0"));
  EXPECT_TRUE(exists("Stoneweaver1/iSCSIPhysicalHBA0/LogicalHBA0"));
  // Both signatures match by now, so nothing is cleared. The line of Stoneweaver1 is kept, and the
  // missing one of Stoneweaver0 is added behind it, which is why the order is the reverse of the
  // controller order.
  restart();
  EXPECT_EQ(file("intr_logopts.txt"), default_line("Stoneweaver1,iSCSIPhysicalHBA0,LogicalHBA0") +
                                          default_line("Stoneweaver0,iSCSIPhysicalHBA0,LogicalHBA0"));
}

TEST_F(LhbaStartup, SavedTargetsAndPortalsComeBack) {
  load("sw3");
  // This line belongs to the second function. It must come back under that function's LogicalHBA
  // and must keep its place in the file while lines around it are removed.
  const std::string other = target_line(kKey1, "iqn.other", "10.0.0.9", "3260");
  // Of the five lines three are usable. The second has port 0 and the third an empty address, so
  // both are dropped. The fifth carries a qualifier and the type Discovered, and still makes a
  // target of its own. The first alone has a CRC32C header digest, so its values can be told from
  // those of the dropped line with the same name.
  root.write("/scratch/Quorix/savetgt.txt",
             target_line(kKey0, "iqn.t1", "10.0.0.1", "3260", "", "Static", "CRC32C") +
                 target_line(kKey0, "iqn.t1", "10.0.0.1", "0") + target_line(kKey0, "iqn.t2", "", "3260") + other +
                 target_line(kKey0, "iqn.t3", "10.0.0.3", "3260", "5", "Discovered"));
  // A portal line holds address, port and a MAC address before the login options. Its last seven
  // fields are empty: four for CHAP and three for the Param values.
  const std::string portal = kKey0 + ",10.0.0.5,3260,02-5e-00-00-00-01,Yes,Yes,None,None,None,,,,,,,\n";
  root.write("/scratch/Quorix/savestp.txt", portal + portal);
  // The signature is not set in this test, yet the saved targets and portals survive: a signature
  // that does not match costs the initiator lines only.
  ASSERT_EQ(VEXO_init(), 0u);
  const std::string lhba = "Stoneweaver0/iSCSIPhysicalHBA0/LogicalHBA0";
  EXPECT_EQ(cached(lhba + "/Target0", "TargetISCSIName"), "iqn.t1");
  EXPECT_EQ(cached(lhba + "/Target0/TargetPortal0", "TargetIPAddress"), "10.0.0.1");
  // The second line for iqn.t1 would have given a second portal, but its port 0 rules it out.
  EXPECT_FALSE(exists(lhba + "/Target0/TargetPortal1"));
  EXPECT_EQ(cached(lhba + "/Target0/TargetLoginOptions", "HeaderDigest"), "CRC32C");
  // The saved field is empty, and the tree shows the default for it.
  EXPECT_EQ(cached(lhba + "/Target0/TargetLoginOptions", "HeaderParam"), "Prohibited");
  EXPECT_EQ(cached(lhba + "/Target0/TargetLoginOptions/Authentication", "TargetSecret"), "TargetSecret1");
  EXPECT_EQ(cached(lhba + "/Target0/TargetLoginOptions/Authentication", "CHAPParam"), "Required");
  EXPECT_NE(node(lhba + "/Target0")->u.group->persist_action, nullptr) << "made as AddTarget makes it";
  // Targets are numbered without gaps: iqn.t2 was dropped, so iqn.t3 becomes Target1 and there is
  // no Target2.
  EXPECT_EQ(cached(lhba + "/Target1", "TargetISCSIName"), "iqn.t3");
  EXPECT_EQ(cached(lhba + "/Target1", "TargetType"), "Discovered");
  EXPECT_FALSE(exists(lhba + "/Target2"));
  // The lines that remain keep their order and their text. The line of the other function still
  // stands between the two of this one.
  EXPECT_EQ(file("savetgt.txt"), target_line(kKey0, "iqn.t1", "10.0.0.1", "3260", "", "Static", "CRC32C") + other +
                                     target_line(kKey0, "iqn.t3", "10.0.0.3", "3260", "5", "Discovered"))
      << "lines with port 0 or an empty address are removed";
  EXPECT_TRUE(exists(lhba + "/Discovery/SendTargetPortal0"));
  EXPECT_TRUE(exists(lhba + "/Discovery/SendTargetPortal1")) << "two equal lines give two portals";
  EXPECT_EQ(cached(lhba + "/Discovery/SendTargetPortal1", "IPAddress"), "10.0.0.5");
  EXPECT_EQ(cached(lhba + "/Discovery/SendTargetPortal1/SendTargetPortalLoginOptions", "DataParam"), "Prohibited");
  // This is iqn.other, numbered from 0 again under its own LogicalHBA.
  EXPECT_TRUE(exists("Stoneweaver0/iSCSIPhysicalHBA1/LogicalHBA0/Target0"));

  // The next start-up finds every line as it stays: the file is not written
  // again (a second name for it still names the same file afterwards).
  const std::string saved = root.path("/scratch/Quorix/savetgt.txt");
  // The hard link raises the file's link count to 2. A rewrite that puts a new file in place of
  // the old one would leave the name with a count of 1, even if the text were the same.
  ASSERT_EQ(::link(saved.c_str(), (saved + ".seen").c_str()), 0);
  // The text is compared as well as the link count, because a write into the existing file would
  // keep the count at 2.
  const std::string kept = file("savetgt.txt");
  restart();
  // The stat must come after the restart, since only then can the second start-up have replaced
  // the file.
  struct stat after {};
  ASSERT_EQ(::stat(saved.c_str(), &after), 0);
  EXPECT_EQ(after.st_nlink, 2u) << "rewritten";
  EXPECT_EQ(file("savetgt.txt"), kept);
  EXPECT_EQ(cached(lhba + "/Target0/TargetLoginOptions", "HeaderDigest"), "CRC32C");
}

// The lines the LogicalHBAs lack go behind what the file holds, as a line
// appended for each would: after a last line without its line feed too.
TEST_F(LhbaStartup, MissingInitiatorLinesGoBehindWhatTheFileHolds) {
  // The key names an adapter this host does not have, and the string ends without a line feed.
  // Start-up has to keep the line and supply the line feed itself, or the first new line would run
  // into it.
  const std::string foreign =
      "Stoneweaver9,iSCSIPhysicalHBA0,LogicalHBA0,No,No,None,None,None,,,,,Prohibited,Prohibited,Prohibited";
  load("sw3");
  // With the signature in place the file is not cleared, so the foreign line has a chance to stay.
  set_signature(0, 3);
  root.write("/scratch/Quorix/intr_logopts.txt", foreign);
  ASSERT_EQ(VEXO_init(), 0u);
  EXPECT_EQ(file("intr_logopts.txt"), foreign + "\n" + default_line(kKey0) + default_line(kKey1));
  // A LogicalHBA whose line was missing shows the default values, the same as those written for
  // it.
  EXPECT_EQ(cached("Stoneweaver0/iSCSIPhysicalHBA1/LogicalHBA0/InitiatorLoginOptions", "InitialR2T"), "Yes");
}

// Another start-up on the same host writes the lines after this one read the
// file without them: each LogicalHBA keeps the one line, and its values.
TEST_F(LhbaStartup, LinesAnotherStartWroteMeanwhileAreNotWrittenAgain) {
  load("sw3");
  set_signature(0, 3);
  // ImmediateData is No here while the default is Yes, so the last check can tell the other
  // start-up's values from this one's.
  const std::string theirs =
      kKey0 + ",Yes,No,None,None,None,,,,,Prohibited,Prohibited,Prohibited\n" + default_line(kKey1);
  // The handler runs in the middle of VEXO_init. By then the start-up has found no lines and is
  // about to write its own, which is the moment the other process's lines have to appear.
  sim->on(1, 79, [&](vexo::sim::Command& c) {  // the signature write comes between the read and the write
    root.write("/scratch/Quorix/intr_logopts.txt", theirs);
    vexo::sim::AdapterFirmware& f = vexo::sim::firmware(c.controller);
    // The handler stands in for the firmware on this command, so it must store the signature
    // itself. The length is cut to the smaller of payload and field, so neither is overrun.
    std::memcpy(f.config_signature, c.payload.data(), std::min(c.payload.size(), sizeof f.config_signature));
  });
  ASSERT_EQ(VEXO_init(), 0u);
  // The start-up has to look at the file again when it writes. If it relied on its first read,
  // each key would have two lines.
  EXPECT_EQ(file("intr_logopts.txt"), theirs);
  // The tree must follow the line that stayed in the file, not the default this start-up had
  // chosen before it found the line.
  EXPECT_EQ(cached("Stoneweaver0/iSCSIPhysicalHBA0/LogicalHBA0/InitiatorLoginOptions", "ImmediateData"), "No");
}

// Eight processes starting at once on a host without the file.
TEST_F(LhbaStartup, ConcurrentFirstStartsWriteOneLinePerInitiator) {
  // The adapter is loaded once, before the fork. Each child gets a copy of this process's memory,
  // while the files under the host root are common to all of them.
  load("sw3");
  set_signature(0, 3);
  for (int round = 0; round < 8; ++round) {
    // Each round must begin without the file, as the race is about who creates it. Removing a file
    // that is not there is no error, so the first round needs no special case.
    std::filesystem::remove(root.path("/scratch/Quorix/intr_logopts.txt"));
    std::vector<pid_t> children;
    for (int k = 0; k < 8; ++k) {
      // All eight children are started before any is waited for, so that their start-ups can
      // overlap.
      const pid_t pid = ::fork();
      if (pid == 0) {
        // The child reports through its exit code only, as a gtest failure recorded in it would
        // not reach the parent. It leaves by _exit, so that it does not run the rest of the test
        // or the fixture's clean-up on the shared files.
        const u32 r = VEXO_init();
        VEXO_exit();
        ::_exit(r == 0 ? 0 : 1);
      }
      children.push_back(pid);
    }
    for (const pid_t pid : children) {
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      // WIFEXITED is checked first, so a child ended by a signal counts as failed too.
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // Eight start-ups must leave exactly two lines, in function order: none lost, none doubled,
    // and none torn by another's write.
    EXPECT_EQ(file("intr_logopts.txt"), default_line(kKey0) + default_line(kKey1)) << "round " << round;
  }
}

// One run of the library configures an initiator; the next, started on the
// same host root and adapter, shows it again as it was.
class InitiatorRestore : public IscsiBackendTest {
 protected:
  // Every property below the groups at `paths`, read through the client
  // interface (sessions and LUNs are the firmware's and come back on their
  // own: left out).
  std::map<std::string, std::string> view(std::initializer_list<std::string> paths) const {
    std::map<std::string, std::string> values;
    for (const std::string& path : paths) walk(path, values);
    return values;
  }
  void walk(const std::string& path, std::map<std::string, std::string>& values) const {
    u32 group = 0;
    // A group that does not exist adds nothing. The comparison then reports its properties as gone
    // or new instead of stopping here.
    if (!find(path, &group)) return;
    std::vector<u32> tags(512);
    // The count goes in as the room in the array and comes back as the number of tags written, so
    // it has to be set before each call.
    u32 count = static_cast<u32>(tags.size());
    if (VEXO_get_child_tags(group, tags.data(), &count, CHILD_PROPERTIES) == 0) {
      for (u32 i = 0; i < count; ++i) {
        char name[VEXO_NAME_LEN] = {};
        VEXO_get_node_name(tags[i], name, NODE_PROPERTY);
        // The value is read by path through get(), not from the cache, so properties that are
        // reloaded from a file show what the file holds.
        values[path + "/" + name] = get(path + "/" + name);
      }
    }
    // rfind with position 0 tests for a prefix, so Session0 and LUN0 are skipped with everything
    // below them.
    for (const std::string& child : child_groups(path))
      if (child.rfind("Session", 0) != 0 && child.rfind("LUN", 0) != 0) walk(path + "/" + child, values);
  }
  std::string file(const std::string& name) const { return root.read("/scratch/Quorix/" + name); }
};

// The steps build up state in a fixed order: network, initiator name, a target without CHAP, then
// the initiator's digest and CHAP values, then the targets and portals that come after them.
// Moving a step changes what later targets take over from the initiator.
TEST_F(InitiatorRestore, ARestartRestoresTheWholeInitiator) {
  const std::string lhba = "Stoneweaver0/iSCSIPhysicalHBA0/LogicalHBA0";
  const std::string isns = "Stoneweaver0/iSCSIPhysicalHBA0/iSNS";
  const std::string network = "Stoneweaver0/iSCSIPhysicalHBA0/Network";
  const std::string options = lhba + "/InitiatorLoginOptions";
  ASSERT_EQ(act(network + "/TCPIPConfiguration/ConfigureIPAddress", {"192.168.10.5", "255.255.255.0"}), 0u)
      << status().second;
  ASSERT_EQ(act(network + "/TCPIPConfiguration/RouteTable/AddRouteTableEntry",
                {"198.51.100.0", "255.255.255.0", "192.168.10.1"}),
            0u)
      << status().second;
  ASSERT_EQ(act(network + "/TCPIPConfiguration/ARPTable/AddARPTableEntry", {"192.168.10.9", "00-90-FA-01-02-03"}), 0u)
      << status().second;
  ASSERT_EQ(set(lhba + "/InitiatoriSCSIName/InitiatoriSCSIName", "iqn.2026-12.net.sim:host1"), 0u) << status().second;
  ASSERT_EQ(set(lhba + "/InitiatoriSCSIName/InitiatorAlias", "host1"), 0u) << status().second;
  // disk0 takes the initiator's values as they are now (no CHAP, which it
  // refuses) and is logged in by the firmware.
  ASSERT_EQ(act(lhba + "/AddTarget", {"iqn.2026-01.net.sim:disk0", "192.168.10.20"}), 0u) << status().second;
  // disk0 is already logged in, so its session line keeps the old digest while the static line
  // gets CRC32C. The check after the restart depends on this difference.
  ASSERT_EQ(set(lhba + "/Target0/TargetLoginOptions/DataDigest", "CRC32C"), 0u) << status().second;
  ASSERT_EQ(set(options + "/HeaderDigest", "CRC32C"), 0u) << status().second;
  ASSERT_EQ(set(options + "/HeaderParam", "Preferred"), 0u) << status().second;
  // The arguments are the method, the initiator's name and secret, the target's name and secret,
  // and the CHAP parameter.
  ASSERT_EQ(act(options + "/Authentication/ConfigureCHAP",
                {"Mutual CHAP", "host1", "InitSecret12", "tgt1", "TargSecret12", "Required"}),
            0u)
      << status().second;
  ASSERT_EQ(act(lhba + "/AddTarget", {"iqn.2026-01.net.sim:vault", "192.168.10.21"}), 0u) << status().second;
  // One-way CHAP uses only the target's name and secret, so null is passed in the two places for
  // the initiator.
  ASSERT_EQ(act(lhba + "/Target1/TargetLoginOptions/Authentication/ConfigureCHAP",
                {"One-Way CHAP", nullptr, nullptr, "vault", "vaultsecret12"}),
            0u)
      << status().second;
  ASSERT_EQ(act(lhba + "/Discovery/AddSendTargetPortal", {"192.168.10.30", "3260"}), 0u) << status().second;
  ASSERT_EQ(act(lhba + "/Discovery/SendTargetPortal0/SendTargetPortalLoginOptions/Authentication/ConfigureCHAP",
                {"One-Way CHAP", nullptr, nullptr, "stp1", "PortalSecret1"}),
            0u)
      << status().second;
  ASSERT_EQ(act(lhba + "/Discovery/SendTargetPortal0/DiscoverTargets"), 0u) << status().second;
  ASSERT_EQ(act(isns + "/ConfigureiSNSServer", {"192.168.10.41", "3206"}), 0u) << status().second;
  ASSERT_TRUE(exists(lhba + "/Target2")) << "tape0, discovered";

  ASSERT_TRUE(exists(lhba + "/Target0/Session0/Connection0"));
  ASSERT_FALSE(exists(lhba + "/Target0/LUN0")) << "AddTarget reads no LUNs";
  // The picture is taken after the last change and before VEXO_exit, and the three files are read
  // at the same point, so that tree and files describe the same state.
  const auto before = view({lhba, isns, network});
  const std::string targets = file("savetgt.txt"), portals = file("savestp.txt"), initiator = file("intr_logopts.txt");
  VEXO_exit();
  ASSERT_EQ(VEXO_init(), 0u);
  const auto after = view({lhba, isns, network});
  // This loop finds values that changed or were lost. The loop after it finds properties that only
  // the restarted library shows.
  for (const auto& [path, value] : before) {
    // No saved line holds a portal group tag: the firmware tells its own
    // targets' tags, a portal made from a line has "0".
    if (path.ends_with("/PortalGroupTag")) continue;
    const auto found = after.find(path);
    EXPECT_TRUE(found != after.end() && found->second == value)
        << path << ": " << value << " became " << (found == after.end() ? "<gone>" : found->second);
  }
  for (const auto& [path, value] : after) EXPECT_TRUE(before.count(path)) << path << " is new: " << value;
  EXPECT_EQ(file("savetgt.txt"), targets);
  EXPECT_EQ(file("savestp.txt"), portals);
  EXPECT_EQ(file("intr_logopts.txt"), initiator);
  // What the comparison stands on.
  EXPECT_EQ(after.at(options + "/Authentication/InitiatorSecret"), "InitSecret12");
  EXPECT_EQ(after.at(lhba + "/Target0/TargetLoginOptions/DataDigest"), "CRC32C")
      << "the static line's value, not the older one of the session line";
  EXPECT_EQ(after.at(lhba + "/Target2/TargetType"), "Discovered");
  EXPECT_EQ(after.at(lhba + "/Discovery/SendTargetPortal0/SendTargetPortalLoginOptions/Authentication/TargetCHAPName"),
            "stp1");
  EXPECT_EQ(after.at(isns + "/iSNSServer0/IPAddress"), "192.168.10.41");
  EXPECT_EQ(after.at(network + "/TCPIPConfiguration/InitiatorIPAddress"), "192.168.10.5");
  EXPECT_EQ(after.at(lhba + "/InitiatoriSCSIName/InitiatorAlias"), "host1");
  EXPECT_EQ(after.at(network + "/TCPIPConfiguration/RouteTable/RouteTableEntry0/Destination"), "198.51.100.0");
  EXPECT_EQ(after.at(network + "/TCPIPConfiguration/ARPTable/ARPTableEntry0/IPAddress"), "192.168.10.9");
  // The session comes from the firmware again, and the start-up reads the
  // LUNs behind it.
  ASSERT_TRUE(exists(lhba + "/Target0/Session0"));
  // No LUN was there before the restart, so including LUNs in view() would have reported them as
  // new.
  EXPECT_TRUE(exists(lhba + "/Target0/LUN0"));
}

// Without the function's MAC address the firmware's network values, targets,
// sessions and LUNs are not read; the saved targets and portals and the iSNS
// server still come back.
TEST_F(InitiatorRestore, WithoutTheMacAddressTheSavedPartsStillComeBack) {
  const std::string lhba = "Stoneweaver0/iSCSIPhysicalHBA0/LogicalHBA0";
  const std::string isns = "Stoneweaver0/iSCSIPhysicalHBA0/iSNS";
  ASSERT_EQ(act(lhba + "/AddTarget", {"iqn.2026-01.net.sim:disk0", "192.168.10.20"}), 0u) << status().second;
  ASSERT_EQ(act(lhba + "/Discovery/AddSendTargetPortal", {"192.168.10.30", "3260"}), 0u) << status().second;
  // The port is left out here, unlike in the test above: the address alone is enough.
  ASSERT_EQ(act(isns + "/ConfigureiSNSServer", {"192.168.10.41"}), 0u) << status().second;
  VEXO_exit();
  // The failure is set up between exit and start, so that the configuring above ran on a working
  // adapter and only the new start-up meets it.
  sim->fail_command(1, 1, 1, 0);
  ASSERT_EQ(VEXO_init(), 0u);
  EXPECT_EQ(cached(lhba + "/Target0", "TargetISCSIName"), "iqn.2026-01.net.sim:disk0") << "from its saved line";
  // The "0" shows which source the portal was made from: a saved line holds no tag, while the
  // firmware would have given its own.
  EXPECT_EQ(cached(lhba + "/Target0/TargetPortal0", "PortalGroupTag"), "0") << "not the firmware's";
  EXPECT_FALSE(exists(lhba + "/Target0/Session0")) << "sessions are not read";
  EXPECT_EQ(cached(lhba + "/Discovery/SendTargetPortal0", "IPAddress"), "192.168.10.30");
  EXPECT_EQ(cached(isns + "/iSNSServer0", "IPAddress"), "192.168.10.41");
}

}  // namespace
}  // namespace vexo::test
