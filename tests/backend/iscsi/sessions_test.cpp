// The session mirror: state texts, qualifier texts, negotiated values, the
// refresh over unchanged and vanished firmware sessions, and counts from the
// firmware held to what their records hold.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "backend/iscsi/iscsi_backend_fixture.h"
#include "backend/adapter/prop_util.h"
#include "backend/iscsi/sessions.h"

namespace vexo::test {
namespace {

// Two text conversions are tested on plain values, then the session nodes are tested against the
// simulated firmware. SetUp adds one target, and the login the firmware makes for it comes back as
// Session0, so the node below kSession0 and fw_iscsi().sessions[0] stand for the same session. The
// tests edit that record or its count in place, then read properties or refresh the Target, and
// check what the tree took over.
const std::string kLhba = "Stoneweaver0/iSCSIPhysicalHBA0/LogicalHBA0";
const std::string kTarget0 = kLhba + "/Target0";
const std::string kSession0 = kTarget0 + "/Session0";

TEST(SessionTexts, StateBitsInTheirOrder) {
  struct Case {
    u32 state;
    const char* text;
  };
  // Several bits may be set at once, and the order of judging decides: 0x0021 is "Open" because
  // 0x0001 goes before 0x0020, while 0x0022 is "Closed" because 0x0020 goes before 0x0002.
  const Case cases[] = {{0x0001, "Open"},          {0x0021, "Open"},         {0x0020, "Closed"},
                        {0x0022, "Closed"},        {0x0002, "Login in Progress"}, {0x0100, "Login failed"},
                        {0x0800, "Logout failed"}, {0x1000, "In Recovery"},  {0x0040, "In Recovery"},
                        {0x2000, "Deleted"},       {0x0000, "Unknown"},      {0x4000, "Unknown"}};
  for (const Case& c : cases) EXPECT_STREQ(vexo::iscsi::session_state_text(c.state), c.text) << c.state;
  // The qualifier is the last two of the six bytes as four lower-case hex digits: 0x01, 0xfe gives
  // "01fe", with the leading zero kept.
  const u8 isid[6] = {0x40, 0, 1, 0x37, 0x01, 0xfe};
  EXPECT_EQ(vexo::iscsi::qualifier_text(isid), "01fe");
}

class Sessions : public IscsiBackendTest {
 protected:
  void SetUp() override {
    IscsiBackendTest::SetUp();
    ASSERT_EQ(act(kLhba + "/AddTarget", {"iqn.2026-01.net.sim:disk0", "192.168.10.20"}), 0u) << status().second;
    ASSERT_TRUE(exists(kSession0));
  }
  u32 refresh(const std::string& path) {
    u32 tag = 0;
    // 99 stands for a path without a node, so a test expecting 0 fails there and no refresh runs
    // on a tag of 0.
    if (!find(path, &tag)) return 99;
    return VEXO_refresh_group(tag);
  }
};

TEST_F(Sessions, NegotiatedValuesFromTheFirmwaresRecord) {
  auto& s = fw_iscsi().sessions[0];
  // Plain assignment clears the other flag bits. With InitialR2T on and ImmediateData off no
  // unsolicited data is sent, which is why FirstBurstLength reads "Irrelevant" below.
  s.session.flags = kLoginInitialR2T;  // ImmediateData off
  s.connection_flags |= 0x04;
  s.redirected_port = 3270;
  s.redirected_ip_type = 1;
  const u8 to[4] = {192, 168, 10, 40};
  std::memcpy(s.redirected_address, to, 4);
  EXPECT_EQ(get(kSession0 + "/Connection0/RedirectedDestinationPort"), "3270");
  EXPECT_EQ(get(kSession0 + "/Connection0/RedirectedDestinationIPAddress"), "192.168.10.40");
  hm_node* session = get_first_instance(get_first_instance(lhba(), "Target"), "Session");
  login_session_options o = s.session;
  ASSERT_EQ(set_session_login_options(vexo::adapter::child_group(session, "SessionNegotiatedLoginOptions"), &o), 0u);
  EXPECT_EQ(get(kSession0 + "/SessionNegotiatedLoginOptions/FirstBurstLength"), "Irrelevant");
}

TEST_F(Sessions, ARecordCountingMoreConnectionsThanItHoldsIsReadAsOne) {
  fw_iscsi().sessions[0].connection_count = 9;
  EXPECT_EQ(get(kSession0 + "/Connection0/Status"), "Logged-in");
  EXPECT_EQ(refresh(kTarget0), 0u);
  EXPECT_FALSE(exists(kTarget0 + "/Session1"));
}

TEST_F(Sessions, TheTargetRefreshKeepsPresentSessionsAndDropsVanishedOnes) {
  EXPECT_EQ(refresh(kTarget0), 0u);
  EXPECT_TRUE(exists(kSession0));
  EXPECT_FALSE(exists(kTarget0 + "/Session1"));
  // The count alone makes the session vanish; its record stays in the array, so the refresh must
  // go by the count.
  fw_iscsi().session_count = 0;
  EXPECT_EQ(refresh(kTarget0), 0u);
  EXPECT_FALSE(exists(kSession0));
}

}  // namespace
}  // namespace vexo::test
