// The SCSI pass-through of an iSCSI function (firmware subsystem 6, opcode
// 59): a 292-byte head followed by the data area, the answer read back into
// the same bytes. Little-endian head; the CDB is big-endian as SCSI has it.
#pragma once

#include <cstddef>

#include "engine/hm.h"

#pragma pack(push, 1)

struct scsi_params {
  u32 session_handle;  // low 16 bits of the firmware session handle
  u8 lun[8];           // L0 L1 L2 L3 0 0 0 0 of the LUN's REPORT LUNS entry
  u8 direction;        // kScsiDataIn, kScsiDataOut or 0
  u8 reserved13[2];
  u8 check_condition;  // non-zero: the target answered CHECK CONDITION
  u8 cdb[16];
  u8 reserved32[2];
  u16 data_length;
  u8 reserved36[256];
  // data_length bytes of data follow
};
static_assert(sizeof(scsi_params) == 292);
static_assert(offsetof(scsi_params, lun) == 4);
static_assert(offsetof(scsi_params, direction) == 12);
static_assert(offsetof(scsi_params, check_condition) == 15);
static_assert(offsetof(scsi_params, cdb) == 16);
static_assert(offsetof(scsi_params, data_length) == 34);

#pragma pack(pop)

inline constexpr u8 kScsiDataIn = 1;
inline constexpr u8 kScsiDataOut = 2;
// The most data one pass-through carries: the whole record's length is 16 bits.
inline constexpr size_t kScsiMaxData = 0xFFFF - sizeof(scsi_params);

// SCSI operation codes sent through the pass-through.
inline constexpr u8 kScsiInquiry = 0x12;
inline constexpr u8 kScsiReadCapacity10 = 0x25;
inline constexpr u8 kScsiServiceActionIn16 = 0x9E;
inline constexpr u8 kScsiReadCapacity16 = 0x10;  // service action of 0x9E
inline constexpr u8 kScsiReportLuns = 0xA0;
inline constexpr u8 kScsiWrite10 = 0x2A;
inline constexpr u8 kScsiSerialNumberPage = 0x80;
// REPORT LUNS: the header and at most this many entries are read.
inline constexpr size_t kReportLunsMaxEntries = 255;
inline constexpr size_t kReportLunsMaxAnswer = 8 + kReportLunsMaxEntries * 8;
