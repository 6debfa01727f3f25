// The bandwidth soft caps of NIC functions and iSCSI initiators: the minimum
// and maximum percentages of the function's descriptor in the active
// configuration applied to the link speed, in units of 100 Mbit/s; on
// generation 2 and Velkor the older QoS limit (qos.cpp) in their place.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "backend/adapter/addressing.h"
#include "backend/adapter/command.h"
#include "backend/adapter/prop_util.h"
#include "backend/config/channel_layout.h"
#include "backend/config/function_number.h"
#include "backend/config/nic_function_handlers.h"
#include "backend/config/nic_function_util.h"
#include "transport/commands.h"
#include "transport/records/port_records.h"

using vexo::Status;
using vexo::adapter::answer_cached;
using vexo::adapter::CommandAddress;
using vexo::adapter::CommandResult;

namespace {

constexpr const char* kMin = "MinBitsPerSecond";
constexpr const char* kMax = "MaxBitsPerSecond";

// Gbit/s of a link speed code; 0 for a code that gives no usable speed.
u32 link_gbits(u8 mac_speed) {
  // Codes that are not in the table fall through to 0, which VEXO_get_bw_softcap turns into a cap
  // of "0".
  static constexpr struct {
    u8 code;
    u32 gbits;
  } kSpeeds[] = {{3, 1}, {4, 10}, {5, 20}, {6, 25}, {7, 40}, {8, 100}};
  for (const auto& s : kSpeeds)
    if (s.code == mac_speed) return s.gbits;
  return 0;
}

// speed x percent in units of 100 Mbit/s: whole, or with one decimal. In 64
// bits, so that no percentage the firmware gives wraps.
std::string cap_text(u32 gbits, u32 percent) {
  // Gbit/s times percent is ten times the value in units of 100 Mbit/s, hence the division by 10.
  // 25 Gbit/s at 50 percent is 1250 and reads "125", which is 12.5 Gbit/s; at 33 percent it is 825
  // and reads "82.5".
  const uint64_t v = static_cast<uint64_t>(gbits) * percent;
  char text[32];
  if (v % 10 == 0) std::snprintf(text, sizeof text, "%" PRIu64, v / 10);
  else std::snprintf(text, sizeof text, "%.1f", static_cast<double>(v) / 10.0);
  return text;
}

bool is_sw2_or_velkor(u32 type) { return type == SW_TYPE_SW2 || type == SW_TYPE_VELKOR; }

}  // namespace

