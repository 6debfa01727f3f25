// The diagnostics of a 10GBASE-T port (its BaseT10G group): the PHY's cable
// self test, the cable test (TDR), counter clearing, and the start-up flag
// IsClearCountersSupported.
#include <cstdint>
#include <cstdio>
#include <optional>

#include "backend/adapter/prop_util.h"
#include "backend/port/diag_handlers.h"
#include "backend/port/number_text.h"
#include "backend/port/port_common.h"
#include "transport/commands.h"
#include "transport/records/diag_records.h"
#include "transport/records/port_records.h"

using vexo::adapter::same_text;
using namespace vexo::port;

namespace {

struct Code {
  const char* name;
  u32 code;
};
// Has a name of its own because do_SelfTest asks for a second pair with this type alone.
constexpr u32 kCrossTalk = 5;
constexpr Code kTestTypes[] = {{"Noise", 1}, {"NonLinear", 2}, {"CrossTalk", kCrossTalk}};
constexpr Code kPairs[] = {{"PairA", 0}, {"PairB", 1}, {"PairC", 2}, {"PairD", 3}};
constexpr const char* kPairNames[] = {"A", "B", "C", "D"};
// With this result code do_RunTDR leaves the pair's length property untouched.
constexpr u32 kNoEstimate = 1;

template <size_t N>
std::optional<u32> code_of(const Code (&table)[N], const char* text) {
  for (const Code& c : table)
    if (same_text(text, c.name)) return c.code;
  return std::nullopt;
}

// The PortNumber of the port group above a BaseT10G group.
std::optional<u32> port_number(hm_node* baset) {
  char value[256] = {};
  if (!baset || !baset->parent || internal_get_property(baset->parent, "PortNumber", value) != 0) return std::nullopt;
  return parse_c_number(value);
}

}  // namespace

