// Login options read from and written to their owner's saved line: a
// SendTargets portal's options and CHAP values, the digest rules, the
// initiator's value kept when its line is missing, and the target type of a
// long target name.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "backend/iscsi/iscsi_backend_fixture.h"
#include "backend/iscsi/login_option_files.h"

namespace vexo::test {
namespace {

// kLhba is the path in the property tree, and kKey is the same place as the saved files write it,
// at the head of each line.
const std::string kLhba = "Stoneweaver0/iSCSIPhysicalHBA0/LogicalHBA0";
const std::string kKey = "Stoneweaver0,iSCSIPhysicalHBA0,LogicalHBA0";
const std::string kOptions = kLhba + "/Discovery/SendTargetPortal0/SendTargetPortalLoginOptions";

class LoginOptionFiles : public IscsiBackendTest {
 protected:
  void SetUp() override {
    IscsiBackendTest::SetUp();
    // A fatal failure in SetUp keeps the test body from running, so the tests can take the portal
    // for granted.
    ASSERT_EQ(act(kLhba + "/Discovery/AddSendTargetPortal", {"192.168.10.30", "3260"}), 0u) << status().second;
  }
};

TEST_F(LoginOptionFiles, PortalOptionsComeFromItsLine) {
  // Each value differs from the default where it is checked, so a value left in the cache cannot
  // pass for one read from the line. CHAPParam and DataParam, the first and third of the last
  // three fields, are empty.
  root.write("/scratch/Quorix/savestp.txt",
             kKey + ",192.168.10.30,3260,00:00:00:00:00:00,No,No,CRC32C,None,One-Way CHAP,,,stp,PortalSecret1,,"
                    "Preferred,\n");
  // No restart lies between the write and this read: get() goes to the file each time.
  EXPECT_EQ(get(kOptions + "/InitialR2T"), "No");
  EXPECT_EQ(get(kOptions + "/HeaderDigest"), "CRC32C");
  EXPECT_EQ(get(kOptions + "/HeaderParam"), "Preferred");
  EXPECT_EQ(get(kOptions + "/DataParam"), "Prohibited") << "an empty field";
  EXPECT_EQ(get(kOptions + "/Authentication/TargetCHAPName"), "stp");
  EXPECT_EQ(get(kOptions + "/Authentication/CHAPParam"), "Prohibited");
  // A write of an Authentication value changes the cache only: the line wins at the next read.
  hm_node* portal_options = internal_get_node(get_first_instance(internal_get_node(lhba(), "Discovery", NODE_GROUP),
                                                                  "SendTargetPortal"),
                                               "SendTargetPortalLoginOptions", NODE_GROUP);
  hm_node* name = internal_get_node(internal_get_node(portal_options, "Authentication", NODE_GROUP), "TargetCHAPName",
                                    NODE_PROPERTY);
  // The handler takes a writable buffer, so the text is not passed as a literal.
  char other[256] = "other";
  EXPECT_EQ(handle_authentication_stploginoptions(name, other, PROP_OP_SET), 0u);
  EXPECT_EQ(get(kOptions + "/Authentication/TargetCHAPName"), "stp");
  // Once the file is gone the read fails. The value is not taken from the cache, though the cache
  // still has one.
  std::filesystem::remove(root.path("/scratch/Quorix/savestp.txt"));
  u32 r = 0;
  get(kOptions + "/InitialR2T", &r);
  EXPECT_EQ(r, 1u) << "no file, no value";
}

TEST_F(LoginOptionFiles, DigestRulesAndTheRewrittenField) {
  // The digest is still None at this point, and Preferred makes no sense without a digest, so the
  // order of the two settings matters.
  EXPECT_EQ(set(kOptions + "/HeaderParam", "Preferred"), 1u);
  EXPECT_EQ(status(), (std::pair<u32, std::string>{
                          193, "Cannot set the digest level to Preferred when the digest is default value."}));
  ASSERT_EQ(set(kOptions + "/HeaderDigest", "CRC32C"), 0u) << status().second;
  ASSERT_EQ(set(kOptions + "/HeaderParam", "Preferred"), 0u) << status().second;
  // The rule holds the other way round too: while HeaderParam is Preferred, the digest cannot go
  // back to None. This refusal has its own code, 194 and not 193.
  EXPECT_EQ(set(kOptions + "/HeaderDigest", "None"), 1u);
  EXPECT_EQ(last_code(), 194u);
  // Preferred must land in the middle of the last three fields, which is HeaderParam, and the
  // refused None must not have reached the file.
  EXPECT_NE(saved("savestp.txt").find(",Yes,Yes,CRC32C,None,None,,,,,Prohibited,Preferred,Prohibited\n"),
            std::string::npos)
      << saved("savestp.txt");
}

TEST_F(LoginOptionFiles, InitiatorValueWithoutItsLineIsWritten) {
  // The file exists but is empty, so there is no line whose field could be replaced.
  root.write("/scratch/Quorix/intr_logopts.txt", "");
  hm_node* options = internal_get_node(lhba(), "InitiatorLoginOptions", NODE_GROUP);
  hm_node* immediate = internal_get_node(options, "ImmediateData", NODE_PROPERTY);
  char value[256] = "No";
  ASSERT_EQ(handle_initiator_loginoptions(immediate, value, PROP_OP_SET), 0u);
  // A whole line is made: the new value goes into the second field, and the others get the
  // initiator's current values, which are the defaults here.
  EXPECT_EQ(saved("intr_logopts.txt"), kKey + ",Yes,No,None,None,None,,,,,Prohibited,Prohibited,Prohibited\n");
}

// A target's login options are read from its static line, as another
// process may have rewritten it; without one they stay as they were.
TEST_F(LoginOptionFiles, TargetOptionsComeFromItsStaticLine) {
  ASSERT_EQ(act(kLhba + "/AddTarget", {"iqn.2026-01.net.sim:disk0", "192.168.10.20"}), 0u) << status().second;
  const std::string options = kLhba + "/Target0/TargetLoginOptions";
  // The head ends with the comma before the qualifier. The static line follows it with an empty
  // qualifier, while the session line has 0 there, and that field is what tells the two apart.
  const std::string head = kKey + ",iqn.2026-01.net.sim:disk0,192.168.10.20,3260,";
  const std::string session = head + "0,iqn.vd,Yes,Yes,None,None,None,,,,,Static,Prohibited,Prohibited,Prohibited,True\n";
  // Both lines have the same target and portal but opposite values, so taking the wrong one would
  // show in each of the six properties.
  root.write("/scratch/Quorix/savetgt.txt",
             head + ",iqn.vd,No,No,CRC32C,CRC32C,None,,,,,Static,Prohibited,Preferred,Preferred,True\n" + session);
  const std::pair<const char*, const char*> values[] = {
      {"InitialR2T", "No"},      {"ImmediateData", "No"}, {"HeaderDigest", "CRC32C"},
      {"DataDigest", "CRC32C"},  {"HeaderParam", "Preferred"}, {"DataParam", "Preferred"},
  };
  for (const auto& [property, value] : values) EXPECT_EQ(get(options + "/" + property), value) << property;
  // With only the session line left, its HeaderDigest None must not replace the CRC32C read
  // before.
  root.write("/scratch/Quorix/savetgt.txt", session);
  EXPECT_EQ(get(options + "/HeaderDigest"), "CRC32C") << "a session line gives no values";
}

// A changed target login option reaches the firmware's entry of a closed
// session at once: the entry is remade with it, as a CHAP change remakes it.
TEST_F(LoginOptionFiles, ATargetOptionChangeRemakesTheEntriesOfItsClosedSessions) {
  ASSERT_EQ(act(kLhba + "/AddTarget", {"iqn.2026-01.net.sim:disk0", "192.168.10.20"}), 0u) << status().second;
  // The login made by AddTarget left the session open. Its state is changed in the firmware, as
  // the remake concerns closed sessions.
  fw_iscsi().sessions[0].state = 0x20;
  ASSERT_EQ(fw_iscsi().persistent_count, 1u);
  ASSERT_NE(fw_iscsi().persistent[0].options.session.flags & kLoginImmediateData, 0) << "the default is Yes";
  ASSERT_EQ(set(kLhba + "/Target0/TargetLoginOptions/ImmediateData", "No"), 0u) << status().second;
  // The count is still 1: the old entry is replaced, not joined by a second one.
  ASSERT_EQ(fw_iscsi().persistent_count, 1u);
  EXPECT_EQ(fw_iscsi().persistent[0].options.session.flags & kLoginImmediateData, 0);
}

TEST_F(LoginOptionFiles, TargetTypeOfANameLongerThanThirtyFourCharacters) {
  // The name has 50 characters. If it were cut to 34 before the search, it would match no line in
  // the file.
  const std::string name = "iqn.2026-01.net.sim:a-rather-long-target-name-0001";
  ASSERT_EQ(act(kLhba + "/AddTarget", {name.c_str(), "192.168.10.20"}), 0u) << status().second;
  hm_node* target = get_first_instance(lhba(), "Target");
  std::string lines = saved("savetgt.txt");
  const size_t at = lines.find(",Static,");
  ASSERT_NE(at, std::string::npos) << lines;
  // ",Static," is 8 characters long with both commas, so exactly that field is exchanged.
  lines.replace(at, 8, ",Discovered,");
  root.write("/scratch/Quorix/savetgt.txt", lines);
  // This call looks up the target's line and brings the node's type up to date.
  ASSERT_EQ(get_target_type(target), 0u);
  EXPECT_EQ(get(kLhba + "/Target0/TargetType"), "Discovered");
}

}  // namespace
}  // namespace vexo::test
