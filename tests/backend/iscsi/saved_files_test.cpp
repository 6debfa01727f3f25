// The saved iSCSI files: each file's lines as golden text after append,
// rewrite and removal, the refusal of fields that would shift fields or forge
// lines, secrets kept out of the log, the pruning of targets, and the crash
// and concurrency harness on the target file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "backend/adapter/node_handle.h"
#include "backend/adapter/prop_util.h"
#include "backend/iscsi/saved_files.h"
#include "hierarchy/iscsi/builders.h"
#include "backend/iscsi/iscsi_backend_fixture.h"
#include "support/saved_file_harness.h"
#include "ground/host_root.h"

namespace vexo::test {
namespace {

using vexo::iscsi::kNoQualifier;
using vexo::iscsi::SavedKind;

const std::string kKey0 = "Stoneweaver0,iSCSIPhysicalHBA0,LogicalHBA0";
// The same logical HBA name under the second function. Lines with this key must stay untouched
// when the first function's lines are changed.
const std::string kKey1 = "Stoneweaver0,iSCSIPhysicalHBA1,LogicalHBA0";
// The initiator's login values as built (fields 9-21 of a target line).
const std::string kBuiltOptions = "Yes,Yes,None,None,None,,,,,";
const std::string kBuiltParams = "Prohibited,Prohibited,Prohibited";

// A target line has 22 fields: three of the key, name, address, port, the qualifier, the initiator
// name, nine login values, Static, three parameters and the flag. The empty qualifier marks the
// static line of the target itself, as opposed to the line of one session.
std::string static_line(const std::string& key, const std::string& name, const std::string& address,
                        const std::string& port, const std::string& flag = "True") {
  return key + "," + name + "," + address + "," + port + ",,iqn.vd," + kBuiltOptions + "Static," + kBuiltParams +
         "," + flag + "\n";
}
// Differs from a static line only in the filled qualifier, so tests can tell whether the code
// looks at that field.
std::string session_line(const std::string& name, const std::string& address, const std::string& port, int q) {
  return kKey0 + "," + name + "," + address + "," + port + "," + std::to_string(q) + ",iqn.vd," + kBuiltOptions +
         "Static," + kBuiltParams + ",True\n";
}
// A portal line has no target name, no qualifier, no Static and no flag; after the key, address
// and port comes a MAC address and then the login values.
std::string portal_line(const std::string& key, const std::string& address, const std::string& port) {
  return key + "," + address + "," + port + ",02-5e-00-00-00-01,Yes,Yes,None,None,None,,,,,Prohibited,Prohibited,"
                                            "Prohibited\n";
}
std::string initiator_line(const std::string& key) {
  return key + ",Yes,Yes,None,None,None,,,,,Prohibited,Prohibited,Prohibited\n";
}

class SavedFiles : public IscsiBackendTest {
 protected:
  // Writes below the test's root, past the library, so a test can start from lines the library
  // would not have written itself.
  void write(const std::string& file, const std::string& content) { root.write("/scratch/Quorix/" + file, content); }
};

TEST_F(SavedFiles, TargetLinesAppendedOnceAndCopiedIntoTheTarget) {
  hm_node* t = add_target("iqn.t1", "192.168.1.20", "3260");
  ASSERT_EQ(VEXO_add_target_into_file(lhba(), t, "iqn.t1", "192.168.1.20", "3260", "", "True"), 0u);
  // The second add of the same target and portal succeeds but must not add a second line.
  ASSERT_EQ(VEXO_add_target_into_file(lhba(), t, "iqn.t1", "192.168.1.20", "3260", "", "True"), 0u);
  EXPECT_EQ(saved("savetgt.txt"), static_line(kKey0, "iqn.t1", "192.168.1.20", "3260"));
  // Port 326 is the beginning of 3260. It needs a line of its own, so the search has to compare
  // whole fields and not the start of the text.
  ASSERT_EQ(VEXO_add_target_into_file(lhba(), t, "iqn.t1", "192.168.1.20", "326", "", "True"), 0u);
  // A session is stored as a further line with its qualifier. Calling it twice must again leave
  // one line.
  ASSERT_EQ(VEXO_update_tgt_entry(lhba(), t, "192.168.1.20", "3260", 5, "True"), 0u);
  ASSERT_EQ(VEXO_update_tgt_entry(lhba(), t, "192.168.1.20", "3260", 5, "True"), 0u);
  EXPECT_EQ(saved("savetgt.txt"), static_line(kKey0, "iqn.t1", "192.168.1.20", "3260") +
                                      static_line(kKey0, "iqn.t1", "192.168.1.20", "326") +
                                      session_line("iqn.t1", "192.168.1.20", "3260", 5));
  EXPECT_EQ(mode_of("savetgt.txt"), 0600u);
  // Opens the file up to other readers first, so the next append has something to narrow. The
  // lines hold CHAP secrets in clear text, hence the mode 0600.
  ASSERT_EQ(::chmod(root.path("/scratch/Quorix/savetgt.txt").c_str(), 0644), 0);
  ASSERT_EQ(VEXO_update_tgt_entry(lhba(), t, "192.168.1.20", "3260", 6, "True"), 0u);
  EXPECT_EQ(mode_of("savetgt.txt"), 0600u) << "an append narrows an old file's mode";
  hm_node* options = internal_get_node(t, "TargetLoginOptions", NODE_GROUP);
  // Adding the line also fills the target's login options from it; HeaderParam is read as a
  // sample.
  EXPECT_STREQ(internal_get_node(options, "HeaderParam", NODE_PROPERTY)->u.prop->val, "Prohibited");

  // The session line with qualifier 5 exists, so this is a duplicate and the answer is 1. In the
  // next call only the case of the name differs, and the answer is 0.
  EXPECT_EQ(VEXO_check_for_duplicate_tgt(get_first_instance(&ROOT, "Stoneweaver"), function(0), lhba(), "iqn.t1",
                                         "192.168.1.20", "3260", 0, 5),
            1u);
  EXPECT_EQ(VEXO_check_for_duplicate_tgt(get_first_instance(&ROOT, "Stoneweaver"), function(0), lhba(), "IQN.T1",
                                         "192.168.1.20", "3260", 0, kNoQualifier),
            0u)
      << "letter case counts";
}

TEST_F(SavedFiles, FieldsThatWouldShiftOrForgeLinesAreRefused) {
  hm_node* t = add_target("iqn.t1", "10.0.0.1", "3260");
  // The line break would end the line early, and the rest would then read as the start of a line
  // for a target nobody added.
  const std::string forged = "iqn.evil\n" + kKey0 + ",iqn.peer,10.6.6.6,3260";
  struct Case {
    // One case for each character that breaks the format: line feed, comma, carriage return and
    // another control character. The last string is built with an explicit length of 9, the eight
    // characters of the address and the byte 0x01.
    std::string name, address;
  } cases[] = {{forged, "10.0.0.1"}, {"iqn.a,b", "10.0.0.1"}, {"iqn.a\rb", "10.0.0.1"},
               {"iqn.a", std::string("10.0.0.1\x01", 9)}};
  for (const Case& c : cases)
    EXPECT_EQ(VEXO_add_target_into_file(lhba(), t, c.name.c_str(), c.address.c_str(), "3260", "", "True"), 1u);
  // The fields are checked before the file is opened for writing, so a refused add does not even
  // create it.
  EXPECT_FALSE(root.exists("/scratch/Quorix/savetgt.txt"));

  ASSERT_EQ(VEXO_add_target_into_file(lhba(), t, "iqn.t1", "10.0.0.1", "3260", "", "True"), 0u);
  const std::string before = saved("savetgt.txt");
  hm_node* options = internal_get_node(t, "TargetLoginOptions", NODE_GROUP);
  hm_node* auth = internal_get_node(options, "Authentication", NODE_GROUP);
  // The setters rewrite existing lines and need the same check as the append: a comma would push
  // the following fields one place on, a line feed would split the line.
  EXPECT_EQ(VEXO_set_target_loginoptions(t, options, auth, "TargetSecret", "abc,def"), 1u);
  EXPECT_EQ(VEXO_set_target_loginoptions(t, options, auth, "TargetSecret", "abc\ndef"), 1u);
  EXPECT_EQ(saved("savetgt.txt"), before);
}

TEST_F(SavedFiles, NoLockNoWriteAndTheCallerHearsOfIt) {
  hm_node* t = add_target("iqn.t1", "10.0.0.1", "3260");
  ASSERT_EQ(VEXO_add_target_into_file(lhba(), t, "iqn.t1", "10.0.0.1", "3260", "", "True"), 0u);
  const std::string before = saved("savetgt.txt");
  // A lock file that cannot be opened: no writer may go on without the lock.
  std::filesystem::remove(root.path("/scratch/Quorix/.saved_files.lock"));
  // A directory takes the place of the lock file, and the entry inside keeps it from being removed
  // as an empty one. The lock can then not be opened.
  std::filesystem::create_directories(root.path("/scratch/Quorix/.saved_files.lock/x"));
  // Adding a target, adding a session and removing an entry are tried in turn. Each must return 1
  // and leave the file alone, because a write without the lock could lose another process's
  // change.
  EXPECT_EQ(VEXO_add_target_into_file(lhba(), t, "iqn.t1", "10.0.0.2", "3260", "", "True"), 1u);
  EXPECT_EQ(VEXO_update_tgt_entry(lhba(), t, "10.0.0.1", "3260", 5, "True"), 1u);
  EXPECT_EQ(VEXO_remove_entry_from_file(lhba(), "iqn.t1", "10.0.0.1", "3260", kNoQualifier, 0), 1u);
  EXPECT_EQ(saved("savetgt.txt"), before);
}

TEST_F(SavedFiles, TargetSetterRewritesStaticLinesOnly) {
  hm_node* t = add_target("iqn.t1", "10.0.0.1", "3260");
  // Written with the flag False, so that the expected text below can show which lines the setter
  // marks True.
  ASSERT_EQ(VEXO_add_target_into_file(lhba(), t, "iqn.t1", "10.0.0.1", "3260", "", "False"), 0u);
  ASSERT_EQ(VEXO_update_tgt_entry(lhba(), t, "10.0.0.1", "3260", 7, "False"), 0u);
  hm_node* other = add_target("iqn.t2", "10.0.0.2", "3260");
  ASSERT_EQ(VEXO_add_target_into_file(lhba(), other, "iqn.t2", "10.0.0.2", "3260", "", "False"), 0u);
  hm_node* options = internal_get_node(t, "TargetLoginOptions", NODE_GROUP);
  hm_node* auth = internal_get_node(options, "Authentication", NODE_GROUP);
  ASSERT_EQ(VEXO_set_target_loginoptions(t, options, auth, "HeaderDigest", "CRC32C"), 0u);
  // The session's line keeps None and False. The options of the target apply to its static line; a
  // session has values of its own.
  std::string session = kKey0 + ",iqn.t1,10.0.0.1,3260,7,iqn.vd," + kBuiltOptions + "Static," + kBuiltParams +
                        ",False\n";
  // Only the first line changes, to CRC32C in the header digest field and True in the flag. The
  // other target's line stays as it was, and so does the order of the lines.
  EXPECT_EQ(saved("savetgt.txt"),
            kKey0 + ",iqn.t1,10.0.0.1,3260,,iqn.vd,Yes,Yes,CRC32C,None,None,,,,,Static," + kBuiltParams + ",True\n" +
                session + static_line(kKey0, "iqn.t2", "10.0.0.2", "3260", "False"));
  EXPECT_EQ(mode_of("savetgt.txt"), 0600u);
  // The rewrite goes through a second file, which must not be left behind once it is done.
  EXPECT_FALSE(root.exists("/scratch/Quorix/temp_tgt.txt"));

  const std::string before = saved("savetgt.txt");
  // Without a portal there is no address and port to find a line by. That counts as success, and
  // the file is not rewritten.
  hm_node* lonely = add_target("iqn.t3");
  hm_node* lonely_options = internal_get_node(lonely, "TargetLoginOptions", NODE_GROUP);
  EXPECT_EQ(VEXO_set_target_loginoptions(lonely, lonely_options,
                                         internal_get_node(lonely_options, "Authentication", NODE_GROUP),
                                         "HeaderDigest", "CRC32C"),
            0u)
      << "a target without a portal rebuilds nothing";
  EXPECT_EQ(saved("savetgt.txt"), before);
}

TEST_F(SavedFiles, RemovalKinds) {
  // The last two lines are there to be hit by mistake: port 32600 starts with 3260, and the second
  // function has the same target.
  const std::string content = static_line(kKey0, "iqn.t1", "10.0.0.1", "3260") +
                              session_line("iqn.t1", "10.0.0.1", "3260", 5) +
                              session_line("iqn.t1", "10.0.0.1", "3260", 6) +
                              static_line(kKey0, "iqn.t1", "10.0.0.1", "32600") +
                              static_line(kKey1, "iqn.t1", "10.0.0.1", "3260");
  // Kind 0 with a qualifier removes that one session. Kind 0 without one removes the static line
  // and both sessions, and here the name matches in any letter case, unlike in the duplicate
  // check. Kind 2 takes no name and removes whatever belongs to this logical HBA.
  struct Case {
    const char *a, *b, *c;
    u32 qualifier, kind;
    std::string left;
  } cases[] = {
      {"iqn.t1", "10.0.0.1", "3260", 6, 0,
       static_line(kKey0, "iqn.t1", "10.0.0.1", "3260") + session_line("iqn.t1", "10.0.0.1", "3260", 5) +
           static_line(kKey0, "iqn.t1", "10.0.0.1", "32600") + static_line(kKey1, "iqn.t1", "10.0.0.1", "3260")},
      {"IQN.T1", "10.0.0.1", "3260", kNoQualifier, 0,
       static_line(kKey0, "iqn.t1", "10.0.0.1", "32600") + static_line(kKey1, "iqn.t1", "10.0.0.1", "3260")},
      {nullptr, nullptr, nullptr, kNoQualifier, 2, static_line(kKey1, "iqn.t1", "10.0.0.1", "3260")},
  };
  for (const Case& c : cases) {
    // Each case starts from the full content, so no case depends on what the one before removed.
    write("savetgt.txt", content);
    EXPECT_EQ(VEXO_remove_entry_from_file(lhba(), c.a, c.b, c.c, c.qualifier, c.kind), 0u) << c.kind;
    EXPECT_EQ(saved("savetgt.txt"), c.left) << c.kind;
    EXPECT_EQ(mode_of("savetgt.txt"), 0600u);
  }
  write("savestp.txt", portal_line(kKey0, "10.0.0.5", "3260") + portal_line(kKey0, "10.0.0.6", "3260") +
                           portal_line(kKey1, "10.0.0.5", "3260"));
  // Kind 1 works on the portal file and compares address and port only, so the name is null. The
  // line with the same portal under the second function must stay.
  EXPECT_EQ(VEXO_remove_entry_from_file(lhba(), nullptr, "10.0.0.5", "3260", kNoQualifier, 1), 0u);
  EXPECT_EQ(saved("savestp.txt"), portal_line(kKey0, "10.0.0.6", "3260") + portal_line(kKey1, "10.0.0.5", "3260"));
  // Kind 3 does not exist and is refused, whatever the other arguments are.
  EXPECT_EQ(VEXO_remove_entry_from_file(lhba(), "a", "b", "c", kNoQualifier, 3), 1u);
  std::remove(root.path("/scratch/Quorix/savestp.txt").c_str());
  EXPECT_EQ(VEXO_remove_entry_from_file(lhba(), nullptr, "10.0.0.5", "3260", kNoQualifier, 1), 1u)
      << "a missing file";
}

TEST_F(SavedFiles, AnEmptyLineOrALineTooLongMakesEveryRewriteFailAndKeepsTheFile) {
  hm_node* t = add_target("iqn.t1", "10.0.0.1", "3260");
  hm_node* options = internal_get_node(t, "TargetLoginOptions", NODE_GROUP);
  hm_node* auth = internal_get_node(options, "Authentication", NODE_GROUP);
  // The extra line feed makes an empty line at the end; the other content is one line of more than
  // 6000 characters. Neither can be read as a saved line, and a rewrite that skipped it would lose
  // data, so the rewrite has to fail as a whole.
  for (const std::string& content :
       {static_line(kKey0, "iqn.t1", "10.0.0.1", "3260") + "\n", kKey0 + "," + std::string(6000, 'x') + "\n"}) {
    write("savetgt.txt", content);
    EXPECT_EQ(VEXO_set_target_loginoptions(t, options, auth, "HeaderDigest", "CRC32C"), 1u);
    EXPECT_EQ(VEXO_remove_entry_from_file(lhba(), "iqn.t1", "10.0.0.1", "3260", kNoQualifier, 0), 1u);
    EXPECT_EQ(saved("savetgt.txt"), content);
  }
}

TEST_F(SavedFiles, PortalAndInitiatorSetters) {
  write("savestp.txt", portal_line(kKey0, "10.0.0.5", "3260") + portal_line(kKey1, "10.0.0.5", "3260"));
  hm_node* discovery = internal_get_node(lhba(), "Discovery", NODE_GROUP);
  // The new portal node is empty. Address and port are set by hand because the setter uses them,
  // with the key, to find the line to rewrite.
  hm_node* portal = initialize_SendTargetPortal(discovery, nullptr, nullptr, nullptr);
  ASSERT_NE(portal, nullptr);
  set_prop_val(portal, "IPAddress", "10.0.0.5");
  set_prop_val(portal, "PortNumber", "3260");
  hm_node* options = internal_get_node(portal, "SendTargetPortalLoginOptions", NODE_GROUP);
  hm_node* auth = internal_get_node(options, "Authentication", NODE_GROUP);
  ASSERT_EQ(VEXO_set_stploginoptions(portal, options, auth, "DataDigest", "CRC32C"), 0u);
  EXPECT_EQ(saved("savestp.txt"),
            kKey0 + ",10.0.0.5,3260,02-5e-00-00-00-01,Yes,Yes,None,CRC32C,None,,,,,Prohibited,Prohibited,Prohibited\n" +
                portal_line(kKey1, "10.0.0.5", "3260"));
  hm_node* controller = get_first_instance(&ROOT, "Stoneweaver");
  // Returns 0 when the portal has a line and 1 when it has none. Port 326 shows once more that a
  // partial match does not count.
  EXPECT_EQ(VEXO_sync_stp_with_file(controller, function(0), portal, lhba(), "10.0.0.5", "3260"), 0u);
  EXPECT_EQ(VEXO_sync_stp_with_file(controller, function(0), portal, lhba(), "10.0.0.5", "326"), 1u);

  hm_node* ini = internal_get_node(lhba(), "InitiatorLoginOptions", NODE_GROUP);
  hm_node* ini_auth = internal_get_node(ini, "Authentication", NODE_GROUP);
  // Neither a missing file nor a file without this function's line is an error, and in the second
  // case no line is added.
  EXPECT_EQ(VEXO_set_initiator_loginoptions(lhba(), ini, ini_auth, "InitialR2T", "No"), 0u) << "no file";
  write("intr_logopts.txt", initiator_line(kKey1));
  EXPECT_EQ(VEXO_set_initiator_loginoptions(lhba(), ini, ini_auth, "InitialR2T", "No"), 0u) << "no line";
  EXPECT_EQ(saved("intr_logopts.txt"), initiator_line(kKey1));
  write("intr_logopts.txt", initiator_line(kKey1) + initiator_line(kKey0));
  ASSERT_EQ(VEXO_set_initiator_loginoptions(lhba(), ini, ini_auth, "TargetSecret", "VerySecret12"), 0u);
  // An option name the line has no field for is accepted and changes nothing, so the expected text
  // holds only the effect of the call before it.
  ASSERT_EQ(VEXO_set_initiator_loginoptions(lhba(), ini, ini_auth, "NoSuchOption", "x"), 0u);
  // The secret lands in the last of the four fields that are empty as built, and the line of the
  // other function ahead of it is copied unchanged.
  EXPECT_EQ(saved("intr_logopts.txt"),
            initiator_line(kKey1) + kKey0 + ",Yes,Yes,None,None,None,,,,VerySecret12,Prohibited,Prohibited,Prohibited\n");
  EXPECT_EQ(mode_of("intr_logopts.txt"), 0600u);
}

TEST_F(SavedFiles, SecretsNeverReachTheLog) {
  // The level is raised so that the saved lines are logged at all, and put back to 0 before the
  // log is read.
  vexo_debug_level = 6;
  hm_node* ini = internal_get_node(lhba(), "InitiatorLoginOptions", NODE_GROUP);
  hm_node* ini_auth = internal_get_node(ini, "Authentication", NODE_GROUP);
  // Into the initiator's line, which every read of its values reloads.
  ASSERT_EQ(VEXO_set_initiator_loginoptions(lhba(), ini, ini_auth, "InitiatorSecret", "InitSecret123"), 0u);
  ASSERT_EQ(VEXO_set_initiator_loginoptions(lhba(), ini, ini_auth, "TargetSecret", "TargSecret456"), 0u);
  // Makes sure the secret did reach the file; otherwise its absence from the log would mean
  // nothing.
  ASSERT_NE(saved("intr_logopts.txt").find("InitSecret123"), std::string::npos);
  hm_node* t = add_target("iqn.t1", "10.0.0.1", "3260");
  // The new target takes over the initiator's login values, so its line carries the secret as
  // well, which the last check confirms. That makes this append another place where a secret could
  // slip into the log.
  ASSERT_EQ(VEXO_add_target_into_file(lhba(), t, "iqn.t1", "10.0.0.1", "3260", "", "True"), 0u);
  // Replaces the file by a line without secrets, so the next set rewrites a line that came from
  // outside the library.
  write("intr_logopts.txt", initiator_line(kKey0));
  ASSERT_EQ(VEXO_set_initiator_loginoptions(lhba(), ini, ini_auth, "InitiatorSecret", "ThirdSecret789"), 0u);
  vexo_debug_level = 0;
  const std::string log = root.read("/tmp/vexo2d.log");
  // The target's name must be in the log. It proves that logging was on, and so gives the search
  // for the secrets below its meaning.
  EXPECT_NE(log.find("iqn.t1"), std::string::npos) << "the lines are logged";
  for (const char* secret : {"InitSecret123", "TargSecret456", "ThirdSecret789"})
    EXPECT_EQ(log.find(secret), std::string::npos) << secret;
  EXPECT_NE(saved("savetgt.txt").find("InitSecret123"), std::string::npos);
}

TEST_F(SavedFiles, TargetsWithoutALineArePruned) {
  hm_node* kept = add_target("iqn.kept", "10.0.0.1", "3260");
  // A second portal on the target that stays. The file will have no line for it, so pruning has to
  // work on portals as well as on whole targets.
  hm_node* extra_portal = initialize_TargetPortal(kept, nullptr, nullptr, nullptr);
  set_prop_val(extra_portal, "TargetIPAddress", "10.0.0.9");
  set_prop_val(extra_portal, "TargetPortNumber", "3260");
  add_target("iqn.gone", "10.0.0.2", "3260");
  // A missing file means nothing is known about the targets, so both stay. An empty file, tried
  // further down, says that there are none.
  EXPECT_EQ(VEXO_sync_targets_with_file(lhba()), 0u) << "no file: nothing pruned";
  EXPECT_NE(get_first_instance(lhba(), "Target"), nullptr);

  write("savetgt.txt", static_line(kKey0, "iqn.kept", "10.0.0.1", "3260"));
  ASSERT_EQ(VEXO_sync_targets_with_file(lhba()), 0u);
  std::vector<std::string> names, portals;
  vexo::adapter::for_each_instance(lhba(), "Target", [&](hm_node* target) {
    names.push_back(internal_get_node(target, "TargetISCSIName", NODE_PROPERTY)->u.prop->val);
    vexo::adapter::for_each_instance(target, "TargetPortal", [&](hm_node* p) {
      portals.push_back(internal_get_node(p, "TargetIPAddress", NODE_PROPERTY)->u.prop->val);
      return true;
    });
    return true;
  });
  // The target without a line is gone. The one with a line remains, but only with the portal its
  // line names.
  EXPECT_EQ(names, std::vector<std::string>{"iqn.kept"});
  EXPECT_EQ(portals, std::vector<std::string>{"10.0.0.1"});
  // A session of the target carries a node_handle: it goes with the target.
  hm_node* session = add_session(kept, "0001", "iqn.vd", "Open", "10.0.0.1", "3260");
  // Allocated with the library's own allocator, so the block is counted in vexo_counter and has to
  // be released by the library when the target's subtree is deleted.
  session->u.group->handle = reinterpret_cast<node_handle*>(vexo_dmalloc(sizeof(node_handle)));
  write("savetgt.txt", "");
  ASSERT_EQ(VEXO_sync_targets_with_file(lhba()), 0u);
  EXPECT_EQ(get_first_instance(lhba(), "Target"), nullptr);
  VEXO_exit();
  // After the library has shut down, the counter is back at its value from before the start. A
  // handle left behind with the pruned session would keep it higher.
  EXPECT_EQ(vexo_counter, count_before_start) << "the session's node_handle went with its target";
}

// The target file through the library's own add and removal.
SavedFileUnderTest target_file(hm_node* lhba, hm_node* target) {
  SavedFileUnderTest f;
  // The lambdas copy the two node pointers, because they are called long after this function has
  // returned. Library results of 0 become true, as the harness expects.
  f.add = [=](const std::string& key) {
    return VEXO_add_target_into_file(lhba, target, key.c_str(), "10.0.0.1", "3260", "", "True") == 0;
  };
  // Removes by the same address and port that add uses, so a key that was added can be found
  // again.
  f.remove = [=](const std::string& key) {
    return VEXO_remove_entry_from_file(lhba, key.c_str(), "10.0.0.1", "3260", kNoQualifier, 0) == 0;
  };
  f.read = [](std::vector<std::string>& lines) { return vexo::iscsi::read_saved_lines(SavedKind::Target, lines); };
  // A line that was cut off or run together with another would have a different number of fields,
  // or not end in the flag that was written.
  f.well_formed = [](const std::string& line) {
    const auto fields = vexo::iscsi::split_fields(line);
    return fields.size() == 22 && fields[0] == "Stoneweaver0" && fields[21] == "True";
  };
  // Field 3 is the target name, the place where add puts the key, so the harness can match lines
  // with the keys it wrote.
  f.key_of = [](const std::string& line) { return vexo::iscsi::split_fields(line).at(3); };
  return f;
}

// Writers share one file, and each change reads and writes the whole of it or appends to it.
// Without the lock two of them could overwrite each other's lines, which would show up as missing
// or duplicated keys.
TEST_F(SavedFiles, ConcurrentWritersLoseNothing) {
  hm_node* t = add_target("iqn.any", "10.0.0.1", "3260");
  const ConcurrencyReport report = run_concurrent_writers(target_file(lhba(), t), 8, 100);
  EXPECT_TRUE(report.clean()) << "failed writers " << report.failed_writers << ", failed reads "
                              << report.failed_reads << ", bad lines " << report.bad_lines.size() << ", missing "
                              << report.missing.size() << ", duplicated " << report.duplicated.size()
                              << ", unexpected " << report.unexpected.size();
  EXPECT_EQ(mode_of("savetgt.txt"), 0600u);
}

TEST_F(SavedFiles, AKilledRewriteLeavesTheOldOrTheNewFile) {
  // A large initiator file: many lines of other functions around this one's.
  std::string others;
  // Numbers 2 to 119 give 118 lines, none with the key of the function under test. They make the
  // rewrite longer, so that a kill has a fair chance to fall in the middle of it.
  for (int k = 2; k < 120; ++k) others += initiator_line("Stoneweaver0,iSCSIPhysicalHBA" + std::to_string(k) + ",LogicalHBA0");
  write("intr_logopts.txt", initiator_line(kKey0) + others);
  hm_node* ini = internal_get_node(lhba(), "InitiatorLoginOptions", NODE_GROUP);
  hm_node* ini_auth = internal_get_node(ini, "Authentication", NODE_GROUP);
  std::string value;
  const CrashReport report = run_killed_rewrites(
      200, 14, 4000,
      [&](const std::string&) {
        // The harness's argument is not used. The new name comes from value, which is captured by
        // reference and set anew for each round by the last lambda.
        return VEXO_set_initiator_loginoptions(lhba(), ini, ini_auth, "TargetCHAPName", value.c_str()) == 0;
      },
      [&] { return saved("intr_logopts.txt"); },
      [&](int round) {
        // A different name in each round, so the text expected after the rewrite never equals the
        // one before it and the harness can tell old from new. The name goes into the third of the
        // four fields that are empty as built.
        value = "name" + std::to_string(round);
        return kKey0 + ",Yes,Yes,None,None,None,,," + value + ",,Prohibited,Prohibited,Prohibited\n" + others;
      });
  EXPECT_EQ(report.rounds, 200);
  // A round counts as torn when the file is neither the old nor the new text. A single one means
  // that a reader could meet half a file after a crash.
  EXPECT_EQ(report.torn, 0) << report.first_failure.substr(0, 300);
  EXPECT_EQ(mode_of("intr_logopts.txt"), 0600u);
}

// The line of a target and portal already in the file stays the only one,
// and the target keeps the login options it has since then.
TEST_F(SavedFiles, ReAddingASavedTargetAndPortalLeavesItsLoginOptionsAlone) {
  hm_node* t = add_target("iqn.t1", "10.0.0.1", "3260");
  ASSERT_EQ(VEXO_add_target_into_file(lhba(), t, "iqn.t1", "10.0.0.1", "3260", "", "True"), 0u);
  hm_node* options = internal_get_node(t, "TargetLoginOptions", NODE_GROUP);
  hm_node* auth = internal_get_node(options, "Authentication", NODE_GROUP);
  // The line was written with the values as built. If the second add copied such values into the
  // target again, HeaderDigest would fall back to None and the CHAP name would be empty.
  ASSERT_EQ(set_prop_val(options, "HeaderDigest", "CRC32C"), 0u);
  ASSERT_EQ(set_prop_val(auth, "TargetCHAPName", "vault"), 0u);
  const std::string before = saved("savetgt.txt");
  EXPECT_EQ(VEXO_add_target_into_file(lhba(), t, "iqn.t1", "10.0.0.1", "3260", "", "True"), 0u);
  EXPECT_STREQ(internal_get_node(options, "HeaderDigest", NODE_PROPERTY)->u.prop->val, "CRC32C");
  EXPECT_STREQ(internal_get_node(auth, "TargetCHAPName", NODE_PROPERTY)->u.prop->val, "vault");
  // The repeated add leaves the file byte for byte the same: no second line and no rewritten one.
  EXPECT_EQ(saved("savetgt.txt"), before);
}

}  // namespace
}  // namespace vexo::test
