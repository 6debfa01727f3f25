// The iSCSI regions of the adapter's flash: reading and writing a region
// through the common object commands, walking and editing its TLVs, and the
// two regions this library writes: region 2 with the initiator's CHAP name
// and secret for mutual CHAP, region 3 with the boot target.
//
// Every edit returns a new copy from the counting allocator (vexo_dfree) and
// leaves its input as it was; none when memory runs out or the input's TLVs
// run past its area. A region's bytes hold CHAP secrets: nothing here logs
// them.
//
//   RegionPtr r(VEXO_read_iscsi_region(index, domain, port, kBootTargetRegion));
//   if (!r) return 1;
//   for_each_tlv(area_of(r.get()), [](u8 type, std::span<const u8> tlv) { ...; return true; });
#pragma once

#include <functional>
#include <memory>
#include <span>

#include "engine/hm.h"
#include "transport/records/iscsi_flash_records.h"
#include "transport/records/iscsi_login_records.h"

extern "C" {

// A new copy of the region (header and area), or none: a failed command, an
// empty or partial answer, a region whose lengths pass what was read.
iscsi_region* VEXO_read_iscsi_region(u32 function_index, u8 domain, u8 port, u32 region);
// 0, or the write's status (1 without a region).
u32 VEXO_write_iscsi_region(u32 function_index, u8 domain, u8 port, u32 region, const iscsi_region* blob);

iscsi_region* VEXO_remove_pad_tlv(const iscsi_region* region);
iscsi_region* VEXO_add_pad_tlv(const iscsi_region* region);
iscsi_region* VEXO_delete_initiator_chap_tlv(const iscsi_region* region);
iscsi_region* VEXO_add_initiator_chap_tlv(const iscsi_region* region, const session_params* session);
// The boot-target record of a session (its `size` bytes), or none when the
// session's lengths pass their fields or the record's length bytes.
boot_target_tlv* VEXO_create_TLV(const session_params* session);
// Mode 1 removes every boot-target TLV, mode 2 those of the session.
iscsi_region* VEXO_remove_boot_tlv(const iscsi_region* region, const session_params* session, u32 mode);

// Region 2 edits: 0 or 1.
u32 VEXO_update_initiator_chap_region(u32 function_index, u8 domain, u8 port, const session_params* session);
u32 VEXO_delete_initiator_chap_region(u32 function_index, u8 domain, u8 port);

// Region 3 with the boot target of a Session group / without that session's.
u32 VEXO_add_boottarget_tlv(u32 function_index, u8 domain, u8 port, hm_node* session);
u32 VEXO_delete_boottarget_tlv(u32 function_index, u8 domain, u8 port, const session_params* session);

}  // extern "C"

namespace vexo::iscsi {

struct RegionFree {
  void operator()(void* p) const {
    if (p) vexo_dfree(p);
  }
};
using RegionPtr = std::unique_ptr<iscsi_region, RegionFree>;
using BootRecordPtr = std::unique_ptr<boot_target_tlv, RegionFree>;

inline constexpr u32 kRemoveAllBootTlvs = 1;
inline constexpr u32 kRemoveSessionBootTlvs = 2;

// The TLV area of a region (its header's length, which every region made
// here holds within its block).
std::span<const u8> area_of(const iscsi_region* region);

// Calls visit(type, whole TLV) for each TLV of the area until it returns
// false; false when a TLV's header or value runs past the area.
template <class Visit>
bool for_each_tlv(std::span<const u8> area, Visit&& visit) {
  size_t at = 0;
  while (at < area.size()) {
    if (area.size() - at < sizeof(iscsi_tlv)) return false;
    const size_t size = sizeof(iscsi_tlv) + (area[at + 1] | (area[at + 2] << 8));
    if (size > area.size() - at) return false;
    if (!visit(area[at], area.subspan(at, size))) return true;
    at += size;
  }
  return true;
}

// A region from the bytes of an object: none when they are shorter than the
// header, the area length is negative or passes the bytes, or a TLV passes
// the area.
RegionPtr region_from_bytes(std::span<const u8> bytes);

// What becomes of a TLV in a rebuilt region.
enum class TlvFate { Keep, Drop, Refuse };

inline TlvFate keep_every_tlv(u8, std::span<const u8>) { return TlvFate::Keep; }

// A copy of region with the TLVs that `fate` keeps, in order, then `tail`
// appended to the area; none when a TLV is refused, the TLVs pass the area or
// memory runs out.
RegionPtr rebuilt_region(const iscsi_region* region,
                         const std::function<TlvFate(u8 type, std::span<const u8> tlv)>& fate,
                         std::span<const u8> tail = {});

// Reads region, refuses one without TLVs, takes its pad TLV off, applies
// `edit`, pads it again and writes it back; 0, or 1 with a log line naming
// `caller` and the step that failed.
u32 edit_region(u32 function_index, u8 domain, u8 port, u32 region, const char* caller,
                const std::function<RegionPtr(const iscsi_region*)>& edit);

// The value length of the pad TLV that makes an area of n bytes a multiple
// of 4; -1 when it needs none.
int pad_value_length(u32 area_bytes);

}  // namespace vexo::iscsi
