// The SR-IOV virtual functions of a NIC function: one NICLogicalHBA instance
// per entry of the NIC driver's VF table, its values read from that table and
// changed through the host's link tool `ip`. A write of the value the VF
// holds already runs nothing.
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "backend/adapter/addressing.h"
#include "backend/adapter/neighbour_services.h"
#include "backend/adapter/prop_util.h"
#include "backend/config/mac_text.h"
#include "backend/config/nic_function_handlers.h"
#include "backend/config/nic_function_util.h"
#include "host/tool_runner.h"
#include "transport/device_nodes.h"
#include "transport/records/vf_records.h"

using vexo::adapter::answer_cached;
using vexo::adapter::instance_of;
using vexo::adapter::read_prop;
using vexo::adapter::same_text;

using vexo::nicfn::parse_value;

namespace {

// The driver's record keeps 9 characters of an interface name: a name that
// long may be the cut form of a longer one, which would name another link.
constexpr size_t kDriverIfNameWidth = 9;

u32 read_vf_table(u32 index, vf_table& table) {
  u32 count = 0;
  return ioctl_get_virt_f_info(index, reinterpret_cast<u8*>(&table), &count);
}

// A virtual function's place: its instance and the physical function's
// index and interface name.
struct VfPlace {
  hm_node* group = nullptr;
  i32 index = -1;
  u32 vf = 0;
  std::string ifname;
};

u32 vf_place(hm_node* property, VfPlace& place) {
  place.group = property->parent;
  hm_node* pf = place.group ? place.group->parent : nullptr;
  char name[256] = {};
  if (!pf || read_prop(pf, "IfName", name) != 0) {
    pdebug(kBackend, 3, "%s:Failed to get IfName.\n", __func__);
    return 1;
  }
  place.index = function_index_of(pf);
  place.vf = static_cast<u32>(instance_of(place.group));
  place.ifname = name;
  pdebug(kBackend, 5, "%s:niclhba_instance = %d ifname = %s\n", __func__, place.vf, name);
  return place.index < 0 ? 1 : 0;
}

// The VF's value of the property as a read shows it: the driver's entry,
// where a rate of 0 (the VF has no rate limit) is no value of TxRate's rule
// (1 to 10000) and shows "N/A", as a dump then holds it. None when the table
// cannot be read.
std::optional<std::string> vf_value(hm_node* property, const VfPlace& place) {
  char value[256] = {};
  if (VEXO_get_vf_params(static_cast<u32>(place.index), place.vf, value, property->name) != 0) return std::nullopt;
  if (same_text(property->name, "TxRate") && std::strcmp(value, "0") == 0) return std::string("N/A");
  return std::string(value);
}

// Reads the VF's value of the property into its cache and answers it.
u32 read_vf_value(hm_node* property, const VfPlace& place, char* buffer) {
  const std::optional<std::string> value = vf_value(property, place);
  if (!value) return 1;
  if (set_prop_val(place.group, property->name, "%s", value->c_str()) != 0) return 1;
  answer_cached(property, buffer);
  return 0;
}

// Whether the VF holds the number already (a write of it runs nothing).
bool holds_number(hm_node* property, const VfPlace& place, long wanted) {
  const std::optional<std::string> now = vf_value(property, place);
  long value = 0;
  return now && parse_value(now->c_str(), value) && value == wanted;
}

// Runs `ip link set dev <ifname> vf <n> <setting...>` and waits for it.
u32 run_ip(const VfPlace& place, std::vector<std::string> setting) {
  if (!vexo::host::plain_interface_name(place.ifname) || place.ifname.size() >= kDriverIfNameWidth) {
    pdebug(kBackend, 3, "%s:interface name refused\n", __func__);
    return vexo::fail(vexo::Status::InterfaceNameRefused);
  }
  std::vector<std::string> argv = {"ip", "link", "set", "dev", place.ifname, "vf", std::to_string(place.vf)};
  argv.insert(argv.end(), setting.begin(), setting.end());
  const vexo::host::ToolResult r = vexo::host::run_tool(std::move(argv), vexo::host::kCaptureStderr);
  if (r.wait_status == -1) return vexo::fail(vexo::Status::LinkToolNotStarted);
  if (r.exit_code() != 0) {
    pdebug(kBackend, 3, "%s:ip failed: %s\n", __func__, r.err.c_str());
    return vexo::fail_fmt(vexo::Status::LinkToolFailed, r.exit_code());
  }
  return 0;
}

}  // namespace

