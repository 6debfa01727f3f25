// The value rules of the iSCSI rows as a client meets them: writes through
// VEXO_set_property_val and actions through VEXO_do_action are refused with
// the engine's status before any handler runs, or reach the handler.
#include <string>
#include <vector>

#include "hierarchy/iscsi/iscsi_fixture.h"

namespace vexo::test {
namespace {

// Sends table rows of property writes and action calls through the exported client calls and
// compares the result, the last status and what the recorders saw. Each row names its group by
// display path; the test turns that path into tags, makes the call and reads the status straight
// after it. A refused row must leave the recorder list empty, and an accepted one must leave
// exactly one call in it. The paths build on each other and match the names build_tree gives its
// first instances.
const std::string kFunction = "Stoneweaver0/iSCSIPhysicalHBA0";
const std::string kInitiator = kFunction + "/LogicalHBA0";
const std::string kTarget = kInitiator + "/Target0";

// status 0: the write reached the handler with the value as written.
struct Write {
  std::string group, property, value;
  // Expected code from last_code, not the return value of the call: the call itself returns 0 when
  // accepted and 1 for each refusal here.
  u32 status;
  std::string message;
};

TEST_F(IscsiTest, PropertyWritesFollowTheirRows) {
  build_tree();
  // Limits are probed at their edges: 250 passes and 251 fails for MaxIosPerSecond, and a name of
  // 224 characters is one over the 223 allowed. An empty text is refused for InitiatoriSCSIName,
  // which needs at least one character, but passes for InitiatorAlias.
  const Write writes[] = {
      {kInitiator + "/InitiatorLoginOptions", "InitialR2T", "No", 10, "Read only property"},
      {kInitiator + "/InitiatorLoginOptions", "HeaderParam", "preferred", 0, ""},
      {kInitiator + "/InitiatorLoginOptions", "HeaderParam", "Required", 6, "Invalid value."},
      {kInitiator + "/InitiatorLoginOptions/Authentication", "TargetSecret", "ExampleSecret1", 10,
       "Read only property"},
      {kInitiator + "/InitiatoriSCSIName", "InitiatoriSCSIName", std::string(224, 'q'), 8,
       "Number of characters should be from 1 to 223."},
      {kInitiator + "/InitiatoriSCSIName", "InitiatoriSCSIName", "", 8,
       "Number of characters should be from 1 to 223."},
      {kInitiator + "/InitiatoriSCSIName", "InitiatorAlias", "", 0, ""},
      {kInitiator + "/iSCSIQoS", "MaxBytesPerSecond", "1281", 7, "Value out of range. Valid range is from 0 to 1280."},
      {kInitiator + "/iSCSIQoS", "MaxIosPerSecond", "250", 0, ""},
      {kInitiator + "/iSCSIQoS", "MaxIosPerSecond", "251", 7, "Value out of range. Valid range is from 0 to 250."},
      {kTarget, "ETO", "3601", 7, "Value out of range. Valid range is from 0 to 3600."},
      {kTarget + "/Session0", "iSCSIBoot", "TRUE", 0, ""},
      {kTarget + "/Session0", "iSCSIBoot", "Yes", 6, "Invalid value."},
      {kFunction + "/Network/TCPIPConfiguration", "InitiatorIPAddress", "192.0.2.20", 10, "Read only property"},
      {kFunction + "/iSNS", "iSNSEnabled", "Yes", 0, ""},
  };
  for (const Write& w : writes) {
    SCOPED_TRACE(w.group + "/" + w.property + " = \"" + w.value + "\"");
    // The list is shared by all rows and only grows, so the count of one below holds only if it is
    // emptied for each row.
    RecordingHandlers::calls().clear();
    u32 group = tag_of(0, w.group, NODE_GROUP);
    char value[256] = {};
    // The longest value in the table has 224 characters, so it fits the 256 bytes with its
    // terminator and reaches the length check uncut.
    std::snprintf(value, sizeof value, "%s", w.value.c_str());
    // The property tag is looked up while the arguments are evaluated, before the write itself;
    // nothing comes between the write and the reading of its status.
    u32 result = VEXO_set_property_val(group, tag_of(group, w.property, NODE_PROPERTY), value, sizeof value);
    std::string message;
    EXPECT_EQ(last_code(&message), w.status);
    EXPECT_EQ(message, w.message);
    if (w.status == 0) {
      EXPECT_EQ(result, 0u);
      // Fatal, because the next lines index the first call and an empty list has none.
      ASSERT_EQ(RecordingHandlers::calls().size(), 1u);
      EXPECT_EQ(RecordingHandlers::calls()[0].op, u32{PROP_OP_SET});
      EXPECT_EQ(RecordingHandlers::calls()[0].value, w.value);
    } else {
      EXPECT_EQ(result, 1u);
      // An empty list shows that the value was refused before the handler, not by it.
      EXPECT_TRUE(RecordingHandlers::calls().empty());
    }
  }
}

// status 0: the action reached its handler, which saw params (absent optional
// parameters as empty strings).
struct ActionRun {
  std::string group, action;
  // Pairs of slot index and text. Slots not listed keep the absent mark from the Params
  // constructor, which differs from giving an empty text.
  std::vector<std::pair<int, std::string>> given;
  u32 status;
  std::string message;
  // One entry for each parameter the action describes, so its length differs by action: six for
  // ConfigureCHAP, one for DeleteTarget.
  std::vector<std::string> seen;
};

TEST_F(IscsiTest, ActionParametersFollowTheirRows) {
  build_tree();
  const std::string chap = kInitiator + "/InitiatorLoginOptions/Authentication";
  // Twenty characters lie inside the 12 to 34 that TargetSecret allows; the rows with 11 and 35
  // sit just outside on either side.
  const std::string secret20(20, 's');
  const ActionRun runs[] = {
      {chap,
       "ConfigureCHAP",
       {{0, "One-Way CHAP"}, {3, "target1"}, {4, std::string(11, 's')}},
       8,
       "TargetSecret: Number of characters should be from 12 to 34.",
       {}},
      {chap,
       "ConfigureCHAP",
       {{0, "One-Way CHAP"}, {3, "target1"}, {4, std::string(35, 's')}},
       8,
       "TargetSecret: Number of characters should be from 12 to 34.",
       {}},
      {chap,
       "ConfigureCHAP",
       {{0, "One-Way CHAP"}, {3, "target1"}, {4, secret20}},
       0,
       "",
       {"One-Way CHAP", "", "", "target1", secret20, ""}},
      {chap,
       "ConfigureCHAP",
       {{0, "None"}, {3, "target1"}, {4, secret20}},
       6,
       "AuthenticationMethod: Invalid value.",
       {}},
      {kInitiator,
       "DeleteTarget",
       {{0, "256"}},
       7,
       "InstanceNumber: Value out of range. Valid range is from 0 to 255.",
       {}},
      {kInitiator, "DeleteTarget", {{0, "255"}}, 0, "", {"255"}},
      {kInitiator,
       "AddTarget",
       {{0, "iqn.1"}, {1, "192.0.2.10"}},
       8,
       "TargetName: Number of characters should be from 6 to 223.",
       {}},
      {kInitiator,
       "AddTarget",
       {{0, "iqn.2001-05.com.example:disk1"}, {1, "192.0.2.10"}},
       0,
       "",
       {"iqn.2001-05.com.example:disk1", "192.0.2.10", "", ""}},
      {kTarget, "Login", {}, 0, "", {"", "", "", "", ""}},
      {kTarget, "Login", {{1, "1023"}}, 7, "PortNumber: Value out of range. Valid range is from 1024 to 65535.", {}},
      {kTarget, "Login", {{3, "65536"}}, 7, "ISIDQualifier: Value out of range. Valid range is from 0 to 65535.", {}},
      {kTarget + "/LUN0",
       "SCSIWrite",
       {{0, "0"}, {1, "0"}},
       7,
       "Count: Value out of range. Valid range is from 1 to 65535.",
       {}},
      {kFunction + "/Network/TCPIPConfiguration/RouteTable",
       "DeleteRouteTableEntry",
       {{0, "1024"}},
       7,
       "InstanceNumber: Value out of range. Valid range is from 0 to 1023.",
       {}},
      {kFunction + "/Network/TCPIPConfiguration/RouteTable",
       "AddRouteTableEntry",
       {{0, "198.51.100.0"}, {1, "255.0.255.0"}, {2, "192.0.2.1"}},
       6,
       "SubnetMask: Invalid value.",
       {}},
      {kFunction + "/iSNS",
       "DeleteiSNSServer",
       {{0, "4"}},
       7,
       "InstanceNumber: Value out of range. Valid range is from 0 to 3.",
       {}},
      {kFunction,
       "EraseConfiguration",
       {{0, "1"}},
       7,
       "LogicalHBAInstanceNumber: Value out of range. Valid range is from 0 to 0.",
       {}},
      {kFunction, "EraseConfiguration", {}, 0, "", {""}},
      {kFunction + "/Network/TCPIPConfiguration", "ConfigureVLAN", {{0, "100"}}, 0, "", {"100", ""}},
      {kFunction + "/PCI",
       "DumpiSCSIPCIConfigRegion",
       {{0, "253"}, {1, "4"}},
       7,
       "RegisterOffset: Value out of range. Valid range is from 0 to 252.",
       {}},
  };
  for (const ActionRun& r : runs) {
    SCOPED_TRACE(r.group + "/" + r.action);
    RecordingHandlers::calls().clear();
    // Built anew for each row, so no slot carries a value over from the row before.
    Params params;
    for (const auto& [index, value] : r.given) params.set(index, value);
    u32 group = tag_of(0, r.group, NODE_GROUP);
    u32 result = VEXO_do_action(group, tag_of(group, r.action, NODE_ACTION), params.slots, nullptr);
    std::string message;
    EXPECT_EQ(last_code(&message), r.status);
    EXPECT_EQ(message, r.message);
    if (r.status == 0) {
      EXPECT_EQ(result, 0u);
      ASSERT_EQ(RecordingHandlers::calls().size(), 1u);
      EXPECT_EQ(RecordingHandlers::calls()[0].node, r.action);
      // Compares every described slot, so a value that moved to another slot fails too: for
      // ConfigureCHAP, "target1" must stay in slot 3 with slots 1 and 2 empty before it.
      EXPECT_EQ(RecordingHandlers::calls()[0].params, r.seen);
    } else {
      EXPECT_EQ(result, 1u);
      EXPECT_TRUE(RecordingHandlers::calls().empty());
    }
  }
}

TEST_F(IscsiTest, ARequiredParameterLeftOutIsReported) {
  build_tree();
  const std::string chap = kTarget + "/TargetLoginOptions/Authentication";
  Params params;
  // Slots 1, 2, 3 and 5 all stay absent, yet the report must name TargetCHAPName, the parameter in
  // slot 3.
  params.set(0, "Mutual CHAP").set(4, "ExampleSecret1");  // TargetCHAPName left out
  u32 group = tag_of(0, chap, NODE_GROUP);
  EXPECT_EQ(VEXO_do_action(group, tag_of(group, "ConfigureCHAP", NODE_ACTION), params.slots, nullptr), 1u);
  std::string message;
  EXPECT_EQ(last_code(&message), 9u);
  EXPECT_EQ(message, "TargetCHAPName: Parameter missing.");
}

}  // namespace
}  // namespace vexo::test
