// The profile state of a simulated controller and its default layout.
#include <cstring>

#include "sim/config/profile_firmware.h"

namespace vexo::sim {
namespace {

using namespace vexo::profile;

// Builds a controller's profile state on first access, together with the descriptor records it
// consists of. profiles() hands out the state and lets fill() run once. fill() derives the legacy
// tables for every generation and stops there unless the generation has profile commands; those
// also get a default layout made from their ports and functions. The builders return zero-filled
// records of kDescriptorBytes with a few fields set, and profile_answer() joins such records into
// the bytes of an answer.
void set_pf(DescriptorBytes& d, u16 pf) {
  d[6] = static_cast<u8>(pf & 0xFF);
  // The number has ten bits: the low eight go to byte 6, the top two to bits 0 and 1 of byte 7,
  // whose other bits are kept. 0x123 gives 0x23 in byte 6 and 1 in those bits.
  d[7] = static_cast<u8>((d[7] & ~3u) | ((pf >> 8) & 3));
}

// The layout of a generation with profile commands: per function a PCI
// descriptor and its protocol's descriptor (function numbers are positions in
// the controller), per port a port descriptor.
DescriptorList default_layout(const Controller& c) {
  // Ports come first, then a pair of descriptors per function: 2 ports and 4 functions give 2 + 4
  // * 2 = 10 descriptors.
  DescriptorList list;
  for (int port = 0; port < c.ports; ++port) {
    DescriptorBytes d = port_descriptor(static_cast<u8>(port), 1, 8);
    list.push_back(d);
  }
  for (size_t i = 0; i < c.functions.size(); ++i) {
    const Function& f = c.functions[i];
    const bool iscsi = f.kind == FunctionKind::Iscsi;
    const u16 pf = static_cast<u16>(i);
    // Function 0 is never hidden; every other may be, and carries SR-IOV.
    const u8 change = pf == 0 ? kSriovStateChg : kSriovStateChg | kPresentationChg;
    list.push_back(pcie_descriptor(pf, iscsi ? 2 : 1, 1, iscsi ? 0x06 : 0x09, change, 0));
    list.push_back(protocol_descriptor(iscsi ? DESC_ISCSI : DESC_NIC, pf, f.port, f.mac));
  }
  return list;
}

std::vector<u8> capability(u8 type) { return {type, 8, 0, 0, 0, 0, 0, 0}; }

void fill(ProfileFirmware& p, Controller& c) {
  p.loaded = true;
  p.supported = c.asic == Asic::Tarquel || c.asic == Asic::Qop;
  for (const Function& f : c.functions) {
    // Both legacy tables grow in step, so this one check bounds both; functions beyond the table
    // size are left out.
    if (p.legacy.entry_count >= kSwConfEntries) break;
    sw_conf_entry& e = p.legacy.entries[p.legacy.entry_count];
    sw_conf_entry_v1& v = p.legacy_v1.entries[p.legacy_v1.entry_count];
    const u8 pf = static_cast<u8>(p.legacy.entry_count);
    const bool iscsi = f.kind == FunctionKind::Iscsi;
    e.pf_number = v.pf_number = pf;
    e.pf_state = v.pf_state = iscsi ? 0 : 1;
    e.pf_type = v.pf_type = iscsi ? 1 : 0;
    v.sriov_state = 255;
    ++p.legacy.entry_count;
    ++p.legacy_v1.entry_count;
  }
  if (c.asic == Asic::Sw3) p.capabilities = 0x01;  // QMC
  // Other generations keep empty lists and zero profile ids, but their legacy tables and
  // capabilities are already filled by now.
  if (!p.supported) return;
  // Each list is a copy with its own bytes, so a later change to the active configuration leaves
  // the saved and factory ones alone.
  p.active = p.saved = p.limits = p.factory_saved = default_layout(c);
  p.profiles = {
      {2, "NIC on every port", p.active, {capability(CAP_PROFILE), capability(CAP_NIC)}},
      {3, "NIC and iSCSI", p.active, {capability(CAP_PROFILE), capability(CAP_NIC), capability(CAP_ISCSI)}},
      {24, "NIC with RoCE and SR-IOV", p.active, {capability(CAP_NIC), capability(CAP_ROCE)}},
  };
  // The id must be one of the profiles listed above; 2 is the first of them.
  p.active_profile = p.next_profile = p.factory_profile = 2;
  p.link_configs = {{1, "2 x 10 Gbps SFP+"}, {2, "1 x 40 Gbps QSFP+"}};
  p.active_link = p.next_link = p.factory_link = 1;
  p.capabilities = 0x59;  // QMC, NPAR, vNIC1, UFP
}

}  // namespace

ProfileFirmware& profiles(Controller& controller) {
  ProfileFirmware& p = controller.state<ProfileFirmware>();
  // fill() sets loaded, so values a test has changed survive later calls.
  if (!p.loaded) fill(p, controller);
  return p;
}

DescriptorBytes pcie_descriptor(u16 pf_number, u8 pf_type, u8 pf_state, u8 mission_roles, u8 change_flags,
                                u8 sriov_state) {
  DescriptorBytes d(kDescriptorBytes, 0);
  d[0] = DESC_PCIE;
  d[1] = kDescriptorBytes;
  set_pf(d, pf_number);
  d[12] = sriov_state;
  d[13] = pf_state;
  d[14] = pf_type;
  d[16] = sriov_state ? 255 : 0;
  d[20] = mission_roles;
  d[23] = change_flags;
  return d;
}

DescriptorBytes protocol_descriptor(u8 type, u16 pf_number, u8 link, const std::array<u8, 6>& mac) {
  DescriptorBytes d(kDescriptorBytes, 0);
  d[0] = type;
  d[1] = kDescriptorBytes;
  set_pf(d, pf_number);
  size_t mac_at = 0, link_at = 0;
  // MAC and link number sit at different offsets in each protocol's record, so they are looked up
  // by type before the shared writes below.
  switch (type) {
    case DESC_NIC: mac_at = offsetof(sli4_resc_desc_nic, mac), link_at = offsetof(sli4_resc_desc_nic, link_number); break;
    case DESC_ISCSI: mac_at = offsetof(sli4_resc_desc_iscsi, mac), link_at = offsetof(sli4_resc_desc_iscsi, link_number); break;
    case DESC_FCOE: mac_at = offsetof(sli4_resc_desc_fcoe, mac), link_at = offsetof(sli4_resc_desc_fcoe, link_number); break;
    default: return d;  // RoCE: no MAC, no link
  }
  std::memcpy(d.data() + mac_at, mac.data(), mac.size());
  // Only the low six bits hold the link number; the upper two stay zero.
  d[link_at] = link & 0x3F;
  return d;
}

DescriptorBytes port_descriptor(u8 link, u8 mc_type, u16 max_pf_count) {
  DescriptorBytes d(kDescriptorBytes, 0);
  sli4_resc_desc_port r{};
  r.h.desc_type = DESC_PORT;
  r.h.desc_len = kDescriptorBytes;
  r.link_number = link;
  r.mc_type = mc_type;
  r.max_pf_count = max_pf_count;
  r.max_storage_pf_count = 2;
  r.max_nic_pf_count = max_pf_count;
  r.max_roce_pf_count = 0;
  r.max_iscsi_pf_count = 2;
  r.max_fcoe_pf_count = 2;
  // The record must not be larger than kDescriptorBytes, or this copy would run past the vector.
  std::memcpy(d.data(), &r, sizeof r);
  return d;
}

std::vector<u8> profile_answer(const DescriptorList& list) {
  // Room for the head is made first; the count is filled in at the end, when it is known how many
  // descriptors fitted.
  std::vector<u8> answer(4, 0);
  u16 count = 0;
  for (const DescriptorBytes& d : list) {
    // Stops at the first descriptor that would pass the limit, so the answer holds whole
    // descriptors only and the count matches them.
    if (answer.size() + d.size() > kProfileConfigBytes) break;
    answer.insert(answer.end(), d.begin(), d.end());
    ++count;
  }
  // Low byte first: a count of 300 (0x12C) is sent as 0x2C, 0x01.
  answer[0] = static_cast<u8>(count & 0xFF);
  answer[1] = static_cast<u8>(count >> 8);
  return answer;
}

}  // namespace vexo::sim
