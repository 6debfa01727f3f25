// Value rules of the schema as clients meet them through VEXO_set_property_val
// and VEXO_do_action, with recording handlers bound by name.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "hierarchy/builders.h"
#include "hierarchy/registry.h"
#include "schema_fixture.h"

namespace vexo::test {
namespace {

// Drives property writes and actions of the controller kinds through the exported calls, with
// recorders in place of the real handlers. SetUp saves the registered handlers, binds the
// recorders and builds a controller with a port; set and run look a node up by name and make the
// client call. The recorders leave what they saw in these globals, which the tests compare, so
// g_calls has to be zero before a refusal is checked. The last test swaps a handler after the
// build to show that the registry is followed at call time.
std::string g_seen_value;
std::string g_seen_params[6];
int g_calls = 0;

u32 record_property(hm_node*, char* buffer, u32 op) {
  // A get also counts in g_calls, but only a set leaves its value behind.
  if (op == PROP_OP_SET) g_seen_value = buffer;
  ++g_calls;
  return 0;
}
u32 record_action(hm_node*, hm_node*, char params[6][256]) {
  // Copies all six slots, including those the action does not describe, so nothing stays from an
  // earlier call.
  for (int i = 0; i < 6; ++i) g_seen_params[i] = params[i];
  ++g_calls;
  return 0;
}

const handlers::Handler kRecorders[] = {
    {"handle_FFVName", record_property},
    {"handle_AdvancedMode", record_property},
    {"handle_TXThrottle", record_property},
    {"handle_pfc_feature_vars", record_property},
    {"handle_ConfiguredProfile_Port_Function_Protocol", record_property},
    {"handle_ncsi_dynamic_configuration", record_property},
    {"do_NetworkLoopBackTest", record_action},
    {"do_RetrieveMarrowlinkCoreDump", record_action},
    {"do_SetPortSpeed", record_action},
    {"do_DeleteApplicationTLV", record_action},
    {"do_EnableLoggingOnAllModules", record_action},
    {"do_SetMaxFunctionNumber", record_action},
};

// Binds the recorders for one test and puts back what was registered before.
class ValueRulesTest : public SchemaTest {
 protected:
  void SetUp() override {
    SchemaTest::SetUp();
    // Has to run before the recorders are registered, because a later search would find the
    // recorders themselves. The entries are copied, and a name nobody registered is simply not
    // saved.
    for (const handlers::Handler& h : kRecorders)
      if (const handlers::Handler* old = handlers::find_handler(h.name)) saved_.push_back(*old);
    handlers::register_handlers(kRecorders);
    sw_ = initialize_Stoneweaver(&ROOT, nullptr, nullptr, nullptr);
    port_ = initialize_PortDiscoveryAndConfiguration(sw_, nullptr, nullptr, nullptr);
    ASSERT_TRUE(sw_ && port_);
    // Starts the count after the builds, so that a handler call made while building would not be
    // taken for one made by a test.
    g_calls = 0;
  }
  void TearDown() override {
    // The recorders go out before the saved handlers come back. Unregistering alone does not
    // restore what was there before, as the last test shows.
    handlers::unregister_handlers(kRecorders);
    handlers::register_handlers(saved_);
    SchemaTest::TearDown();
  }

  u32 set(hm_node* group, const char* name, const char* value) {
    hm_node* p = internal_get_node(group, name, NODE_PROPERTY);
    EXPECT_NE(p, nullptr) << name;
    char buffer[256] = {};
    std::snprintf(buffer, sizeof buffer, "%s", value);
    // 99 stands for a node that was not found; it differs from the 0 and 1 the tests expect, so
    // the failure is not mistaken for a refusal.
    return p ? VEXO_set_property_val(group->tag, p->tag, buffer, 256) : 99;
  }
  // args: one text per parameter; nullptr stands for a parameter not given.
  u32 run(hm_node* group, const char* action, std::vector<const char*> args) {
    hm_node* a = internal_get_node(group, action, NODE_ACTION);
    EXPECT_NE(a, nullptr) << action;
    char params[6][256];
    // Slots beyond args stay empty texts, which is not the same as absent: a slot counts as not
    // given when its first byte is VEXO_PARAM_ABSENT, as nullptr sets it below.
    std::memset(params, 0, sizeof params);
    for (size_t i = 0; i < args.size(); ++i) {
      if (args[i])
        std::snprintf(params[i], 256, "%s", args[i]);
      else
        params[i][0] = VEXO_PARAM_ABSENT;
    }
    return a ? VEXO_do_action(group->tag, a->tag, params, nullptr) : 99;
  }

