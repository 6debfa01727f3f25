// The port's 10GBASE-T PHY group BaseT10G: NVP value, link-down reason and the
// nineteen statistics, refreshed at most once every ten seconds per port.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "backend/adapter/host_data.h"
#include "backend/adapter/prop_util.h"
#include "backend/port/baset_stats.h"
#include "backend/port/number_text.h"
#include "backend/port/port_common.h"
#include "backend/port/port_handlers.h"
#include "transport/commands.h"
#include "transport/records/port_records.h"

using vexo::adapter::same_text;
using namespace vexo::port;

namespace {

// This command status is not treated as a failure: the handlers turn it into "N/A", or into a
// second try with the version-0 statistics query.
constexpr u32 kNotSupported = 149;
constexpr u32 kControllers = 16;
constexpr u32 kPorts = 4;
// The bound is inclusive: at 9999 ms a read is still answered from the stored properties, at 10000
// ms the adapter is queried again.
constexpr long kRefreshMs = 9999;

// Static storage starts at zero, so a port that was never stamped seems to have been refreshed at
// the epoch and its first read goes to the adapter.
timeval refresh_times[kControllers][kPorts];

enum class Form { Hex, Signed, Unsigned };
// The word is an index into the answer, not the row's position in the table. The two differ where
// the table skips word 17: row 17 reads word 18.
struct StatRow {
  u8 word;
  const char* property;
  Form form;
};
// PHYFrameCounter (word 19) comes last: version 1 widens it with word 21.
constexpr StatRow kStats[] = {
    {0, "10GBaseTDiagStatus", Form::Hex},
    {1, "Temperature", Form::Signed},
    {2, "PairASNR", Form::Hex},
    {3, "PairBSNR", Form::Hex},
    {4, "PairCSNR", Form::Hex},
    {5, "PairDSNR", Form::Hex},
    {6, "TimeSinceLinkHigh", Form::Signed},
    {7, "TimeSinceLinkLow", Form::Signed},
    {8, "AverageMSEPairA", Form::Signed},
    {9, "AverageMSEPairB", Form::Signed},
    {10, "AverageMSEPairC", Form::Signed},
    {11, "AverageMSEPairD", Form::Signed},
    {12, "LDPCFrameHigh", Form::Unsigned},
    {13, "LDPCFrameLow", Form::Unsigned},
    {14, "PHYCRC8High", Form::Unsigned},
    {15, "PHYCRC8Low", Form::Unsigned},
    {16, "MDIPLLEventCounter", Form::Signed},
    {18, "10GEMIEventCounter", Form::Signed},
};
constexpr const char* kFrameCounter = "PHYFrameCounter";
constexpr u8 kFrameLow = 19;
constexpr u8 kFrameHigh = 21;

// The same 32 bits read differently by form: 0xFFFFFFFF is written as "0xffffffff" for Hex, "-1"
// for Signed and "4294967295" for Unsigned.
u32 write_word(hm_node* group, const StatRow& row, u32 value) {
  switch (row.form) {
    case Form::Hex:
      return set_prop_val(group, row.property, "0x%x", value);
    case Form::Signed:
      return set_prop_val(group, row.property, "%d", static_cast<i32>(value));
    case Form::Unsigned:
      break;
  }
  return set_prop_val(group, row.property, "%u", value);
}

// The results are ORed, so one failed write does not stop the others, and a nonzero return means
// that at least one property was not written.
u32 all_not_available(hm_node* group) {
  u32 r = set_prop_val(group, kFrameCounter, "N/A");
  for (const StatRow& row : kStats) r |= set_prop_val(group, row.property, "N/A");
  return r;
}

// The port number of the port group above BaseT10G, or none.
bool port_number(hm_node* baset, u32* port) {
  char value[256] = {};
  // The number comes from the parent's PortNumber text. On false *port is left untouched, so
  // callers must test the result before using it. Text that does not start with a number gives
  // port 0.
  if (!baset || !baset->parent || internal_get_property(baset->parent, "PortNumber", value) != 0) return false;
  *port = static_cast<u32>(std::strtoul(value, nullptr, 10));
  return true;
}

// Does nothing when the port number cannot be read or lies outside the table. No time is kept for
// such a port, so its next read queries again.
void stamp(hm_node* baset) {
  u32 port = 0;
  if (!port_number(baset, &port)) return;
  if (timeval* t = baset_refresh_time(static_cast<u32>(get_sw_instance(baset)), port)) gettimeofday(t, nullptr);
}

// Milliseconds since the port's last refresh (large when never refreshed).
long long since_refresh(hm_node* baset, u32 port) {
  const timeval* t = baset_refresh_time(static_cast<u32>(get_sw_instance(baset)), port);
  // A port outside the table counts as 10000 ms old, just past the limit, so it is queried on each
  // read.
  if (!t) return kRefreshMs + 1;
  timeval now{};
  gettimeofday(&now, nullptr);
  // The microsecond part may be negative and then corrects the seconds. From 10.9 s to 12.1 s this
  // is 2 * 1000 + (-800000) / 1000 = 1200 ms.
  return static_cast<long long>(now.tv_sec - t->tv_sec) * 1000 + (now.tv_usec - t->tv_usec) / 1000;
}

// Statistics query of one version; 0, the command's status, or 1 after a rebuild.
template <typename Record>
Sent query(vexo::adapter::FixedPathCommand wrapper, hm_node* property, u32 port, Record& record) {
  // Word 0 has two roles: it carries the port in the request and the first statistic in the
  // answer. The record is cleared first so that no other word goes out with leftover contents.
  record = Record{};
  record.word[0] = port;
  return send(wrapper, address_of(property), record);
}

// Answers one property, but a stale port has its whole group rewritten by
// VEXO_update_10GbaseT_properties, which also stamps the time. Reads of the sibling statistics
// within the next ten seconds then need no command.
u32 refresh_statistics(hm_node* property, hm_node* baset, u32 port, char* buffer) {
  char supported[256] = {};
  if (internal_get_property(baset, "IsClearCountersSupported", supported) != 0) return 1;
  pdebug(kBackend, 6, "%s:IsClearCountersSupported = %s\n", "handle_10GbaseT_properties", supported);
  const long long elapsed = since_refresh(baset, port);
  pdebug(kBackend, 5, "%s:time since the last refresh = %lld ms\n", "handle_10GbaseT_properties", elapsed);
  // The time is wall-clock time, so setting the clock back can make it negative. That counts as
  // stale; otherwise old values would be served until the clock caught up.
  if (elapsed >= 0 && elapsed <= kRefreshMs) return answer(property, buffer);
  // Version 1 is tried only when the group says that counters can be cleared. If the command
  // answers 149, control falls through to the version-0 query below; another nonzero status ends
  // the read as a failure.
  if (same_text(supported, "True")) {
    baset_stats_v1 v1;
    const Sent sent = query(ioctl_get_baseT_stats_v1, property, port, v1);
    if (sent.rebuilt) return 1;
    pdebug(kBackend, 6, "%s:status of the version-1 query = %d\n", "handle_10GbaseT_properties", sent.status);
    if (sent.status == 0) {
      if (VEXO_update_10GbaseT_properties(baset, nullptr, v1.word, 0) != 0) return 1;
      return answer(property, buffer);
    }
    if (sent.status != kNotSupported) return fail(Status::BaseTStatsFailed);
  }
  baset_stats v0;
  const Sent sent = query(ioctl_get_baseT_stats, property, port, v0);
  if (sent.rebuilt) return 1;
  pdebug(kBackend, 5, "%s:status of the query = %d\n", "handle_10GbaseT_properties", sent.status);
  if (sent.status == 0) {
    if (VEXO_update_10GbaseT_properties(baset, v0.word, nullptr, 0) != 0) return 1;
    return answer(property, buffer);
  }
  // Not supported reads "N/A", as the NVP value does: an answer, not a failure.
  if (sent.status == kNotSupported) {
    // Flag 1 stamps the time as well, so an unsupported port is not asked again for ten seconds
    // either.
    VEXO_update_10GbaseT_properties(baset, nullptr, nullptr, 1);
    return answer(property, buffer);
  }
  return fail(Status::BaseTStatsFailed);
}

}  // namespace

