// ConfigurePGSettings of an administrator priority group: its priorities and
// bandwidth, taken out of every other group of the administrator settings.
#include <cstdlib>

#include "backend/adapter/prop_util.h"
#include "backend/port/dcbx_codec.h"
#include "backend/port/dcbx_commands.h"
#include "backend/port/number_text.h"
#include "backend/port/port_common.h"
#include "backend/port/port_handlers.h"

using namespace vexo::port;

namespace {

// A group whose BandWidth is 255 adds nothing to the total, and a request for 255 skips the 100
// percent check.
constexpr u32 kNoLimit = 255;

// Reads hexadecimal with or without a 0x prefix and keeps the low eight bits; text without digits
// gives 0.
u8 membership_of(const char* text) { return static_cast<u8>(std::strtoul(text, nullptr, 16) & 0xFF); }

}  // namespace

extern "C" {

// params[0] is the bit map of priorities for the group and params[1] its bandwidth in decimal. The
// first pass over the sibling groups settles the membership texts and sums the bandwidths, the
// second turns those texts into the priority table of the request, and the record goes out only
// after both.
u32 do_ConfigurePGSettings(hm_node* pg, hm_node*, char params[6][256]) {
  if (!pg || !pg->parent || !params) return 1;
  const auto number = parse_c_number(params[0]);
  if (!number) return fail(Status::InvalidValueTitleCase);
  if (*number > 0xFF) {
    set_status_fmt(Status::PortParamOutOfRange, "PriorityMembership", 0, 0xFF);
    return 1;
  }
  const u8 members = static_cast<u8>(*number);
  const u32 bandwidth = static_cast<u32>(std::strtoul(params[1], nullptr, 10));
  const PortAddress a = address_of(pg);
  dcbx_cfg_params read{};
  const Sent sent = read_dcbx(a, DCBX_VIEW_ADMIN, read);
  if (const u32 r = checked(sent, Status::DcbxGetFailed, "%s:Get DCBX CFG params failed.\n", "do_ConfigurePGSettings"))
    return r;
  dcbx_cfg_write w = dcbx_write_request(read);

  hm_node* setting = pg->parent;
  // Reading a property can change the tree's generation. The node pointers held here belong to the
  // old tree then, so each read is followed by a comparison before a node is touched again.
  const u32 generation = vexo::tree_generation;
  // Bandwidths come from property texts: sum them wide, so none can wrap the total.
  unsigned long long total = 0;
  bool failed = false;
  vexo::adapter::for_each_instance(setting, "PG", [&](hm_node* g) {
    if (g == pg) {
      set_prop_val(g, "PriorityMembership", "0x%02x", members);
      total += bandwidth;
      return true;
    }
    char value[256] = {};
    if (internal_get_property(g, "PriorityMembership", value) != 0 || vexo::tree_generation != generation) {
      failed = true;
      return false;
    }
    // Takes the requested priorities away from the other groups, so that none is in two: with
    // members 0x0c, a group at 0x0f drops to 0x03.
    set_prop_val(g, "PriorityMembership", "0x%02x", membership_of(value) & static_cast<u8>(~members));
    if (internal_get_property(g, "BandWidth", value) != 0 || vexo::tree_generation != generation) {
      failed = true;
      return false;
    }
    const unsigned long long share = std::strtoull(value, nullptr, 10);
    if (share != kNoLimit) total += share;
    return true;
  });
  if (failed || vexo::tree_generation != generation) return 1;

  // A priority that no group claims in the pass below stays in the strict group.
  for (auto& slot : w.body.priority_group) slot.group = kDcbxStrictGroup;
  vexo::adapter::for_each_instance(setting, "PG", [&](hm_node* g) {
    hm_node* membership = vexo::final_target(internal_get_node(g, "PriorityMembership", NODE_PROPERTY));
    if (!membership) {
      failed = true;
      return false;
    }
    const u8 bits = membership_of(membership->u.prop->val);
    // Bit k stands for priority k: 0x0c on instance 2 puts priorities 2 and 3 into group 2.
    for (size_t k = 0; k < kDcbxPriorities; ++k)
      if (bits & (1u << k)) w.body.priority_group[k].group = static_cast<u8>(vexo::adapter::instance_of(g));
    return true;
  });
  if (failed) return 1;
  if (bandwidth != kNoLimit && total > 100) return fail(Status::PgBandwidthExceeded);
  const i32 t = vexo::adapter::instance_of(pg);
  // The instance number indexes pg_bandwidth, so it has to be checked first.
  if (t < 0 || t >= static_cast<i32>(kDcbxPriorities)) return 1;
  // The check on the total leaves 0 to 100, or 255, so the narrowing loses nothing.
  w.body.pg_bandwidth[t] = static_cast<u8>(bandwidth);
  const Sent written = write_dcbx(a, w);
  if (const u32 r = checked(written, Status::DcbxSetFailed, "In %s, ioctl_set_dcbx_cfg_params failed.\n",
                            "do_ConfigurePGSettings"))
    return r;
  return 0;
}

}  // extern "C"