  std::vector<handlers::Handler> saved_;
  hm_node* sw_ = nullptr;
  hm_node* port_ = nullptr;
};

struct Refusal {
  u32 code;
  const char* message;
};

// Takes code and message as arguments because the caller has to read the status right after its
// call. The return value is 1 for each kind of refusal; the code tells them apart.
void expect_refused(u32 rc, Refusal want, u32 code, const std::string& message) {
  EXPECT_EQ(rc, 1u);
  EXPECT_EQ(code, want.code);
  EXPECT_EQ(message, want.message);
  EXPECT_EQ(g_calls, 0) << "the handler ran";
}

TEST_F(ValueRulesTest, PropertyWritesAreCheckedAgainstTheirRows) {
  struct Case {
    const char* path;
    const char* name;
    const char* value;
    std::optional<Refusal> refused;  // none: reaches the handler with value
  } cases[] = {
      {"", "FFVName", "abc", Refusal{8, "Number of characters should be from 4 to 32."}},
      {"", "FFVName", "abcd", {}},
      {"", "AdvancedMode", "enabled", {}},
      {"", "AdvancedMode", "Maybe", Refusal{6, "Invalid value."}},
      {"", "ControllerStatus", "Dead", Refusal{10, "Read only property"}},
      {"port", "TXThrottle", "3", {}},
      {"port", "TXThrottle", "100", Refusal{8, "Number of characters should be from 1 to 2."}},
      {"port/DCBX/PFC/AdministratorPFCSetting", "PriorityBitMap", "0xFF", {}},
      {"port/DCBX/PFC/AdministratorPFCSetting", "PriorityBitMap", "0x1FF",
       Refusal{8, "Number of characters should be from 1 to 4."}},
      {"port/DCBX/QCN/AdministratorQCNSetting", "CNPVBitMap", "0x1", Refusal{10, "Read only property"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + "/" + c.name + " = " + c.value);
    std::string path = c.path;
    // A path that starts with "port" is taken from the port group, any other from the controller.
    // Dropping four characters turns "port" into "" and "port/DCBX" into "/DCBX", so at has to
    // accept an empty path and a leading slash.
    hm_node* group = path.rfind("port", 0) == 0 ? at(port_, path.substr(4)) : sw_;
    ASSERT_NE(group, nullptr);
    g_calls = 0;
    g_seen_value.clear();
    u32 rc = set(group, c.name, c.value);
    std::string message;
    u32 code = last_code(&message);
    if (c.refused) {
      expect_refused(rc, *c.refused, code, message);
    } else {
      EXPECT_EQ(rc, 0u);
      EXPECT_EQ(g_calls, 1);
      // The value arrives as the client wrote it: "enabled" is still in lower case. Lengths are
      // counted in characters, so "0xFF" just fits a limit of 4 and "0x1FF" does not.
      EXPECT_EQ(g_seen_value, c.value);
    }
  }

  // Deeper kinds: a configured function's protocol and the dynamic NC-SI MAC.
  hm_node* cport =
      initialize_ConfiguredProfile_Port(at(sw_, "ProfileManagement/ConfiguredProfile"), nullptr, nullptr, nullptr);
  hm_node* cfunc = initialize_ConfiguredProfile_Port_Function(cport, nullptr, nullptr, nullptr);
  hm_node* dyn = initialize_NCSIDynamicConfiguration(at(sw_, "NCSI"), nullptr, nullptr, nullptr);
  ASSERT_TRUE(cfunc && dyn);
  // Counts from here, so that the two accepted writes below give exactly 2.
  g_calls = 0;
  EXPECT_EQ(set(cfunc, "Protocol", "ninechars"), 1u);
  EXPECT_EQ(last_code(), 8u);
  // One character short of a full MAC address: 16 where the accepted one has 17.
  EXPECT_EQ(set(dyn, "Port0MAC", "00-00-00-00-00-0"), 1u);
  EXPECT_EQ(last_code(), 8u);
  EXPECT_EQ(g_calls, 0);
  EXPECT_EQ(set(cfunc, "Protocol", "iSCSI"), 0u);
  EXPECT_EQ(set(dyn, "Port0MAC", "00-00-00-00-00-01"), 0u);
  EXPECT_EQ(g_calls, 2);
}

TEST_F(ValueRulesTest, ActionParametersAreCheckedAgainstTheirDescriptors) {
  hm_node* diag = at(sw_, "Diagnostics");
  hm_node* trace = at(sw_, "ExtFATData");
  hm_node* tlvs = at(port_, "DCBX/ApplicationTLVGroups/AdministratorTLVSetting");
  hm_node* configured = at(sw_, "ProfileManagement/ConfiguredProfile");
  std::string message;

  // 1400 lies below the smallest ByteCount of 1500. The refusals come first in this test because
  // g_calls is not reset between them and the accepted runs.
  u32 rc = run(diag, "NetworkLoopBackTest", {"0xA5A5", "1400", "1", "0", "0", "MacLoopBack"});
  u32 code = last_code(&message);
  expect_refused(rc, {7, "ByteCount: Value out of range. Valid range is from 1500 to 8192."}, code, message);

  rc = run(tlvs, "DeleteApplicationTLV", {"15"});
  code = last_code(&message);
  expect_refused(rc, {7, "InstanceNumber: Value out of range. Valid range is from 0 to 14."}, code, message);

  // Refused with code 6 and not 7: TraceLevel is checked for a valid value here, not reported as a
  // number out of range.
  rc = run(trace, "EnableLoggingOnAllModules", {"255", nullptr, nullptr});
  code = last_code(&message);
  expect_refused(rc, {6, "TraceLevel: Invalid value."}, code, message);

  rc = run(configured, "SetMaxFunctionNumber", {"16"});
  code = last_code(&message);
  expect_refused(rc, {7, "FunctionNumber: Value out of range. Valid range is from 0 to 15."}, code, message);

  // Accepted: optional parameters left out reach the handler empty.
  EXPECT_EQ(run(diag, "NetworkLoopBackTest", {"0xA5A5", "1500", "1", "0", "0", "macloopback"}), 0u);
  EXPECT_EQ(g_seen_params[1], "1500");
  EXPECT_EQ(run(sw_, "RetrieveMarrowlinkCoreDump", {"/tmp/dump.bin", nullptr}), 0u);
  EXPECT_EQ(g_seen_params[0], "/tmp/dump.bin");
  EXPECT_EQ(g_seen_params[1], "");
  // A parameter left out does not move the others: "Default" is given second and must be seen in
  // slot 1.
  EXPECT_EQ(run(port_, "SetPortSpeed", {nullptr, "Default", nullptr}), 0u);
  EXPECT_EQ(g_seen_params[1], "Default");
  EXPECT_EQ(run(configured, "SetMaxFunctionNumber", {nullptr}), 0u);
  EXPECT_EQ(g_seen_params[0], "");
  // Four accepted runs and none from the refusals above.
  EXPECT_EQ(g_calls, 4);
}

// Returns a number that no refusal in these tests gives, so seeing 42 proves that this handler ran
// and that its result reaches the client unchanged.
u32 clear_fat(hm_node*, hm_node*, char[6][256]) { return 42; }

TEST_F(ValueRulesTest, ActionObjectsFollowLaterRegistrations) {
  const handlers::Handler fake[] = {{"do_ClearFATData", clear_fat}};
  std::optional<handlers::Handler> old;
  // Keeps a copy of the entry and not the pointer, since the registrations below change the
  // registry it came from.
  if (const handlers::Handler* h = handlers::find_handler("do_ClearFATData")) old = *h;
  hm_node* fat = at(sw_, "FATData");

  handlers::register_handlers(fake);  // after the build
  EXPECT_EQ(run(fat, "ClearFATData", {}), 42u);
  handlers::unregister_handlers(fake);
  EXPECT_EQ(run(fat, "ClearFATData", {}), 1u);  // no handler: not implemented
  // Passes the one saved entry as a span of length 1, and only if there was one to put back.
  if (old) handlers::register_handlers(std::span(&*old, 1));
}

}  // namespace
}  // namespace vexo::test