namespace vexo::port {

// The pointer leads into the shared table, so a caller can both read the time and set it, as
// since_refresh and stamp do.
timeval* baset_refresh_time(u32 controller_instance, u32 port) {
  if (controller_instance >= kControllers || port >= kPorts) return nullptr;
  return &refresh_times[controller_instance][port];
}

}  // namespace vexo::port

extern "C" {

// Takes the words of one version and prefers v1 when both are given. With neither, the statistics
// become "N/A", the time is stamped only for flag 1, and the result is 0 whatever the writes
// returned.
u32 VEXO_update_10GbaseT_properties(hm_node* baset, const u32* v0, const u32* v1, u32 flag) {
  if (!v0 && !v1) {
    all_not_available(baset);
    if (flag == 1) stamp(baset);
    return 0;
  }
  stamp(baset);
  const u32* words = v1 ? v1 : v0;
  u32 r = 0;
  for (const StatRow& row : kStats) r |= write_word(baset, row, words[row.word]);
  if (v1) {
    // Widen before shifting: a 32-bit value cannot be shifted by 32. With high word 1 and low word
    // 5 the counter reads 4294967301.
    const unsigned long long frames = (static_cast<unsigned long long>(v1[kFrameHigh]) << 32) | v1[kFrameLow];
    r |= set_prop_val(baset, kFrameCounter, "%llu", frames);
  } else {
    r |= set_prop_val(baset, kFrameCounter, "%u", v0[kFrameLow]);
  }
  return r;
}

// Climbs from the property to BaseT10G, the port and the controller, and fails if a level is
// absent. An operation other than a read succeeds without doing anything.
u32 handle_10GbaseT_properties(hm_node* property, char* buffer, u32 op) {
  if (op != PROP_OP_GET) return 0;
  hm_node* baset = property ? property->parent : nullptr;
  hm_node* port = baset ? baset->parent : nullptr;
  hm_node* controller = port ? port->parent : nullptr;
  if (!controller) return 1;
  const u32 sw = get_sw_type(controller);
  if (sw == SW_TYPE_LOOKUP_FAILED) return 1;
  // These controller types get "N/A" without a command being sent, and the refresh time stays as
  // it was.
  if (sw == SW_TYPE_VELKOR || sw == SW_TYPE_SW2) {
    const u32 r = all_not_available(baset);
    answer(property, buffer);
    return r ? 1 : 0;
  }
  u32 number = 0;
  if (!port_number(baset, &number)) return 1;
  return refresh_statistics(property, baset, number, buffer);
}

// A read asks the adapter each time, without the ten-second limit of the statistics. A write is
// checked against the stored value and the range before it is sent, and it does not update the
// NVPValue property itself.
u32 handle_10baseT_nvpvalue(hm_node* property, char* buffer, u32 op) {
  hm_node* baset = property ? property->parent : nullptr;
  u32 port = 0;
  if (!port_number(baset, &port)) return 1;
  if (op == PROP_OP_GET) {
    if (vm_flag) return refuse_on_vf(buffer);
    const u32 sw = get_sw_type(baset->parent->parent);
    if (sw == SW_TYPE_LOOKUP_FAILED) return 1;
    if (sw == SW_TYPE_SW2) {
      if (set_prop_val(baset, "NVPValue", "N/A") != 0) return 1;
      return answer(property, buffer);
    }
    nvp_get_record r{};
    // The field carries the port out and the value back, so the port can no longer be read from it
    // after the send.
    r.port_or_value = port;
    const Sent sent = send(ioctl_get_nvp_value, address_of(property), r);
    if (sent.rebuilt) return 1;
    pdebug(kBackend, 5, "%s:status = %d\n", "handle_10baseT_nvpvalue", sent.status);
    if (sent.status == kNotSupported) {
      const u32 w = set_prop_val(baset, "NVPValue", "N/A");
      // The buffer is filled even if the property write failed; the caller learns of that failure
      // from w.
      answer(property, buffer);
      return w;
    }
    if (sent.status != 0) return fail(Status::NvpGetFailed);
    if (set_prop_val(baset, "NVPValue", "%d", static_cast<i32>(r.port_or_value)) != 0) {
      pdebug(kBackend, 3, "%s:Failed to get NVPValue\n", "handle_10baseT_nvpvalue");
      return 1;
    }
    return answer(property, buffer);
  }
  if (op != PROP_OP_SET) return 0;
  char now[256] = {};
  if (internal_get_property(baset, "NVPValue", now) != 0) return 1;
  // Writing the value that is already there succeeds at once, without a command.
  if (same_text(now, buffer)) return 0;
  // The value is a percentage: anything else would reach the PHY as 0.
  const auto value = parse_decimal(buffer, 0, 100);
  if (!value) return fail(Status::NvpInvalid);
  nvp_set_record r{};
  r.port = port;
  r.value = *value;
  const Sent sent = send(ioctl_set_nvp_value, address_of(property), r);
  if (sent.rebuilt) return 1;
  pdebug(kBackend, 5, "%s:status = %d\n", "handle_10baseT_nvpvalue", sent.status);
  return sent.status == 0 ? 0 : fail(Status::NvpSetFailed);
}

// The property belongs to the BaseT10G group, so the controller is two levels above that group.
// Type SW2 gets "N/A" directly; for other types VEXO_get_over_temperature is called with the group
// and port index before the property is answered.
u32 handle_over_temperature(hm_node* property, char* buffer, u32 op) {
  if (op != PROP_OP_GET) return 0;
  if (vm_flag) std::strcpy(buffer, "N/A");
  hm_node* baset = property->parent;
  hm_node* controller = baset && baset->parent ? baset->parent->parent : nullptr;
  const u32 sw = get_sw_type(controller);
  if (sw == SW_TYPE_LOOKUP_FAILED) return 1;
  if (sw == SW_TYPE_SW2) {
    if (set_prop_val(baset, "PHYLinkDownReason", "N/A") != 0) return 1;
  } else {
    const u32 index = static_cast<u32>(get_port_number(baset));
    if (vexo::adapter::send_call([&] { return VEXO_get_over_temperature(baset, index); }).rebuilt) return 1;
  }
  return answer(property, buffer);
}

}  // extern "C"
