// The profiles the firmware offers: one Profile group per entry of its profile
// list, each with a Protocol group per protocol the profile's capacities name.
#include <cstdio>

#include "backend/adapter/command.h"
#include "backend/adapter/prop_util.h"
#include "backend/config/descriptor_walk.h"
#include "backend/config/profile_access.h"
#include "backend/config/profile_loaders.h"
#include "hierarchy/builders.h"
#include "transport/commands.h"

using namespace vexo::profile;

namespace {

// Function counts per protocol, added up over all port descriptors of one profile. They start at
// 0, so a profile without port descriptors shows counts of 0.
struct ProtocolSums {
  u32 nic = 0, iscsi = 0, fcoe = 0, roce = 0;
};

// Returns the new group, or null when it cannot be built; the caller takes null as the sign to
// stop its walk.
hm_node* add_protocol(hm_node* profile, const char* name, u32 count) {
  hm_node* g = initialize_Profile_Protocol(profile, nullptr, nullptr, nullptr);
  if (!g) {
    pdebug(kBackend, 3, "%s:Failed to initialize Protocol Node.\n", "VEXO_get_profile_capacities");
    return nullptr;
  }
  set_prop_val(g, "ProtocolName", "%s", name);
  set_prop_val(g, "FunctionCount", "%u", count);
  return g;
}

}  // namespace

extern "C" {

// Joins two answers: the profile's resource descriptors give the number of functions per protocol,
// and its capability descriptors say which protocols get a group. The descriptors are summed first
// because add_protocol writes the count as it builds the group.
u32 VEXO_get_profile_capacities(u32 profile_id, hm_node* profile, hm_node* controller) {
  const std::optional<Address> a = controller_address(controller);
  if (!a || !profile) return 1;
  std::optional<ProfileAnswer> layout = read_profile(controller, CONFIG_LISTED, static_cast<u8>(profile_id), false);
  if (!layout) return 1;
  ProtocolSums sums;
  walk_resources(layout->view(), [&](const Descriptor& d) {
    sli4_resc_desc_port port{};
    if (d.type == DESC_PORT && d.as(port)) {
      // The low 12 bits are the count and the bits above are dropped, so 0x1008 adds 8. Two ports
      // with 8 NIC functions each make sums.nic 16.
      sums.nic += port.max_nic_pf_count & 0xFFF;
      sums.iscsi += port.max_iscsi_pf_count & 0xFFF;
      sums.fcoe += port.max_fcoe_pf_count & 0xFFF;
      sums.roce += port.max_roce_pf_count & 0xFFF;
    }
    return true;
  });
  vexo::adapter::FirmwareBuffer<profile_capacities> caps;
  if (!caps) return fail(Status::InsufficientBuffer);
  // The same buffer carries the request and the answer, so the profile id has to be in place
  // before the send.
  caps->head.profile_id = static_cast<u8>(profile_id);
  const CommandResult r = send(*a, ioctl_get_profile_cap, caps.get(), kProfileCapBytes);
  if (r.rebuilt) return 1;
  if (r.status != 0) return fail(Status::ProfileCapacitiesFailed);
  u32 result = 0;
  walk_capabilities({caps.bytes(), kProfileCapBytes}, [&](const Descriptor& d) {
    // Starting from a non-null pointer keeps cases that build no group, such as an unlisted type
    // or a renamed NIC group, from looking like a failed add_protocol below.
    hm_node* added = profile;  // non-null: nothing to build
    switch (d.type) {
      case CAP_NIC:
        added = add_protocol(profile, "NIC", sums.nic);
        break;
      case CAP_ISCSI:
        added = add_protocol(profile, "iSCSI", sums.iscsi);
        break;
      case CAP_FCOE:
        added = add_protocol(profile, "FCoE", sums.fcoe);
        break;
      case CAP_ROCE:
        // RoCE gets its own group only when no Protocol group exists yet. Otherwise the first
        // group named NIC becomes "NIC+RoCE" and keeps its FunctionCount: NIC with 16 functions
        // followed by RoCE gives one group, still with 16. The result thus depends on the order of
        // the capability descriptors.
        if (!get_first_instance(profile, "Protocol")) {
          added = add_protocol(profile, "RoCE", sums.roce);
          break;
        }
        vexo::adapter::for_each_instance(profile, "Protocol", [](hm_node* g) {
          char name[256] = {};
          vexo::adapter::read_prop(g, "ProtocolName", name);
          if (!vexo::adapter::same_text(name, "NIC")) return true;
          set_prop_val(g, "ProtocolName", "%s", "NIC+RoCE");
          return false;
        });
        break;
      default:
        break;
    }
    // A failed group ends the walk and makes the result 1; groups added before it stay in the
    // tree.
    if (!added) result = 1;
    return added != nullptr;
  });
  return result;
}

// Builds each Profile group with its id and description, then lets VEXO_get_profile_capacities
// fill in the protocols. A missing node, a failed list command or a failed group ends the listing
// with an error, and profiles already added remain.
u32 VEXO_list_available_profiles(hm_node* controller) {
  if (!controller || legacy_generation(controller)) return 1;
  hm_node* management = vexo::adapter::child_group(controller, "ProfileManagement");
  if (!management) {
    pdebug(kBackend, 3, "%s:Failed to get ProfileManagement Node.\n", "VEXO_list_available_profiles");
    return 1;
  }
  const std::optional<Address> a = controller_address(controller);
  if (!a) return 1;
  vexo::adapter::FirmwareBuffer<profile_list> list;
  if (!list) return fail(Status::InsufficientBuffer);
  const CommandResult r = send(*a, ioctl_get_profile_list, list.get(), kProfileListBytes);
  if (r.rebuilt) return 1;
  if (r.status != 0) return fail(Status::ProfileListFailed);
  // The answer holds at most 101 descriptors, whatever its count says.
  const u32 count = std::min<u32>(list->profile_descriptor_count, kMaxListedProfiles);
  for (u32 i = 0; i < count; ++i) {
    const profile_descriptor& d = list->descriptors[i];
    hm_node* profile = initialize_Profile(management, nullptr, nullptr, nullptr);
    if (!profile) {
      pdebug(kBackend, 3, "%s:Failed to initialize profile.\n", "VEXO_list_available_profiles");
      return 1;
    }
    // A string_view carries no promise of a NUL, so the description is printed with an explicit
    // length.
    const std::string_view text = vexo::adapter::field_text(d.description);
    pdebug(kBackend, 6, "%s:profile %u index %u\n", "VEXO_list_available_profiles", d.profile_id, d.profile_index);
    set_prop_val(profile, "ProfileId", "%d", d.profile_id);
    set_prop_val(profile, "ProfileDescription", "%.*s", static_cast<int>(text.size()), text.data());
    // Only a rebuild stops the loop, because `management`, `profile` and `controller` are then
    // nodes of the old tree. A profile whose capacities could not be read stays listed with its id
    // and description.
    if (send_call([&] { return VEXO_get_profile_capacities(d.profile_id, profile, controller); }).rebuilt) return 1;
  }
  return 0;
}

}  // extern "C"
