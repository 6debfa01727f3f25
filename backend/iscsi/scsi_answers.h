// What the SCSI answers of a logical unit say: the standard INQUIRY data,
// the unit serial number page, READ CAPACITY (10) and (16), REPORT LUNS, and
// the texts the LUN properties show. Each reads only the bytes the answer
// holds.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/hm.h"

namespace vexo::iscsi {

using u64 = std::uint64_t;

using LunEntry = std::array<u8, 8>;

struct InquiryText {
  std::string vendor;  // bytes 8-15
  std::string model;   // bytes 16-31
  std::string type;    // "0x%x" of the peripheral device type
};
// None when the answer is shorter than the 36 bytes of standard data.
std::optional<InquiryText> std_inquiry_text(std::span<const u8> answer);
// The serial number text of the unit serial number page: as many bytes as
// byte 3 names, never past the answer and never more than 255.
std::string serial_number_text(std::span<const u8> page);

struct Capacity {
  u64 last_block = 0;
  u32 block_length = 0;
  u64 bytes() const { return (last_block + 1) * static_cast<u64>(block_length); }
};
// READ CAPACITY (10): none when short. A last block of 0xFFFFFFFF asks for (16).
std::optional<Capacity> read_capacity10(std::span<const u8> answer);
std::optional<Capacity> read_capacity16(std::span<const u8> answer);
inline constexpr u64 kCapacity10Overflow = 0xFFFFFFFFu;
// "2.00 GB", "512.00 KB", "100 Bytes" after READ CAPACITY (10); "4.00 TB" after
// (16), none there below 1 TB (the value stays as it was).
std::string size_text10(u64 bytes);
std::optional<std::string> size_text16(u64 bytes);

// REPORT LUNS: the list length of the header (0 when short) and the entries
// the answer holds, at most 255 of them.
u32 report_luns_length(std::span<const u8> answer);
std::vector<LunEntry> report_luns_entries(std::span<const u8> answer);

// node_handle words of a LUN from its entry, and back.
u32 lun_word(const LunEntry& entry, size_t half);  // half 0: bytes 0-3, 1: bytes 4-7, big-endian
// `request.lun` of a LUN: L0 L1 L2 L3 0 0 0 0 from its handle words 0 and 1.
std::array<u8, 8> request_lun(u32 word0, u32 word1);
// The LUNNumber text: "%02x" over the handle bytes of words 0 and 1 in memory order.
std::string lun_number_text(u32 word0, u32 word1);

}  // namespace vexo::iscsi
