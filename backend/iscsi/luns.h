// The logical units behind a target: the SCSI pass-through of an iSCSI
// session, the LUN rebuild of a target (get_all_luns, in pending_calls.h),
// the LUN property handlers and the ReScanLUNS, StdInquiry and SCSIWrite
// actions.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "engine/hm.h"

namespace vexo::iscsi {

// One SCSI command through session `session_handle` of function `index`.
// `lun` (none: no LUN) is the request.lun form; `out` (may be none) receives
// the data area. 0; 90 when the command failed; 1 on CHECK CONDITION (with
// or without `out`; *check_condition, when given, then says so) or when
// memory runs out.
u32 ConstructSCSIParams(u32 index, u8 domain, u8 port, u32 session_handle, const std::array<u8, 8>* lun, u8 direction,
                        const std::array<u8, 16>& cdb, u16 data_length, std::vector<u8>* out,
                        std::span<const u8> data = {}, bool* check_condition = nullptr);

// REPORT LUNS through a session, asked again with the room the list needs
// (at most 255 entries).
u32 FetchReportLUNData(u32 index, u8 domain, u8 port, u32 session_handle, std::vector<u8>& out);

}  // namespace vexo::iscsi

extern "C" {

u32 handle_LUNNumber(hm_node* property, char* buffer, u32 op);
u32 handle_lun_block_size(hm_node* property, char* buffer, u32 op);
u32 handle_StdInquiry_properties(hm_node* property, char* buffer, u32 op);
u32 do_ReScanLUNS(hm_node* target, hm_node* action, char params[6][256]);
u32 do_StdInquiry(hm_node* lun, hm_node* action, char params[6][256]);
u32 do_SCSIWrite(hm_node* lun, hm_node* action, char params[6][256]);

}  // extern "C"
