// Firmware answers to the profile and link-reconfiguration commands, written
// from the records the library reads (transport/records/profile_records.h).
#include <algorithm>
#include <cstring>

#include "sim/adapter/firmware.h"
#include "sim/config/boot_firmware.h"
#include "sim/config/mac_firmware.h"
#include "sim/config/nic_attribute_firmware.h"
#include "sim/config/ncsi_firmware.h"
#include "sim/config/personality_firmware.h"
#include "sim/config/profile_firmware.h"
#include "sim/config/qos_firmware.h"
#include "sim/config/record_io.h"
#include "sim/config/vnic_firmware.h"

namespace vexo::sim {
namespace {

using namespace vexo::profile;

// Answers profile, ARI, link and legacy configuration commands out of one ProfileFirmware per
// controller. Most handlers first ask refused(), then read the state into a record or check a
// request and store it. Writes land in the saved layout and the next ids, and no handler here
// changes the active layout or active profile id, so a change shows up as pending. Most writes
// also raise reset_needed, which opcode 84 reports and nothing here clears. Opcodes 84 and 165 go
// to the multichannel switch before any of this applies.
constexpr u8 kNotSupportedStatus = 66;

// Status 2 with additional status 30: a command this firmware does not know.
void unknown_here(Command& c) {
  c.status = 2;
  c.additional_status = 30;
  c.actual_length = 0;
}

// Returns true once it has filled in the error status, so a caller must return at once and leave
// the state alone. The virtual-function test comes first and wins over an unsupported profile
// interface. It applies only on the NIC path, so the same controller still answers on the other
// path.
bool refused(Command& c, ProfileFirmware& p) {
  if (firmware(c.controller).virtual_function && c.nic_path) {
    c.status = 5;
    c.additional_status = 96;
    return true;
  }
  if (!p.supported) {
    unknown_here(c);
    return true;
  }
  return false;
}

// Joins the ten-bit function number from byte 6 and the low two bits of byte 7: bytes 0x05 and
// 0x01 give 0x105, or 261. Descriptors shorter than eight bytes give 0xFFFF, which no ten-bit
// number can equal, so they match no function.
u16 pf_of(const DescriptorBytes& d) { return d.size() > 7 ? static_cast<u16>(d[6] | ((d[7] & 3) << 8)) : 0xFFFF; }

// ---- profile configuration ----

void velkor_configuration(Command& c) {
  ProfileFirmware& p = profiles(c.controller);
  if (c.controller.asic != Asic::Velkor) {
    c.status = kNotSupportedStatus;
    return;
  }
  auto* r = new common_profile_config{};
  u32 n = 0;
  for (const DescriptorBytes& d : p.active) {
    // Only PCIe descriptors are converted, and n counts the converted ones alone, so the answer
    // has no gaps where other types were skipped.
    if (d.at(0) != DESC_PCIE || n >= 256) continue;
    common_resc_desc& e = r->descriptors[n++];
    e.desc_type = 0x40;
    e.pf_number_lo = d[6];
    e.pf_number_hi = d[7] & 3;
    e.sriov_state = d[12];
    e.pf_state = d[13];
    e.pf_type = d[14];
  }
  r->head.desc_count = n;
  c.answer_with(r, sizeof *r);
  delete r;
}

void get_profile_config(Command& c) {
  // Versions other than 1 leave before refused() is asked, so the Velkor form is answered even
  // when the profile interface is marked unsupported.
  if (c.version != 1) return velkor_configuration(c);
  ProfileFirmware& p = profiles(c.controller);
  if (refused(c, p) || c.payload.size() < 4) return;
  const u8 id = c.payload[0];
  const u8 type = c.payload[1] & 3;
  const bool query = c.payload[1] & kQueryFlag;
  // A raw answer set for this type is sent byte for byte in place of the stored layout, and it
  // takes precedence over the query flag too.
  if (type < 3 && !p.raw_answer[type].empty()) {
    c.answer_with(p.raw_answer[type].data(), p.raw_answer[type].size());
    return;
  }
  const DescriptorList* list = nullptr;
  // The id counts only for a listed profile, and an unknown one gives status 3. The query flag is
  // not looked at in this case; for the other types it selects the limits instead of the active or
  // saved layout.
  if (type == CONFIG_LISTED) {
    for (const ListedProfile& l : p.profiles)
      if (l.id == id) list = &l.layout;
    if (!list) {
      c.status = 3;
      return;
    }
  } else if (query) {
    list = &p.limits;
  } else {
    list = type == CONFIG_ACTIVE ? &p.active : &p.saved;
  }
  const std::vector<u8> answer = profile_answer(*list);
  c.answer_with(answer.data(), answer.size());
}

// Copies a written descriptor over the saved one, keeping the fields the
// writer marked 0xFFFF / 0xFFFFFFFF.
void merge(DescriptorBytes& saved, const u8* written, size_t length) {
  // A field is kept only if it lies wholly inside the written length and all its bytes are 0xFF.
  // FF FF 00 00 in a 32-bit field is therefore an ordinary value and is copied.
  auto keep16 = [&](size_t at) { return at + 2 <= length && written[at] == 0xFF && written[at + 1] == 0xFF; };
  auto keep32 = [&](size_t at) { return keep16(at) && keep16(at + 2); };
  std::vector<bool> kept(length, false);
  // These 16-bit keep marks exist for NIC descriptors only; in other types 0xFFFF at the same
  // offsets is stored as written.
  if (written[0] == DESC_NIC) {
    for (size_t at : {8, 18, 20, 28, 32, 38, 60, 62})
      if (keep16(at)) kept[at] = kept[at + 1] = true;
  }
  // Start of two adjacent 32-bit fields, which differs by type; 0 means the type has none. For NIC
  // they are bytes 48 to 51 and 52 to 55, each kept or replaced independently.
  size_t bw = written[0] == DESC_NIC ? 48 : written[0] == DESC_ISCSI ? 36 : written[0] == DESC_FCOE ? 56 : 0;
  for (size_t at : {bw, bw + 4})
    if (bw && keep32(at)) std::fill(kept.begin() + at, kept.begin() + at + 4, true);
  // Copying stops at the shorter of the two, so a short write leaves the tail of the saved
  // descriptor as it was and a long one never makes it grow.
  for (size_t i = 0; i < length && i < saved.size(); ++i)
    if (!kept[i]) saved[i] = written[i];
}

void set_profile_config(Command& c) {
  // Must stay first: a request the switch takes is complete, and its controller need not support
  // profiles.
  if (answer_multichannel_switch(c)) return;
  ProfileFirmware& p = profiles(c.controller);
  if (c.version != 1) {
    c.status = kNotSupportedStatus;
    return;
  }
  set_profile_config_header h{};
  if (refused(c, p) || !take(c, h)) return;
  // Logged before the descriptors are checked, so a request that later fails with status 3 is in
  // the list as well.
  p.profile_writes.emplace_back(c.payload.begin(), c.payload.end());
  size_t offset = sizeof h;
  const bool whole = h.flags & 0x80;
  // Walks variable-length descriptors, each giving its own length in byte 1. The loop also ends
  // when fewer than two bytes remain, whatever desc_count says.
  for (u32 i = 0; i < h.desc_count && offset + 2 <= c.payload.size(); ++i) {
    const u8* d = c.payload.data() + offset;
    const size_t length = d[1];
    // The minimum length keeps offset moving forward; a zero would read the same descriptor again.
    // Descriptors merged before a bad one stay merged, but the next profile and reset_needed are
    // not touched.
    if (length < 4 || offset + length > c.payload.size()) {
      c.status = 3;
      return;
    }
    if (d[0] == DESC_MC) {
      size_t port = 0;
      // Hands out bytes from 52 on to the saved port descriptors in their stored order. With a
      // length of 54, the first two ports take bytes 52 and 53 and a third keeps its old value.
      for (DescriptorBytes& s : p.saved)
        if (s[0] == DESC_PORT && 52 + port < length) s[5] = d[52 + port++];
    } else {
      const u16 pf = static_cast<u16>(d[6] | ((d[7] & 3) << 8));
      // Ports are matched by byte 4, everything else by type and function number. A descriptor
      // without a saved counterpart is dropped without an error, as nothing is ever added to the
      // saved list.
      for (DescriptorBytes& s : p.saved)
        if (s[0] == d[0] && (d[0] == DESC_PORT ? s[4] == d[4] : pf_of(s) == pf)) merge(s, d, length);
    }
    offset += length;
  }
  if (whole) p.next_profile = h.profile_id;
  p.reset_needed = p.reset_needed || p.writes_need_reset;
}

// ---- profiles ----

void profile_list_answer(Command& c) {
  ProfileFirmware& p = profiles(c.controller);
  if (refused(c, p)) return;
  auto* r = new profile_list{};
  r->profile_descriptor_count = static_cast<u32>(p.profiles.size());
  for (size_t i = 0; i < p.profiles.size() && i < kMaxListedProfiles; ++i) {
    r->descriptors[i].profile_id = p.profiles[i].id;
    // The index is the position in the list, while set_active and capacities look a profile up by
    // its id.
    r->descriptors[i].profile_index = static_cast<u8>(i);
    std::strncpy(r->descriptors[i].description, p.profiles[i].description.c_str(),
                 sizeof r->descriptors[i].description);
  }
  c.answer_with(r, sizeof *r);
  delete r;
}

void capacities(Command& c) {
  ProfileFirmware& p = profiles(c.controller);
  if (refused(c, p)) return;
  if (c.version != 1) {
    c.status = kNotSupportedStatus;
    return;
  }
  const u8 id = c.payload.empty() ? 0 : c.payload[0];
  // The first four bytes are reserved for the count, which is filled in after the capability
  // records are appended. An id without a profile answers with a count of 0 and nothing behind it.
  std::vector<u8> answer(4, 0);
  i32 count = 0;
  for (const ListedProfile& l : p.profiles) {
    if (l.id != id) continue;
    for (const auto& cap : l.capabilities) answer.insert(answer.end(), cap.begin(), cap.end());
    count = static_cast<i32>(l.capabilities.size());
  }
  std::memcpy(answer.data(), &count, sizeof count);
  c.answer_with(answer.data(), answer.size());
}

void get_active(Command& c) {
  ProfileFirmware& p = profiles(c.controller);
  if (refused(c, p)) return;
  const active_profile_record r{p.active_profile, p.next_profile};
  c.answer_with(&r, sizeof r);
}

void set_active(Command& c) {
  ProfileFirmware& p = profiles(c.controller);
  select_id_request r{};
  if (refused(c, p) || !take(c, r)) return;
  // The factory flag is tested before the id, so the id in such a request is ignored.
  if (r.flags & kFactoryDefault) {
    p.next_profile = p.factory_profile;
    p.saved = p.factory_saved;
    p.reset_needed = true;
    return;
  }
  for (const ListedProfile& l : p.profiles) {
    if (l.id != r.id) continue;
    p.next_profile = l.id;
    p.saved = l.layout;
    p.reset_needed = true;
    return;
  }
  c.status = 3;  // no such profile
}

void factory_profile(Command& c) {
  ProfileFirmware& p = profiles(c.controller);
  if (refused(c, p)) return;
  if (c.payload.size() < sizeof(factory_profile_request)) {
    c.status = 3;
    return;
  }
  factory_profile_request r;
  std::memcpy(&r, c.payload.data(), sizeof r);
  p.factory_requests.push_back(r);
  // The saved layout is restored before the configured status is returned, so a test that sets a
  // failing status still sees the layout and reset_needed change.
  p.saved = p.factory_saved;
  p.reset_needed = true;
  c.status = p.factory_status;
}

void reset_needed(Command& c) {
  if (answer_multichannel_switch(c)) return;
  ProfileFirmware& p = profiles(c.controller);
  if (refused(c, p)) return;
  get_reset_params r{};
  r.change_status = p.reset_needed ? 1 : 0;
  c.answer_with(&r, sizeof r);
}

void get_ari(Command& c) {
  ProfileFirmware& p = profiles(c.controller);
  if (refused(c, p)) return;
  ari_settings r{};
  // While the default is selected, 0 is reported as the next value, although the configured number
  // stays stored.
  r.next_max_pf_id = p.ari_default ? 0 : p.ari_configured;
  r.max_pf_id = p.ari_ipl_max;
  r.active_max_pf_id = p.ari_max_function;
  r.flags = p.ari_flags;
  c.answer_with(&r, sizeof r);
}

void set_ari(Command& c) {
  ProfileFirmware& p = profiles(c.controller);
  select_id_request r{};
  if (refused(c, p) || !take(c, r)) return;
  // Both parts are stored on every set, so a factory-default request also replaces the configured
  // number with its id.
  p.ari_default = r.flags & kFactoryDefault;
  p.ari_configured = r.id;
  p.reset_needed = true;
}

// Does not ask refused(), so capabilities can be read even where the other profile commands are
// turned down.
void get_capabilities(Command& c) {
  ProfileFirmware& p = profiles(c.controller);
  capabilities_record r{};
  r.capabilities = p.capabilities;
  c.answer_with(&r, sizeof r);
}

// ---- link reconfiguration ----

void get_link(Command& c) {
  ProfileFirmware& p = profiles(c.controller);
  if (refused(c, p)) return;
  link_reconfig r{};
  r.active_link_config_id = p.active_link;
  r.next_link_config_id = p.next_link;
  // A link_count that is set replaces the real number, so the reported count can differ from the
  // descriptors filled in below.
  r.link_config_descriptor_count = p.link_count.value_or(static_cast<i32>(p.link_configs.size()));
  for (size_t i = 0; i < p.link_configs.size() && i < kLinkConfigSlots; ++i) {
    r.descriptors[i].link_config_id = p.link_configs[i].id;
    std::strncpy(r.descriptors[i].description, p.link_configs[i].description.c_str(),
                 sizeof r.descriptors[i].description);
  }
  c.answer_with(&r, sizeof r);
}

// Unlike set_active, this changes only the next link configuration and does not raise
// reset_needed. An id that matches no entry gives status 3 and changes nothing.
void set_link(Command& c) {
  ProfileFirmware& p = profiles(c.controller);
  select_id_request r{};
  if (refused(c, p) || !take(c, r)) return;
  if (r.flags & kFactoryDefault) {
    p.next_link = p.factory_link;
    return;
  }
  for (const LinkConfigEntry& l : p.link_configs)
    if (l.id == r.id) {
      p.next_link = r.id;
      return;
    }
  c.status = 3;
}

// ---- legacy configuration ----

void get_legacy(Command& c) {
  AdapterFirmware& fw = firmware(c.controller);
  if (fw.virtual_function && c.nic_path) {
    c.status = 5;
    c.additional_status = 96;
    return;
  }
  ProfileFirmware& p = profiles(c.controller);
  const bool legacy = c.controller.asic == Asic::Sw2 || c.controller.asic == Asic::Sw3;
  // Version and exact payload size together choose the record, because the two versions have
  // different layouts. Anything that fits neither is answered with zeros and no error.
  if (legacy && c.version == 1 && c.payload.size() == sizeof p.legacy_v1) return c.answer_with(&p.legacy_v1, sizeof p.legacy_v1);
  if (legacy && c.version == 0 && c.payload.size() == sizeof p.legacy) return c.answer_with(&p.legacy, sizeof p.legacy);
  std::fill(c.payload.begin(), c.payload.end(), 0);  // the Velkor probe and any other length
}

// Accepts payloads longer than the record and stores the leading part, where get_legacy wants the
// exact size. The controller generation is not checked here.
void set_legacy(Command& c) {
  ProfileFirmware& p = profiles(c.controller);
  if (c.version == 1 && c.payload.size() >= sizeof p.legacy_v1) {
    std::memcpy(&p.legacy_v1, c.payload.data(), sizeof p.legacy_v1);
  } else if (c.version == 0 && c.payload.size() >= sizeof p.legacy) {
    std::memcpy(&p.legacy, c.payload.data(), sizeof p.legacy);
  } else {
    c.status = 3;
    return;
  }
  p.reset_needed = true;
}

struct CommandRow {
  u8 opcode;
  void (*answer)(Command&);
};
// Opcodes of subsystem 1, the first argument of sim.on below; a new handler in this file needs a
// row here to be reached.
constexpr CommandRow kCommands[] = {
    {81, get_legacy},           {82, set_legacy},  {84, reset_needed},
    {94, get_ari},         {95, set_ari},              {123, get_capabilities},
    {161, capacities},     {164, get_profile_config},  {165, set_profile_config},
    {166, profile_list_answer}, {167, get_active},     {168, set_active}, {169, factory_profile},
    {201, get_link},       {202, set_link},
};

}  // namespace

void register_config_commands(Simulator& sim) {
  for (const CommandRow& row : kCommands) sim.on(1, row.opcode, row.answer);
  register_mac_commands(sim);
  register_vnic_commands(sim);
  register_boot_commands(sim);
  register_personality_commands(sim);
  register_nic_attribute_commands(sim);
  register_qos_commands(sim);
  register_ncsi_commands(sim);
}

}  // namespace vexo::sim
