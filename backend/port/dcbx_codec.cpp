/*
 * Builds and edits DCBX configuration records in memory; no command is sent from here. A change
 * starts from a configuration that was read, which the write builders copy into a write request.
 * The flag and TLV helpers then translate between bit maps and byte tables, and a caller that
 * alters the TLV table must set the count again.
 */
#include "backend/port/dcbx_codec.h"

#include <cstring>

namespace vexo::port {

dcbx_cfg_read dcbx_read_request(dcbx_view view) {
  dcbx_cfg_read r{};
  r.view = view;
  return r;
}

dcbx_cfg_read_v1 dcbx_read_request_v1(dcbx_view view) {
  dcbx_cfg_read_v1 r{};
  r.view = view;
  return r;
}

// Flags 0 and 3 set give 0x09. A byte holding something other than 0 or 1 counts as clear.
u8 bitmap_of(const u8 (&flags)[kDcbxPriorities]) {
  u8 bits = 0;
  for (size_t k = 0; k < kDcbxPriorities; ++k)
    if (flags[k] == 1) bits = static_cast<u8>(bits | (1u << k));
  return bits;
}

void set_flags(u8 (&flags)[kDcbxPriorities], u8 bitmap) {
  for (size_t k = 0; k < kDcbxPriorities; ++k) flags[k] = (bitmap >> k) & 1;
}

u8 group_members(const dcbx_cfg_body& body, u8 group) {
  u8 bits = 0;
  for (size_t k = 0; k < kDcbxPriorities; ++k)
    if (body.priority_group[k].group == group) bits = static_cast<u8>(bits | (1u << k));
  return bits;
}

u8 tlvs_in_use(const dcbx_cfg_body& body) {
  u8 n = 0;
  for (const dcbx_app_tlv& entry : body.app)
    if (entry.in_use == 1) ++n;
  return n;
}

dcbx_cfg_write dcbx_write_request(const dcbx_cfg_params& read) {
  dcbx_cfg_write w{};
  w.state = read.state;
  std::memcpy(&w.body, &read.body, sizeof w.body);
  std::memset(w.body.reserved20, 0, sizeof w.body.reserved20);
  w.body.qcn_state = 0;  // version 0 carries no QCN word
  w.tlv_count = tlvs_in_use(w.body);
  return w;
}

dcbx_cfg_write_v1 dcbx_write_request_v1(const dcbx_cfg_params_v1& read) {
  dcbx_cfg_write_v1 w{};
  w.v0 = dcbx_write_request(read.v0);
  // The version-0 builder has just cleared this word, so it must be restored after that call, not
  // before.
  w.v0.body.qcn_state = read.v0.body.qcn_state;
  w.qcn.cnpv_bv = read.qcn.cnpv_bv;
  return w;
}

std::optional<size_t> first_free_tlv(const dcbx_cfg_body& body) {
  // Only 0 means free, while tlvs_in_use counts only 1; an entry with another value is neither.
  for (size_t i = 0; i < kDcbxAppTlvs; ++i)
    if (body.app[i].in_use == 0) return i;
  return std::nullopt;
}

void fill_tlv(dcbx_app_tlv& entry, u16 protocol_id, u8 selector, u32 oui, u8 bitmap) {
  entry.protocol_id = protocol_id;
  entry.selector = selector;
  entry.oui = oui;
  entry.in_use = 1;
  set_flags(entry.priority, bitmap);
}

}  // namespace vexo::port
