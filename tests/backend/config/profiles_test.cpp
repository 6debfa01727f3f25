// Profiles end to end: the loaders build the profile subtree of a simulated
// Tarquel controller from its firmware, the configured values live in the
// pending file, and the profile actions leave their notices.
#include <gtest/gtest.h>

#include "backend/config/pending_fields.h"
#include "backend/config/pending_lines.h"
#include "backend/config/profile_loaders.h"
#include "backend/config/profile_readers.h"
#include "backend/adapter/addressing.h"
#include "profiles_fixture.h"

namespace vexo::test {
namespace {

using namespace vexo::profile;
using vexo::sim::pcie_descriptor;
using vexo::sim::port_descriptor;
using vexo::sim::protocol_descriptor;

// Offered profiles are numbered by their place in the firmware's list, not by id, so Profile1
// carries ProfileId 3. Functions are likewise counted per port while FunctionNumber runs over the
// controller: Port1/Function0 is function 0x1, which is why its MAC is compared with functions[1].
TEST_F(ProfilesTest, StartUpBuildsTheOfferedActiveAndConfiguredProfiles) {
  start("tarquel");
  EXPECT_EQ(child_groups(kPM), (std::vector<std::string>{"ActiveProfile", "ConfiguredProfile", "Profile0", "Profile1",
                                                          "Profile2"}));
  EXPECT_EQ(get("Stoneweaver0/ProfileManagement/Profile1/ProfileId"), "3");
  EXPECT_EQ(get("Stoneweaver0/ProfileManagement/Profile1/ProfileDescription"), "NIC and iSCSI");
  EXPECT_EQ(get("Stoneweaver0/ProfileManagement/Profile1/Protocol1/ProtocolName"), "iSCSI");
  EXPECT_EQ(get("Stoneweaver0/ProfileManagement/Profile1/Protocol0/FunctionCount"), "16") << "NIC summed over ports";
  EXPECT_EQ(get("Stoneweaver0/ProfileManagement/Profile2/Protocol0/ProtocolName"), "NIC+RoCE");
  EXPECT_FALSE(exists("Stoneweaver0/ProfileManagement/Profile2/Protocol1"));

  EXPECT_EQ(get(std::string(kAP) + "/ProfileId"), "2");
  EXPECT_EQ(child_groups(kAP), (std::vector<std::string>{"Port0", "Port1"}));
  EXPECT_EQ(get(std::string(kAP) + "/Port0/MCType"), "None");
  EXPECT_EQ(get(std::string(kAP) + "/Port0/MaxNICPFCount"), "8");
  EXPECT_EQ(get(std::string(kAP) + "/Port1/Function0/FunctionNumber"), "0x1");
  EXPECT_EQ(get(std::string(kAP) + "/Port1/Function0/Protocol"), "NIC");
  const auto& mac = controller().functions[1].mac;
  char text[32];
  std::snprintf(text, sizeof text, "%02x-%02x-%02x-%02x-%02x-%02x", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
  EXPECT_EQ(get(std::string(kAP) + "/Port1/Function0/MACAddress"), text);

  // cached reads the value held in the tree, while get goes through the property's read path,
  // which for configured values consults the pending file. Comparing the two shows which side a
  // value came from.
  EXPECT_EQ(cached(std::string(kCP) + "/Port0/Function0", "State"), "Enabled");
  EXPECT_EQ(cached(std::string(kCP) + "/Port0/Function0", "SRIOVState"), "Disabled");
  // One line per configured function with seven comma-separated fields: two that identify the
  // controller, then profile id 2, channel type None, function 0x0 or 0x1, protocol and SR-IOV
  // state. The other tests compare whole files in this layout, so a change of field order breaks
  // them all at once.
  EXPECT_EQ(pending(), "TRQSIM0001,0x7,2,None,0x0,NIC,Disabled\nTRQSIM0001,0x7,2,None,0x1,NIC,Disabled\n");
}

// load leaves VEXO_init to the test, so the stale files are already in place when the library
// starts.
TEST_F(ProfilesTest, StartUpDropsLastRunsFileAndACopyACrashLeft) {
  load("tarquel");
  root.write("/scratch/Quorix/config_prof.txt", "OLD,0x1,2,None,0x0,NIC,N/A\n");
  root.write("/scratch/Quorix/config_prof.txt.tmp", "OLD,0x1,2,None,0x0,NI");
  ASSERT_EQ(VEXO_init(), 0u);
  EXPECT_EQ(pending().find("OLD"), std::string::npos);
  EXPECT_FALSE(root.exists("/scratch/Quorix/config_prof.txt.tmp"));
  // A copy alone goes too.
  VEXO_exit();
  // The start above wrote a fresh pending file. It has to go so that the second start meets the
  // temporary copy without its main file.
  std::remove(root.path("/scratch/Quorix/config_prof.txt").c_str());
  root.write("/scratch/Quorix/config_prof.txt.tmp", "OLD,0x1,2,None,0x0,NI");
  ASSERT_EQ(VEXO_init(), 0u);
  EXPECT_FALSE(root.exists("/scratch/Quorix/config_prof.txt.tmp"));
  EXPECT_EQ(pending().find("OLD"), std::string::npos);
}

// Byte 0 of an opcode 164 request is the profile id and byte 1 the configuration type, with 0x04
// added when the limits are queried. Type 1 asks for an offered profile, 2 for the active
// configuration and 0 for the saved one.
TEST_F(ProfilesTest, RequestsCarryTheProfileConfigTypeAndQueryFlag) {
  start("tarquel");
  sim->clear_journal();
  ASSERT_EQ(VEXO_get_profile_capacities(24, node(std::string(kPM) + "/Profile2"), node("Stoneweaver0")), 0u);
  const auto configs = sent(164);
  ASSERT_FALSE(configs.empty());
  EXPECT_EQ(configs[0].at(0), 24);
  EXPECT_EQ(configs[0].at(1), 0x01);
  // The journal also holds other commands, so the version is checked on these two opcodes alone.
  // The ASSERT_FALSE above guarantees that at least one 164 is among them.
  for (const auto* e : sim->commands())
    if (e->opcode() == 164 || e->opcode() == 161) {
      EXPECT_EQ(e->version(), 1) << int(e->opcode());
    }
  sim->clear_journal();
  get(std::string(kCP) + "/Port0/Function0/AvailableProtocols");
  // A single property read costs two requests, and their order is fixed: the limits of the saved
  // configuration first, then the saved configuration itself.
  ASSERT_EQ(sent(164).size(), 2u);
  EXPECT_EQ(sent(164)[0][1], 0x04) << "saved configuration with the query flag";
  EXPECT_EQ(sent(164)[1][1], 0x00);
  sim->clear_journal();
  get("Stoneweaver0/ChannelManagement/SupportedMCTypes");
  get(std::string(kPM) + "/MaxFunctionsPerPort");
  // The two reads above together send a single 164 request, a plain one for the saved
  // configuration.
  ASSERT_EQ(sent(164).size(), 1u);
  EXPECT_EQ(sent(164)[0][0], 0);
  EXPECT_EQ(sent(164)[0][1], 0x00);
}

// Port 0 of a hand-made layout: NIC 3 with RoCE, a hidden iSCSI 4, a VF
// template, and a NIC 6 past the port's two functions.
void hand_made_layout(vexo::sim::ProfileFirmware& p) {
  // The order of the list carries meaning: a port descriptor opens the port, and each PCIe
  // descriptor is followed by the protocol descriptors of its function. Type code 5 in the port
  // descriptor is NPAR, and its last argument is the function count of 2.
  const std::array<u8, 6> mac{0x0a, 0, 0, 0, 0, 3};
  auto vf = protocol_descriptor(DESC_NIC, 5, 0, mac);
  // The flag in byte 3 marks function 5's NIC descriptor as a template for virtual functions.
  // Neither it nor function 6 may get a group or a pending line.
  vf[3] |= kVfTemplate;
  p.active = {port_descriptor(0, 5, 2),
              pcie_descriptor(3, 1, 1, 0x09, kSriovStateChg, 1),
              protocol_descriptor(DESC_NIC, 3, 0, mac),
              protocol_descriptor(DESC_ROCE, 3, 0, mac),
              pcie_descriptor(4, 2, 0, 0x06, kPresentationChg, 0),
              protocol_descriptor(DESC_ISCSI, 4, 0, mac),
              pcie_descriptor(5, 1, 1, 0x01, 0, 0),
              vf,
              pcie_descriptor(6, 1, 1, 0x01, 0, 0),
              protocol_descriptor(DESC_NIC, 6, 0, mac)};
  // The same descriptors serve all three configurations, so a difference between the active and
  // the configured tree comes from the loaders and not from the data.
  p.saved = p.limits = p.active;
}

// Function 4 is disabled in its PCIe descriptor, and the two trees show that differently: the
// active one reads None, while the configured one keeps the protocol iSCSI and reports State
// Disabled.
TEST_F(ProfilesTest, RoCEMergesIntoItsNICFunctionAndHiddenFunctionsShowNone) {
  load("tarquel");
  hand_made_layout(profiles());
  ASSERT_EQ(VEXO_init(), 0u);
  EXPECT_EQ(child_groups(std::string(kAP) + "/Port0"), (std::vector<std::string>{"Function0", "Function1"}));
  EXPECT_EQ(get(std::string(kAP) + "/Port0/Function0/Protocol"), "NIC+RoCE");
  EXPECT_EQ(get(std::string(kAP) + "/Port0/Function1/Protocol"), "None");
  EXPECT_EQ(get(std::string(kAP) + "/Port0/MCType"), "NPAR");
  EXPECT_EQ(cached(std::string(kCP) + "/Port0/Function0", "Protocol"), "NIC+RoCE");
  EXPECT_EQ(cached(std::string(kCP) + "/Port0/Function0", "SRIOVState"), "Enabled");
  EXPECT_EQ(cached(std::string(kCP) + "/Port0/Function1", "Protocol"), "iSCSI");
  EXPECT_EQ(cached(std::string(kCP) + "/Port0/Function1", "State"), "Disabled");
  // Two functions give three lines, because function 3 writes one line per protocol descriptor,
  // NIC first and then the merged NIC+RoCE. A read takes the later line of the function. Function
  // 4 has no kSriovStateChg flag, so its last field is N/A.
  EXPECT_EQ(pending(),
            "TRQSIM0001,0x7,2,NPAR,0x3,NIC,Enabled\nTRQSIM0001,0x7,2,NPAR,0x3,NIC+RoCE,Enabled\n"
            "TRQSIM0001,0x7,2,NPAR,0x4,iSCSI,N/A\n");
  EXPECT_EQ(get(std::string(kCP) + "/Port0/Function0/Protocol"), "NIC+RoCE") << "the function's second line";
  // The capability mask 0x06 is 2 for iSCSI plus 4 for FCoE, and 0x09 on function 3 is 1 for NIC
  // plus 8 for RoCE. Only function 4 carries kPresentationChg, and only its list ends in None.
  EXPECT_EQ(get(std::string(kCP) + "/Port0/Function1/AvailableProtocols"), "iSCSI,FCoE,None");
  EXPECT_EQ(get(std::string(kCP) + "/Port0/Function0/AvailableProtocols"), "NIC,RoCE");
  EXPECT_EQ(get("Stoneweaver0/NICPhysicalHBA0/IsRoCEEnabled"), "False") << "function 0 has no RoCE here";
}

TEST_F(ProfilesTest, StorageFunctionsOfTheActiveConfiguration) {
  load("tarquel");
  hand_made_layout(profiles());
  ASSERT_EQ(VEXO_init(), 0u);
  hm_node* c = node("Stoneweaver0");
  const u32 index = static_cast<u32>(get_port_number(node("Stoneweaver0/NICPhysicalHBA0")));
  // The starting value 99 shows that the call writes the count itself, also when it finds nothing.
  u32 count = 99;
  u16 numbers[8] = {};
  u8 protocols[8] = {};
  // The last argument decides about disabled functions: with 1 the disabled function 4 is listed,
  // with 0 it is left out and the count drops to 0. Function 3 is a NIC and appears in neither
  // answer.
  EXPECT_EQ(VEXO_get_storage_functions(index, 0, 0, c, &count, numbers, protocols, 1), 0u);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(numbers[0], 4);
  EXPECT_EQ(protocols[0], 1) << "a disabled function counts as NIC";
  EXPECT_EQ(VEXO_get_storage_functions(index, 0, 0, c, &count, numbers, protocols, 0), 0u);
  EXPECT_EQ(count, 0u);
  auto& p = profiles();
  p.active.clear();
  // Ten enabled FCoE functions (type 4) meet arrays of eight. The call has to stop at the eighth,
  // or it would write past numbers and protocols.
  for (u16 pf = 0; pf < 10; ++pf) p.active.push_back(pcie_descriptor(pf, 4, 1, 0x04, 0, 0));
  EXPECT_EQ(VEXO_get_storage_functions(index, 0, 0, c, &count, numbers, protocols, 0), 0u);
  EXPECT_EQ(count, 8u) << "the collection holds eight";
  EXPECT_EQ(protocols[7], 4);
  p.active.clear();
  EXPECT_EQ(VEXO_get_storage_functions(index, 0, 0, c, &count, numbers, protocols, 0), 288u) << "no descriptor";
  std::vector<u8> older(kProfileConfigBytes, 0);
  // An answer with one descriptor of type 0x40 and 72 bytes. The walk can step over it by its
  // length but finds no PCIe descriptor, so the result is 288 as for an empty answer.
  older[0] = 1, older[4] = 0x40, older[5] = 72;
  p.raw_answer[CONFIG_ACTIVE] = older;
  EXPECT_EQ(VEXO_get_storage_functions(index, 0, 0, c, &count, numbers, protocols, 0), 288u);
  p.supported = false;
  EXPECT_EQ(VEXO_get_storage_functions(index, 0, 0, c, &count, numbers, protocols, 0), 213u);
  // 288 and 213 are return values only. The library status stays 0, so a caller has to look at the
  // result itself.
  EXPECT_EQ(status().first, 0u);
}

TEST_F(ProfilesTest, TheActiveWalkStopsPastTheMaximumFunctionNumber) {
  load("tarquel");
  hand_made_layout(profiles());
  // The limit is inclusive: function 3 equals it and stays, function 4 is past it. It bounds the
  // walk of the active configuration only, so the configured port still lists both functions.
  profiles().ari_max_function = 3;
  ASSERT_EQ(VEXO_init(), 0u);
  EXPECT_EQ(child_groups(std::string(kAP) + "/Port0"), (std::vector<std::string>{"Function0"}));
  EXPECT_EQ(child_groups(std::string(kCP) + "/Port0"), (std::vector<std::string>{"Function0", "Function1"}));
}

TEST_F(ProfilesTest, EditsLiveInThePendingFile) {
  start("tarquel");
  const std::string f1 = std::string(kCP) + "/Port1/Function0/Protocol";
  const std::string f0 = std::string(kCP) + "/Port0/Function0/Protocol";
  EXPECT_EQ(set(f1, "iSCSI"), 0u);
  EXPECT_EQ(get(f1), "iSCSI");
  // Hiding function 0 is answered with 0, yet the stored value stays NIC. A caller cannot tell
  // from the result that nothing changed.
  EXPECT_EQ(set(f0, "None"), 0u);
  EXPECT_EQ(get(f0), "NIC") << "function 0 is never hidden";
  EXPECT_EQ(set(std::string(kCP) + "/ProfileId", "3"), 0u);
  EXPECT_EQ(set(std::string(kCP) + "/Port1/MCType", "QMC"), 0u);
  // The scope of an edit follows its level in the tree. ProfileId belongs to the controller and
  // changes in both lines, MCType changes only in the line of port 1, and Protocol only in the
  // line of its function.
  EXPECT_EQ(pending(), "TRQSIM0001,0x7,3,None,0x0,NIC,Disabled\nTRQSIM0001,0x7,3,QMC,0x1,iSCSI,Disabled\n");
  EXPECT_EQ(get(std::string(kCP) + "/Port1/MCType"), "QMC");

  // Only the protocol names: nothing that would split or end a line, or hide function 0 by another name.
  for (const char* bad : {"NIC,x", "iSCSI\nX", "Hidden", "none "}) {
    // A name has to match as a whole: the trailing space in "none " is enough to refuse it, though
    // the letters would fit None.
    EXPECT_EQ(set(f1, bad), 1u) << bad;
    EXPECT_EQ(status().first, 6u) << bad;
  }
  // (Supported types compare as whole names without regard to case: channels_test.)
  for (const char* bad : {"KDFlex", "kdflexqbg"}) {
    // Both are known type names, but this controller supports only QMC, NPAR, vNIC1 and UFP. That
    // gives 294, apart from the 6 for a value that is no valid name.
    EXPECT_EQ(set(std::string(kCP) + "/Port1/MCType", bad), 1u) << bad;
    EXPECT_EQ(status().first, 294u) << bad;
  }
  // The file is the same as before the refused sets, so a value is checked before any line is
  // rewritten.
  EXPECT_EQ(pending(), "TRQSIM0001,0x7,3,None,0x0,NIC,Disabled\nTRQSIM0001,0x7,3,QMC,0x1,iSCSI,Disabled\n");

  // Without the file a read answers the cached value.
  std::remove(root.path("/scratch/Quorix/config_prof.txt").c_str());
  EXPECT_EQ(get(f1), "iSCSI");
}

// One line longer than the library writes neither hides the controller's
// lines nor makes later sets change the cache alone; a file that cannot be
// read fails reads and sets with a status and keeps every value.
TEST_F(ProfilesTest, ALongPendingLineNeverTurnsSetsIntoNoOps) {
  start("tarquel");
  const std::string file = "/scratch/Quorix/config_prof.txt";
  const std::string protocol = std::string(kCP) + "/Port1/Function0/Protocol";
  const std::string sriov = std::string(kCP) + "/Port1/Function0/SRIOVState";
  // Another controller's line, some 600 characters long, stands ahead of our own. A set has to
  // carry it over unchanged and still find the lines behind it.
  const std::string other = "OTHER,0x9,7,UFP,0x1," + std::string(600, 'x') + "\n";
  root.write(file, other + pending());
  EXPECT_EQ(set(protocol, "iSCSI"), 0u);
  EXPECT_EQ(set(sriov, "Enabled"), 0u);
  EXPECT_EQ(pending(), other + "TRQSIM0001,0x7,2,None,0x0,NIC,Disabled\nTRQSIM0001,0x7,2,None,0x1,iSCSI,Enabled\n");
  EXPECT_EQ(get(protocol), "iSCSI");

  // This line alone is longer than the read limit, so the file as a whole counts as unusable,
  // although valid lines of this controller follow.
  const std::string unusable = "OTHER," + std::string(vexo::profile::kPendingReadLimit, 'y') + "\n" + pending();
  root.write(file, unusable);
  // One write for each editable property, at function, controller and port level. Each value
  // differs from the current one (FCoE against iSCSI, Disabled against Enabled, 4 against 2, UFP
  // against None), so a set that changed only the cache would show.
  const struct {
    std::string group;
    const char* property;
    const char* value;
  } writes[] = {{std::string(kCP) + "/Port1/Function0", "Protocol", "FCoE"},
                {std::string(kCP) + "/Port1/Function0", "SRIOVState", "Disabled"},
                {kCP, "ProfileId", "4"},
                {std::string(kCP) + "/Port1", "MCType", "UFP"}};
  for (const auto& w : writes) {
    SCOPED_TRACE(w.property);
    const std::string path = w.group + "/" + w.property;
    // Taken from the cache before the set, as the read path itself fails here.
    const std::string before = cached(w.group, w.property);
    u32 r = 0;
    EXPECT_EQ(get(path, &r), "<failed>");
    EXPECT_EQ(r, 1u);
    EXPECT_EQ(status().second, vexo::status_text(Status::PendingFileUnusable));
    EXPECT_EQ(set(path, w.value), 1u);
    EXPECT_EQ(status().second, vexo::status_text(Status::PendingFileUnusable));
    EXPECT_EQ(cached(w.group, w.property), before);
  }
  // A failed set must not rewrite the file, or the content that could not be read would be lost.
  EXPECT_EQ(root.read(file), unusable);
}

TEST_F(ProfilesTest, FieldsByControllerForTheOtherHandlers) {
  start("tarquel");
  hm_node* c = node("Stoneweaver0");
  // The function is named by its text as in the file, "0x1". The 1 after the value asks for the
  // line of that function; with 0 the function may be null and the controller's first line is
  // taken.
  EXPECT_EQ(VEXO_set_config_prof_prop(c, "0x1", "Enabled", 1, kSriovField), 0u);
  // One slot of 256 bytes for each of the seven fields of a line, indexed by the k...Field
  // constants.
  char record[7][256] = {};
  ASSERT_EQ(VEXO_get_config_prof_prop(c, "0x1", record, 1), 0u);
  EXPECT_STREQ(record[kSriovField], "Enabled");
  EXPECT_STREQ(record[kFunctionField], "0x1");
  ASSERT_EQ(VEXO_get_config_prof_prop(c, nullptr, record, 0), 0u);
  EXPECT_STREQ(record[kFunctionField], "0x0") << "the controller's first line";
  // With the flag set a function without a line is an error, and the controller's first line does
  // not stand in for it.
  EXPECT_EQ(VEXO_get_config_prof_prop(c, "0x9", record, 1), 1u);
  // A comma would add an eighth field and shift those behind it, so the value is refused here as
  // well as in the property setters.
  EXPECT_EQ(VEXO_set_config_prof_prop(c, "0x1", "a,b", 1, kSriovField), 1u);
  // The controller is matched without regard to case: the lower-case serial removes both
  // TRQSIM0001 lines.
  EXPECT_EQ(VEXO_delete_cfg_prof_from_file("trqsim0001", "0x7"), 0u);
  EXPECT_EQ(pending(), "");
  EXPECT_EQ(VEXO_get_config_prof_prop(c, nullptr, record, 0), 1u);
}

TEST_F(ProfilesTest, AReadOfAFunctionWithoutLineKeepsItsValue) {
  start("tarquel");
  // Another controller's line last in the file must not answer for this one.
  root.write("/scratch/Quorix/config_prof.txt", "TRQSIM0001,0x7,2,None,0x0,NIC,Disabled\nOTHER,0x9,7,UFP,0x1,FCoE,N/A\n");
  // Function 0x1 has a line only under OTHER. The reads fall back to the cached NIC and None, and
  // neither FCoE nor UFP may leak in.
  EXPECT_EQ(get(std::string(kCP) + "/Port1/Function0/Protocol"), "NIC");
  EXPECT_EQ(get(std::string(kCP) + "/Port1/MCType"), "None");
}

TEST_F(ProfilesTest, SetProfileIdLeavesTheRebootNoticeAndRebuildsTheConfiguredProfile) {
  start("tarquel");
  set(std::string(kCP) + "/Port1/Function0/Protocol", "iSCSI");
  // Cleared after the edit, so that the counts below cover the action alone.
  sim->clear_journal();
  EXPECT_EQ(run(kPM, "SetProfileId", {"24"}), 0u);
  EXPECT_EQ(status(), (std::pair<u32, std::string>{280, "Profile configured successfully. Please reboot your system for "
                                                         "the changes to take effect."}));
  ASSERT_EQ(sent(168).size(), 1u);
  // The id travels in byte 0 of a four-byte request. Byte 3 stays 0; 0x80 there asks for the
  // factory default instead.
  EXPECT_EQ(sent(168)[0], (std::vector<u8>{24, 0, 0, 0}));
  EXPECT_EQ(get(std::string(kCP) + "/ProfileId"), "24");
  EXPECT_EQ(pending(), "TRQSIM0001,0x7,24,None,0x0,NIC,Disabled\nTRQSIM0001,0x7,24,None,0x1,NIC,Disabled\n")
      << "unsaved edits are discarded";
  // Setting a profile changes only the configured side. The active id stays 2 until the reboot,
  // and RebootRequired turns from No to Yes.
  EXPECT_EQ(get(std::string(kAP) + "/ProfileId"), "2");
  EXPECT_EQ(get(std::string(kPM) + "/RebootRequired"), "Yes");

  sim->clear_journal();
  EXPECT_EQ(run(kPM, "SetProfileId", {"256"}), 1u);
  EXPECT_EQ(status(), (std::pair<u32, std::string>{7, "ProfileId: Value out of range. Valid range is from 1 to 255."}));
  // The id field is one byte wide, where 256 would wrap to 0, so the range check has to come
  // before the request is built.
  EXPECT_TRUE(sent(168).empty()) << "256 is never sent as 0";
  // 9 lies within 1 to 255 and passes the range check. It fails later with a code of its own, 281
  // instead of 7.
  EXPECT_EQ(run(kPM, "SetProfileId", {"9"}), 1u);
  EXPECT_EQ(status().first, 281u);
}

TEST_F(ProfilesTest, SetMaxFunctionNumber) {
  start("tarquel");
  EXPECT_EQ(run(kCP, "SetMaxFunctionNumber", {"7"}), 1u);
  EXPECT_EQ(status().first, 316u) << "SettableMaxFunctionNumber is built No";
  // The test opens the gate by writing the property straight into the tree, since start-up builds
  // it as No and the action refuses with 316 while it is so.
  set_prop_val(node(kCP), "SettableMaxFunctionNumber", "%s", "Yes");
  // An empty request means that no command may go out at all. Among the values tried 7 and 15 are
  // accepted, 0 and 8 are refused with code 6, and a missing parameter asks for the default with
  // 0x80 in byte 3.
  struct Case {
    std::vector<std::string> params;
    u32 result;
    u32 code;
    std::vector<u8> request;
  } cases[] = {
      {{"8"}, 1, 6, {}},
      {{"0"}, 1, 6, {}},
      {{}, 0, 280, {0, 0, 0, 0x80}},
      {{"7"}, 0, 280, {7, 0, 0, 0}},
      {{"15"}, 0, 280, {15, 0, 0, 0}},
  };
  // The cases share one library run. The successful ones rebuild the configured profile, and those
  // after them still pass the gate, so a rebuild must keep SettableMaxFunctionNumber at Yes.
  for (const Case& c : cases) {
    sim->clear_journal();
    EXPECT_EQ(run(kCP, "SetMaxFunctionNumber", c.params), c.result);
    EXPECT_EQ(status().first, c.code);
    if (c.request.empty()) {
      EXPECT_TRUE(sent(95).empty());
    } else {
      ASSERT_EQ(sent(95).size(), 1u);
      EXPECT_EQ(sent(95)[0], c.request);
    }
  }
  EXPECT_EQ(status().second, "Profile configured successfully. Please reboot your system for the changes to take effect.");
  EXPECT_TRUE(exists(std::string(kCP) + "/Port0/Function0")) << "rebuilt";
}

TEST_F(ProfilesTest, FactoryDefaultsSelectTheFactoryProfileWithoutNotice) {
  start("tarquel");
  // Moves the configured profile away from 2 first, so that the return to 2 below is a visible
  // change.
  ASSERT_EQ(run(kPM, "SetProfileId", {"3"}), 0u);
  sim->clear_journal();
  EXPECT_EQ(run(kPM, "SetFactoryDefaults"), 0u);
  // Status 0 here, where SetProfileId leaves 280 with the reboot text.
  EXPECT_EQ(status().first, 0u);
  ASSERT_EQ(sent(168).size(), 1u);
  EXPECT_EQ(sent(168)[0], (std::vector<u8>{0, 0, 0, 0x80}));
  EXPECT_EQ(get(std::string(kCP) + "/ProfileId"), "2");
}

TEST_F(ProfilesTest, LinkConfigurationsAreListedAndSet) {
  start("tarquel");
  const std::string link = "Stoneweaver0/LinkReconfiguration";
  EXPECT_EQ(child_groups(link), (std::vector<std::string>{"LinkConfig0", "LinkConfig1"}));
  EXPECT_EQ(get(link + "/LinkConfig1/LinkConfigID"), "2");
  EXPECT_EQ(get(link + "/LinkConfig1/LinkConfigDescription"), "1 x 40 Gbps QSFP+");
  EXPECT_EQ(get(link + "/ActiveLinkConfigID"), "1");
  EXPECT_EQ(run(link, "SetLinkConfigID", {"2"}), 0u);
  EXPECT_EQ(status().first, 0u) << "no reboot notice";
  // As with profiles, only the configured id moves to 2. The active link configuration stays at 1.
  EXPECT_EQ(get(link + "/ConfiguredLinkConfigID"), "2");
  EXPECT_EQ(get(link + "/ActiveLinkConfigID"), "1");
  sim->clear_journal();
  EXPECT_EQ(run(link, "SetLinkConfigFactoryDefaults"), 0u);
  ASSERT_EQ(sent(202).size(), 1u);
  EXPECT_EQ(sent(202)[0], (std::vector<u8>{0, 0, 0, 0x80}));
  EXPECT_EQ(get(link + "/ConfiguredLinkConfigID"), "1");
  EXPECT_EQ(run(link, "SetLinkConfigID", {"7"}), 1u);
  // Id 7 is not among the two listed configurations, which is refused with 334.
  EXPECT_EQ(status().first, 334u);
}

TEST_F(ProfilesTest, LinkAnswersAreBoundedAndZeroIdsReadNA) {
  load("tarquel");
  auto& p = profiles();
  p.active_link = 0;
  p.next_link = 3;
  // Together with the two configurations the simulated controller starts with this makes 35
  // entries, while the count of 40 set below claims still more. The library keeps 32 whatever the
  // answer says.
  for (int i = 0; i < 33; ++i) p.link_configs.push_back({static_cast<u8>(i + 3), std::string(40, 'd')});
  p.link_count = 40;
  ASSERT_EQ(VEXO_init(), 0u);
  const std::string link = "Stoneweaver0/LinkReconfiguration";
  EXPECT_EQ(cached(link, "ActiveLinkConfigID"), "N/A");
  EXPECT_EQ(cached(link, "ConfiguredLinkConfigID"), "3");
  EXPECT_EQ(child_groups(link).size(), 32u);
  // LinkConfig5 is one of the entries added here. Its 40 characters fill the 32-byte text field
  // with no room for a NUL, so the copy must end at the field's size.
  EXPECT_EQ(get(link + "/LinkConfig5/LinkConfigDescription"), std::string(32, 'd')) << "a text without NUL";
  EXPECT_EQ(VEXO_get_link_reconfig_details(node("Stoneweaver0"), 0), 1u) << "no slot left";
}

TEST_F(ProfilesTest, OlderGenerationsKeepNoProfiles) {
  start("sw3");
  // The two fixed groups exist on this generation too, so that paths into them resolve. Only the
  // offered profiles are missing.
  EXPECT_EQ(child_groups(kPM), (std::vector<std::string>{"ActiveProfile", "ConfiguredProfile"}));
  EXPECT_EQ(commands(1, 166) + commands(1, 201), 0u);
  // Only the current personality's probe of the profile records, which this
  // firmware answers as unknown (then the legacy records serve), and each
  // port's channel read.
  EXPECT_EQ(commands(1, 164), 3u);
  EXPECT_EQ(run(kPM, "SetProfileId", {"24"}), 1u);
  // The profile actions fail without setting a status, while the link actions below report 333.
  // Callers on this generation have to check the result of the former.
  EXPECT_EQ(status().first, 0u);
  EXPECT_EQ(run("Stoneweaver0/LinkReconfiguration", "SetLinkConfigID", {"2"}), 1u);
  EXPECT_EQ(status().first, 333u);
  EXPECT_EQ(run("Stoneweaver0/LinkReconfiguration", "SetLinkConfigFactoryDefaults"), 1u);
  EXPECT_EQ(status().first, 333u);
  EXPECT_EQ(cached("Stoneweaver0/LinkReconfiguration", "ActiveLinkConfigID"), "N/A");
  EXPECT_EQ(get(std::string(kCP) + "/ProfileId"), "N/A");
  EXPECT_EQ(get(std::string(kPM) + "/MaxFunctionsPerPort"), "N/A");
  EXPECT_EQ(run(kPM, "SetFactoryDefaults"), 1u);
  EXPECT_EQ(status().first, 0u);
}

TEST_F(ProfilesTest, ControllerProperties) {
  start("tarquel");
  EXPECT_EQ(get("Stoneweaver0/ChannelManagement/SupportedMCTypes"), "QMC,NPAR,vNIC1,UFP");
  EXPECT_EQ(get("Stoneweaver0/ChannelManagement/CurrentManagementType"), "N/A");
  EXPECT_EQ(get(std::string(kPM) + "/MaxFunctionsPerPort"), "8");
  EXPECT_EQ(get(std::string(kPM) + "/RebootRequired"), "No");
  // Bit 6 alone names no supported type, so the list reads N/A. The change shows without a new
  // start because the property asks the firmware on each read, as IsRoCEEnabled does below.
  profiles().function_caps = 1u << 6;
  EXPECT_EQ(get("Stoneweaver0/ChannelManagement/SupportedMCTypes"), "N/A");
  profiles().active.push_back(protocol_descriptor(DESC_ROCE, 0, 0, {}));
  EXPECT_EQ(get("Stoneweaver0/NICPhysicalHBA0/IsRoCEEnabled"), "True");
}

TEST_F(ProfilesTest, ManagementTypesOfAnSw3ControllerFollowTheLastPort) {
  load("sw3");
  ASSERT_EQ(VEXO_init(), 0u);
  EXPECT_EQ(get("Stoneweaver0/ChannelManagement/SupportedMCTypes"), "QMC");
  u32 r = 0;
  get("Stoneweaver0/ChannelManagement/ConfiguredManagementType", &r);
  EXPECT_EQ(r, 1u) << "this firmware has no profile configuration";
  EXPECT_EQ(status().first, 278u);
}

TEST_F(ProfilesTest, AHundredAndOneProfilesBuildAHundred) {
  load("tarquel");
  auto& p = profiles();
  while (p.profiles.size() < 101) p.profiles.push_back({static_cast<u8>(p.profiles.size() + 30), "more", p.active, {}});
  p.profiles[1].description = std::string(600, 'p');  // fills its 512 bytes without NUL
  ASSERT_EQ(VEXO_init(), 0u);
  // The hundred profiles kept plus ActiveProfile and ConfiguredProfile make 102 groups; the 101st
  // profile is dropped.
  EXPECT_EQ(child_groups(kPM).size(), 102u);
  // The text is cut twice: to 512 bytes in the firmware's record, then to the 255 characters that
  // the property value keeps. Reading Profile2 next shows that the missing NUL did not let one
  // description run into the other.
  EXPECT_EQ(get(std::string(kPM) + "/Profile1/ProfileDescription"), std::string(255, 'p'));
  EXPECT_EQ(get(std::string(kPM) + "/Profile2/ProfileDescription"), "NIC with RoCE and SR-IOV");
  EXPECT_EQ(VEXO_list_available_profiles(node("Stoneweaver0")), 1u);
}

TEST_F(ProfilesTest, MalformedAnswersEndTheWalk) {
  load("tarquel");
  // A zero-length descriptor under a count of 65,535, and a descriptor that
  // runs past the answer.
  std::vector<u8> zero(kProfileConfigBytes, 0);
  // Both count bytes are 0xFF and the first descriptor has length 0, so a walk that trusts them
  // would stand on the same spot 65,535 times.
  zero[0] = 0xFF, zero[1] = 0xFF, zero[4] = DESC_PORT, zero[5] = 0;
  profiles().raw_answer[CONFIG_ACTIVE] = zero;
  std::vector<u8> past(kProfileConfigBytes, 0);
  past[0] = 0xFF, past[1] = 0xFF;
  size_t at = 4;
  // Fills the answer with 88-byte descriptors as long as two more fit, which leaves between 88 and
  // 175 bytes behind at.
  for (; at + 2 * 88 <= kProfileConfigBytes; at += 88) past[at] = DESC_PCIE, past[at + 1] = 88;
  const size_t port_at = kProfileConfigBytes - 40;
  // A filler of unknown type bridges the gap to port_at. Its length is the rest less 40, so
  // between 48 and 135, and fits the one-byte length field.
  past[at] = 0x77, past[at + 1] = static_cast<u8>(port_at - at);
  // The port descriptor claims 88 bytes where only 40 remain. Accepting it would read past the
  // answer, so no port may appear under ConfiguredProfile.
  past[port_at] = DESC_PORT, past[port_at + 1] = 88;
  profiles().raw_answer[CONFIG_SAVED] = past;
  ASSERT_EQ(VEXO_init(), 0u);
  EXPECT_TRUE(child_groups(kAP).empty());
  EXPECT_TRUE(child_groups(kCP).empty());
}

}  // namespace
}  // namespace vexo::test

namespace vexo::test {
namespace {

// Returns the writable properties as text. The buffer and size of open_memstream are final only
// after fclose, so the string is built afterwards, and the buffer belongs to the caller and is
// freed once copied.
std::string dump_writable() {
  char* text = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&text, &size);
  save_node(nullptr, out, PROP_WRITABLE);
  fclose(out);
  std::string s(text, size);
  free(text);
  return s;
}

TEST_F(ProfilesTest, EditedValuesRoundTripThroughDumpAndRestore) {
  start("tarquel");
  ASSERT_EQ(set(std::string(kCP) + "/Port1/Function0/Protocol", "iSCSI"), 0u);
  ASSERT_EQ(set(std::string(kCP) + "/Port1/MCType", "NPAR"), 0u);
  ASSERT_EQ(set(std::string(kCP) + "/ProfileId", "3"), 0u);
  const std::string before = dump_writable();
  EXPECT_NE(before.find("ConfiguredProfile/Port1/Function0/Protocol|iSCSI"), std::string::npos) << before;

  VEXO_exit();
  // The restart rebuilds the pending file from the firmware, so whatever the restore brings back
  // can come only from the dump.
  ASSERT_EQ(VEXO_init(), 0u);
  EXPECT_EQ(get(std::string(kCP) + "/Port1/Function0/Protocol"), "NIC") << "a restart starts from the firmware";
  // fmemopen wants a non-const buffer, but mode "r" only reads it. The string has to outlive the
  // stream.
  FILE* in = fmemopen(const_cast<char*>(before.data()), before.size(), "r");
  EXPECT_EQ(restore_hm(in), 0u);
  fclose(in);
  EXPECT_EQ(dump_writable(), before);
  // The restore reaches the file and not just the cache: the lines hold the same edits as before
  // the restart.
  EXPECT_EQ(pending(), "TRQSIM0001,0x7,3,None,0x0,NIC,Disabled\nTRQSIM0001,0x7,3,NPAR,0x1,iSCSI,Disabled\n");
}

}  // namespace
}  // namespace vexo::test