extern "C" {

// params[0] names the test type, params[1] the source pair and params[2] the target pair, which is
// read for CrossTalk only. All names are checked before a command is built, so bad input never
// reaches the adapter.
u32 do_SelfTest(hm_node* baset, hm_node*, char params[6][256]) {
  if (!params) return 1;
  const auto port = port_number(baset);
  if (!port) return 1;
  const auto type = code_of(kTestTypes, params[0]);
  const auto source = code_of(kPairs, params[1]);
  if (!type || !source) return fail(Status::InvalidValueTitleCase);
  const bool cross_talk = *type == kCrossTalk;
  std::optional<u32> target;
  if (cross_talk) {
    if (!params[2][0]) return fail(Status::TargetCableMissing);
    target = code_of(kPairs, params[2]);
    if (!target) return fail(Status::InvalidValueTitleCase);
  }
  baset_self_test r{};
  // One field serves both directions: it carries the port number out and the test result back,
  // which is why the result is read from it after the send.
  r.port_or_result = static_cast<u8>(*port);
  r.test_type = *type;
  r.source_pair = *source;
  // Tests without a target send 0, the same number as PairA.
  r.target_pair = target.value_or(0);
  PortAddress a = address_of(baset);
  // Replaces the path from address_of with the one found for this port. Unless it equals the iSCSI
  // or the NIC value, the test ends before ioctl_run_selftest is sent.
  a.path = get_port_bitmap(static_cast<u32>(a.controller), *port);
  if (a.path != VEXO_PROTO_ISCSI && a.path != VEXO_PROTO_NIC) {
    pdebug(kBackend, 3, "%s: port %u has no function to run the test\n", "do_SelfTest", *port);
    return fail(Status::SelfTestFailed);
  }
  const Sent sent = send(ioctl_run_selftest, a, r);
  if (sent.rebuilt) return 1;
  if (sent.status != 0) {
    pdebug(kBackend, 3, "%s: ioctl_run_selftest failed with status = %d\n", "do_SelfTest", sent.status);
    return fail(Status::SelfTestFailed);
  }
  return set_prop_val(baset, "SelfTestResult", "%u", r.port_or_result);
}

// Runs the cable test and spreads its one reply over the properties of the four pairs. The request
// needs nothing but the port number, so the action's parameters are ignored.
u32 do_RunTDR(hm_node* baset, hm_node*, char[6][256]) {
  const auto port = port_number(baset);
  if (!port) return 1;
  baset_tdr r{};
  r.port_or_results = *port;
  const Sent sent = send(ioctl_run_tdr_test, address_of(baset), r);
  if (sent.rebuilt) return 1;
  if (sent.status != 0) {
    pdebug(kBackend, 3, "%s: ioctl_run_tdr_test failed with status = %d\n", "do_RunTDR", sent.status);
    return fail(Status::TdrFailed);
  }
  // Results are ORed so that one failed write does not keep the remaining pairs from being stored;
  // the caller sees 1 if any failed.
  u32 w = set_prop_val(baset, "NVPUsed", "%u", r.nvp_used);
  for (u32 pair = 0; pair < 4; ++pair) {
    // The reply packs four bits per pair, pair A lowest. From 0x2131, pair B gets (0x2131 >> 4) &
    // 0xF = 3, and pair A gets 1, which skips its length.
    const u32 result = (r.port_or_results >> (4 * pair)) & 0xF;
    char name[32];
    std::snprintf(name, sizeof name, "Pair%sResult", kPairNames[pair]);
    w |= set_prop_val(baset, name, "%u", result);
    // A pair without an estimate keeps the length it had.
    if (result == kNoEstimate) continue;
    std::snprintf(name, sizeof name, "Pair%sLengthEstimation", kPairNames[pair]);
    // Stored as ten times the reported number, 12 becoming 120; widening comes before the
    // multiplication so that a 32-bit length cannot wrap.
    w |= set_prop_val(baset, name, "%llu", static_cast<unsigned long long>(r.length[pair]) * 10);
  }
  return w ? 1 : 0;
}

// Relies on the flag that VEXO_update_is_clear_counter stored: the clear command is sent only when
// the controller type matches and that property reads True. The command's status is returned as it
// is.
u32 do_ClearCounters(hm_node* baset, hm_node*, char[6][256]) {
  hm_node* controller = enclosing(baset, "Stoneweaver");
  const auto port = port_number(baset);
  if (!controller || !port) return 1;
  char supported[256] = {};
  if (get_sw_type(controller) != SW_TYPE_TARQUEL ||
      internal_get_property(baset, "IsClearCountersSupported", supported) != 0 || !same_text(supported, "True"))
    return fail(Status::ClearCountersNotSupported);
  baset_stats_v1 r{};
  r.word[0] = *port;
  r.word[1] = kBaseTClearCounters;
  const Sent sent = send(ioctl_get_baseT_stats_v1, address_of(baset), r);
  if (sent.rebuilt) return 1;
  pdebug(kBackend, 5, "%s: status = %d\n", "do_ClearCounters", sent.status);
  return sent.status;
}

// Finds out whether the port can clear its counters by trying the version-1 statistics command,
// and records the answer for do_ClearCounters. A refused command is a normal outcome here: it
// stores False, and the return value tells only whether the property was written.
u32 VEXO_update_is_clear_counter(u32 function_index, hm_node* port_group) {
  hm_node* baset = vexo::adapter::child_group_near_end(port_group, "BaseT10G");
  // port_number copes with a null group, so the lookup may stand before the test.
  const auto port = port_number(baset);
  if (!baset || !port) return 1;
  // The property stands among the group's last children.
  vexo::adapter::GroupWriter w(baset, vexo::adapter::near_end(baset, "IsClearCountersSupported"));
  // Other controller types get N/A without a command being sent.
  if (get_sw_type(port_group->parent) != SW_TYPE_TARQUEL) return w.text("IsClearCountersSupported", "N/A");
  baset_stats_v1 r{};
  // word[1] stays 0, where do_ClearCounters puts kBaseTClearCounters, so the probe does not ask
  // for a clear.
  r.word[0] = *port;
  const PortAddress a =
      port_address(function_index, *port, vexo::adapter::domain_of(port_group), static_cast<u32>(get_sw_instance(port_group)));
  const Sent sent = send(ioctl_get_baseT_stats_v1, a, r);
  if (sent.rebuilt) return 1;
  return w.text("IsClearCountersSupported", sent.status == 0 ? "True" : "False");
}

}  // extern "C"
