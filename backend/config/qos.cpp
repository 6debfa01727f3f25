// The QoS limits the firmware keeps: the older NIC limit of generation 2,
// shown as a NIC function's MaxBitsPerSecond, and the I/O and byte limits of
// one iSCSI initiator (its LogicalHBA instance is the command's domain).
#include <optional>

#include "backend/adapter/addressing.h"
#include "backend/adapter/command.h"
#include "backend/adapter/prop_util.h"
#include "backend/config/nic_function_handlers.h"
#include "backend/config/nic_function_util.h"
#include "transport/commands.h"
#include "transport/records/qos_records.h"

using vexo::Status;
using vexo::adapter::CommandAddress;
using vexo::adapter::CommandResult;
using vexo::nicfn::address_of;

namespace {

constexpr u32 kBytesShift = 10;  // the firmware counts bytes, the property KiB

// Reads or writes one of the two iSCSI limits of an iSCSIQoS group.
u32 iscsi_limit(hm_node* property, char* buffer, u32 op, bool bytes) {
  hm_node* qos = property->parent;
  const CommandAddress a = vexo::adapter::command_address(qos);
  if (!a.valid()) return 1;
  if (op == PROP_OP_SET) {
    // The number as the engine validated it (automatic base).
    long value = 0;
    if (!vexo::nicfn::parse_value(buffer, value) || value < 0) return vexo::fail(Status::IpInvalidValue);
    qos_set_record s{};
    if (bytes) {
      s.valid = kQosValidBytes;
      s.bytes_per_second = static_cast<u32>(value) << kBytesShift;
    } else {
      s.valid = kQosValidIos;
      s.ios_per_second = static_cast<u32>(value);
    }
    CommandAddress to = a;
    to.path = VEXO_PROTO_ISCSI;
    const CommandResult r = vexo::adapter::send(to, ioctl_qos_set, &s);
    if (r.rebuilt) return 1;
    if (r.status != 0) return vexo::fail(Status::QosSetFailed);
  }
  const CommandResult r =
      vexo::adapter::send_call([&] { return get_qos_params(a.index(), a.domain, a.port, qos); });
  if (r.rebuilt || r.status != 0) return 1;
  if (op != PROP_OP_SET) vexo::adapter::answer_cached(property, buffer);
  return 0;
}

}  // namespace

extern "C" {

u32 get_nicphba_params(u32 index, hm_node* function) {
  qos_get_record r{};
  const CommandResult result =
      vexo::adapter::send(address_of(index, 0, vexo::adapter::port_of(function), VEXO_PROTO_NIC), ioctl_qos_get, &r);
  if (result.rebuilt) return 1;
  if (result.status != 0) return vexo::fail(Status::QosGetFailed);
  set_prop_val(function, "MaxBitsPerSecond", "%u", r.nic_limit);
  return 0;
}

u32 VEXO_get_legacy_QOS(u32 index, hm_node* function) {
  const u32 type = get_sw_type(function ? function->parent : nullptr);
  if (type == SW_TYPE_LOOKUP_FAILED) return 1;
  if (type == SW_TYPE_VELKOR) return vexo::fail(Status::NotSupportedOnController);
  return get_nicphba_params(index, function);
}

u32 get_qos_params(u32 index, u32 domain, u32 port, hm_node* qos) {
  qos_get_record r{};
  const CommandResult result =
      vexo::adapter::send(address_of(index, domain, port, VEXO_PROTO_ISCSI), ioctl_qos_get, &r);
  if (result.rebuilt) return 1;
  if (result.status != 0) return vexo::fail(Status::QosGetFailed);
  set_prop_val(qos, "MaxIosPerSecond", "%u", r.ios_per_second);
  set_prop_val(qos, "MaxBytesPerSecond", "%u", r.bytes_per_second >> kBytesShift);
  return 0;
}

u32 handle_MaxIosPerSecond(hm_node* property, char* buffer, u32 op) { return iscsi_limit(property, buffer, op, false); }

u32 handle_MaxBytesPerSecond(hm_node* property, char* buffer, u32 op) {
  return iscsi_limit(property, buffer, op, true);
}

}  // extern "C"