extern "C" {

u32 VEXO_get_vf_params(u32 index, u32 vf, char* out, const char* property_name) {
  if (!out || !property_name) return 1;
  vf_table table{};
  if (read_vf_table(index, table) != 0) return 1;
  pdebug(kBackend, 5, "%s:instance = %d\n", __func__, vf);
  // Only entries the driver filled, and only those the table has room for.
  if (vf >= table.number_vfs || vf >= kVfTableEntries) {
    pdebug(kBackend, 3, "%s:no entry for VF %u (number_vfs = %d)\n", __func__, vf, table.number_vfs);
    return 1;
  }
  const vf_entry& e = table.vinfo[vf];
  pdebug(kBackend, 5, "%s:qos = %d vlan_id = %d mac = %s\n", __func__, e.qos, e.vlan_id,
         vexo::nicfn::mac_colon(e.mac).c_str());
  if (same_text(property_name, "TxRate")) {
    std::snprintf(out, 256, "%d", e.qos * 10);
  } else if (same_text(property_name, "VLANID")) {
    std::snprintf(out, 256, "%d", e.vlan_id);
  } else if (same_text(property_name, "MACAddress")) {
    std::snprintf(out, 256, "%s", vexo::nicfn::mac_colon(e.mac).c_str());
  } else if (same_text(property_name, "LinkStatus")) {
    std::snprintf(out, 256, "%d", e.link);
  }
  return 0;
}

u32 group_NICPhysicalHBA(hm_node* group) {
  const i32 index = function_index_of(group);
  pdebug(kBackend, 5, "%s:sw_port_number = %d\n", __func__, index);
  purge_nodes_within(group, "NICLogicalHBA");
  u32 count = 0;
  if (index >= 0) VEXO_get_nic_logicalhba(group, static_cast<u32>(index), &count, 1);
  return 0;
}

u32 handle_niclogicalhba_txrate(hm_node* property, char* buffer, u32 op) {
  VfPlace place;
  if (vf_place(property, place) != 0) return 1;
  if (op != PROP_OP_SET) return read_vf_value(property, place, buffer);
  long rate = 0;
  if (!parse_value(buffer, rate) || rate < 1 || rate > 10000) return vexo::fail(vexo::Status::IpInvalidValue);
  if (holds_number(property, place, rate)) return 0;
  char vlan[256] = {};
  if (read_prop(place.group, "VLANID", vlan) != 0) return 1;
  long vlan_id = 0;
  if (!same_text(vlan, "N/A") && !parse_value(vlan, vlan_id)) return 1;
  return run_ip(place, {"vlan", std::to_string(vlan_id), "rate", std::to_string(rate)});
}

u32 handle_niclogicalhba_vlanid(hm_node* property, char* buffer, u32 op) {
  VfPlace place;
  if (vf_place(property, place) != 0) return 1;
  if (op != PROP_OP_SET) return read_vf_value(property, place, buffer);
  long vlan_id = 0;
  if (!parse_value(buffer, vlan_id) || vlan_id < 0 || vlan_id > 4094) return vexo::fail(vexo::Status::IpInvalidValue);
  if (holds_number(property, place, vlan_id)) return 0;
  return run_ip(place, {"vlan", std::to_string(vlan_id)});
}

u32 handle_niclogicalhba_macaddress(hm_node* property, char* buffer, u32 op) {
  VfPlace place;
  if (vf_place(property, place) != 0) return 1;
  if (op != PROP_OP_SET) return read_vf_value(property, place, buffer);
  u8 mac[6];
  if (validateMACAddress(buffer, mac) != 1) return vexo::fail(vexo::Status::IpInvalidValue);
  const std::optional<std::string> now = vf_value(property, place);
  u8 held[6];
  if (now && validateMACAddress(now->c_str(), held) == 1 && std::memcmp(held, mac, sizeof mac) == 0) return 0;
  return run_ip(place, {"mac", vexo::nicfn::mac_colon(mac)});
}

u32 handle_LinkStatus(hm_node* property, char* buffer, u32) {
  hm_node* group = property->parent;
  hm_node* pf = group ? group->parent : nullptr;
  const i32 index = pf ? function_index_of(pf) : -1;
  if (index < 0) return 1;
  char value[256] = {};
  if (VEXO_get_vf_params(static_cast<u32>(index), static_cast<u32>(instance_of(group)), value, "LinkStatus") != 0)
    return 1;
  return vexo::adapter::store_and_answer(group, property->name, std::atoi(value) == 0 ? "Down" : "Up", buffer);
}

}  // extern "C"