extern "C" {

// Takes the link speed first, then the percentage from the active profile, and stores the product
// in `target` under the property's own name. It may return 0 without storing anything, when no
// layout, function number, descriptor or known property name is found; the callers then answer
// with the value already cached.
u32 VEXO_get_bw_softcap(hm_node* target, hm_node* controller, u32 index, u32 domain, u32 port, u8 desc_type,
                        const char* function_number, hm_node* property, u32 protocol) {
  nic_link_params link{};
  const CommandResult r =
      vexo::adapter::send(vexo::nicfn::address_of(index, domain, port, protocol), ioctl_get_NIC_link_params, &link);
  if (r.rebuilt) return 1;
  if (r.status != 0) return vexo::fail(Status::NicConfigParamsFailed);
  pdebug(kBackend, 5, "%s:qos_link_speed = %d, mac_speed = %d\n", __func__, link.qos_link_speed, link.mac_speed);
  const u32 gbits = link_gbits(link.mac_speed);
  // Without a speed no percentage can be applied, so both caps are set at once and the profile is
  // not read. The normal path below sets only the property that was asked for.
  if (gbits == 0) {
    set_prop_val(target, kMin, "%s", "0");
    set_prop_val(target, kMax, "%s", "0");
    return 0;
  }
  // read_profile reports a rebuild through this flag and not through its result. Even a good
  // answer is dropped then, since `target` and `property` are nodes of the old tree.
  bool rebuilt = false;
  const std::optional<vexo::profile::ProfileAnswer> answer =
      vexo::profile::read_profile(controller, vexo::profile::CONFIG_ACTIVE, 0, false, &rebuilt);
  if (!answer || rebuilt) return 1;
  const vexo::profile::ChannelLayout* layout = vexo::profile::layout_of_descriptor(desc_type);
  if (!layout || !function_number) return 0;
  const auto d = vexo::profile::channel_descriptor(*answer, *layout, function_number);
  if (!d) return 0;
  size_t at = 0;
  if (std::strcmp(property->name, kMin) == 0) at = layout->bw_min_at;
  else if (std::strcmp(property->name, kMax) == 0) at = layout->bw_max_at;
  else return 0;
  u32 percent = 0;
  // Copied bytewise because the descriptor is a span of raw bytes, with no promise that the field
  // is aligned for a u32.
  std::memcpy(&percent, d->data() + at, sizeof percent);
  set_prop_val(target, property->name, "%s", cap_text(gbits, percent).c_str());
  return 0;
}

// Answers from the cache after refreshing it: VEXO_get_bw_softcap or VEXO_get_legacy_QOS updates
// the function group, then answer_cached fills the buffer.
u32 handle_nic_bandwidth_softcap(hm_node* property, char* buffer, u32) {
  if (vm_flag) return vexo::nicfn::not_on_virtual_function(property, buffer);
  hm_node* function = property->parent;
  hm_node* controller = function ? function->parent : nullptr;
  if (!controller) return 1;
  const u32 type = get_sw_type(controller);
  if (type == SW_TYPE_LOOKUP_FAILED) return 1;
  const CommandAddress a = vexo::adapter::command_address(function);
  if (!a.valid()) return 1;
  if (is_sw2_or_velkor(type)) {
    // The minimum is "N/A" on these types and needs no command; other names go on to the QoS
    // query.
    if (std::strcmp(property->name, kMin) == 0)
      return vexo::adapter::store_and_answer(function, property->name, "N/A", buffer);
    const CommandResult r = vexo::adapter::send_call([&] { return VEXO_get_legacy_QOS(a.index(), function); });
    if (r.rebuilt) return 1;
    // The cached text is given even when the query failed, and the status tells the caller so.
    answer_cached(property, buffer);
    return r.status;
  }
  const std::optional<std::string> number = vexo::nicfn::function_number_text(function, __func__);
  if (!number) return 1;
  const CommandResult r = vexo::adapter::send_call([&] {
    // The domain is passed as 0, while index and port come from the function's address.
    return VEXO_get_bw_softcap(function, controller, a.index(), 0, a.port, vexo::profile::DESC_NIC, number->c_str(),
                               property, VEXO_PROTO_NIC);
  });
  if (r.rebuilt || r.status != 0) return 1;
  answer_cached(property, buffer);
  return 0;
}

// The caps belong to a group under the initiator, which stands under the function, so the
// controller is four levels above the property. The null checks along the chain make a missing
// level end in 1.
u32 handle_iscsi_bandwidth_softcap(hm_node* property, char* buffer, u32) {
  hm_node* qos = property->parent;
  hm_node* initiator = qos ? qos->parent : nullptr;
  hm_node* function = initiator ? initiator->parent : nullptr;
  hm_node* controller = function ? function->parent : nullptr;
  if (!controller) return 1;
  const u32 type = get_sw_type(controller);
  if (type == SW_TYPE_LOOKUP_FAILED) return 1;
  // No command is sent for these types; both caps become "N/A" whichever one was asked for, and
  // that counts as success.
  if (is_sw2_or_velkor(type)) {
    set_prop_val(qos, kMin, "%s", "N/A");
    set_prop_val(qos, kMax, "%s", "N/A");
    answer_cached(property, buffer);
    return 0;
  }
  const CommandAddress a = vexo::adapter::command_address(function);
  const std::optional<std::string> number = vexo::nicfn::function_number_text(function, __func__);
  if (!a.valid() || !number) return 1;
  const CommandResult r = vexo::adapter::send_call([&] {
    return VEXO_get_bw_softcap(qos, controller, a.index(), 0, a.port, vexo::profile::DESC_ISCSI, number->c_str(),
                               property, VEXO_PROTO_ISCSI);
  });
  // Must come before the status check, because the failure branch writes to `qos`, which a rebuild
  // leaves in the old tree.
  if (r.rebuilt) return 1;
  // Unlike the NIC handler, a failure here replaces both caps with "N/A" and fills the buffer, yet
  // still returns 1.
  if (r.status != 0) {
    set_prop_val(qos, kMin, "%s", "N/A");
    set_prop_val(qos, kMax, "%s", "N/A");
    answer_cached(property, buffer);
    return 1;
  }
  answer_cached(property, buffer);
  return 0;
}

}  // extern "C"