namespace vexo::test {
namespace {

// The generation after Tarquel keeps profiles, but no factory profile, and its
// management types are the adapter's.
TEST_F(ProfilesTest, ManagementTypesFollowTheLastPortAndOnlyTarquelHasAFactoryProfile) {
  load("qop");
  auto& p = profiles();
  p.active = {port_descriptor(0, 5, 8), port_descriptor(1, 5, 8)};
  // The saved ports disagree on purpose: port 0 has type 5 (NPAR), port 1 type 1. The last port
  // decides, so the configured type reads N/A while the active one, with 5 on both ports, reads
  // NPAR.
  p.saved = {port_descriptor(0, 5, 8), port_descriptor(1, 1, 8)};
  ASSERT_EQ(VEXO_init(), 0u);
  EXPECT_EQ(get("Stoneweaver0/ChannelManagement/CurrentManagementType"), "NPAR");
  EXPECT_EQ(get("Stoneweaver0/ChannelManagement/ConfiguredManagementType"), "N/A");
  EXPECT_EQ(run(kPM, "SetFactoryDefaults"), 1u);
  EXPECT_EQ(status(), (std::pair<u32, std::string>{301, "Setting factory profile default settings is not supported on "
                                                         "this adapter."}));
}

TEST_F(ProfilesTest, TheProfileReaderSendsTheIdAndTheTypeWithItsQueryFlag) {
  start("tarquel");
  sim->clear_journal();
  // The arguments after the controller are type, id and query flag. Type 1 with the flag 0x04
  // gives the 0x05 checked below, and the id 5 goes into byte 0.
  profile_config_buffer* b = VEXO_get_profile(node("Stoneweaver0"), CONFIG_LISTED, 5, 1);
  EXPECT_EQ(b, nullptr) << "profile 5 is not offered";
  EXPECT_EQ(status().first, 278u);
  b = VEXO_get_profile(node("Stoneweaver0"), CONFIG_ACTIVE, 0, 0);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->head.resource_desc_count, profiles().active.size());
  // On success the buffer belongs to the caller and is released with vexo_dfree. On failure the
  // reader returns null and there is nothing to free.
  vexo_dfree(reinterpret_cast<u8*>(b));
  ASSERT_EQ(sent(164).size(), 2u);
  EXPECT_EQ(sent(164)[0][0], 5);
  EXPECT_EQ(sent(164)[0][1], 0x05);
  EXPECT_EQ(sent(164)[1][0], 0);
  EXPECT_EQ(sent(164)[1][1], 0x02);
  EXPECT_EQ(VEXO_get_profile(node("Stoneweaver0/ProfileManagement"), CONFIG_ACTIVE, 0, 0), nullptr)
      << "a group without physical function";
}

}  // namespace
}  // namespace vexo::test
