// The DCBX configuration record as the handlers use it: read requests of a
// view, priority bit maps, group memberships, the read-modify-write request
// built from an administrator read, and the application TLV table.
#pragma once

#include <optional>

#include "transport/records/dcb_records.h"

namespace vexo::port {

// A read request of the view (zero but byte 0).
dcbx_cfg_read dcbx_read_request(dcbx_view view);
dcbx_cfg_read_v1 dcbx_read_request_v1(dcbx_view view);

// Bit k set when flag byte k is 1.
u8 bitmap_of(const u8 (&flags)[kDcbxPriorities]);
// Byte k = bit k of the bit map.
void set_flags(u8 (&flags)[kDcbxPriorities], u8 bitmap);
// The priorities whose group number is `group`.
u8 group_members(const dcbx_cfg_body& body, u8 group);

// The write request made from an administrator read: state, the TLV count
// in byte 1, the feature words (the QCN word only in version 1) and bytes 24
// to 311 (and the CNPV bit map in version 1). The count is that of the
// entries in use in the table it carries, not the firmware's count of byte 2
// (which is not trusted); a write that changes the table counts again.
dcbx_cfg_write dcbx_write_request(const dcbx_cfg_params& read);
dcbx_cfg_write_v1 dcbx_write_request_v1(const dcbx_cfg_params_v1& read);

// The entries of the TLV table whose in-use byte is 1.
u8 tlvs_in_use(const dcbx_cfg_body& body);

// Index of the first unused TLV entry, none when all 15 are in use.
std::optional<size_t> first_free_tlv(const dcbx_cfg_body& body);

// An entry in use with these values (priority byte k = bit k of the bit map).
void fill_tlv(dcbx_app_tlv& entry, u16 protocol_id, u8 selector, u32 oui, u8 bitmap);

}  // namespace vexo::port
