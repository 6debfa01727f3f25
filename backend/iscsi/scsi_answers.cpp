/*
 * Reads raw SCSI answers into values and texts. Each parser first compares the span's size with
 * the bytes it needs and returns nothing, zero or an empty result when it is short. Numbers in the
 * answers are big-endian, so they go through be32 whatever the host's byte order. The functions
 * share no state; the LUN helpers work on the two words of a handle, whose byte order in memory
 * matters.
 */
#include "backend/iscsi/scsi_answers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "transport/records/iscsi_scsi_records.h"

namespace vexo::iscsi {
namespace {

u32 be32(const u8* p) { return (u32{p[0]} << 24) | (u32{p[1]} << 16) | (u32{p[2]} << 8) | u32{p[3]}; }

// Text of a fixed field up to its first NUL.
std::string field(std::span<const u8> bytes) {
  const auto end = std::find(bytes.begin(), bytes.end(), u8{0});
  return std::string(bytes.begin(), end);
}

std::string scaled(float size, float unit, const char* suffix) {
  char text[64];
  std::snprintf(text, sizeof text, "%0.2f %s", static_cast<double>(size / unit), suffix);
  return text;
}

}  // namespace

std::optional<InquiryText> std_inquiry_text(std::span<const u8> answer) {
  if (answer.size() < 36) return std::nullopt;
  char type[8];
  std::snprintf(type, sizeof type, "0x%x", answer[0] & 0x1F);
  return InquiryText{field(answer.subspan(8, 8)), field(answer.subspan(16, 16)), type};
}

std::string serial_number_text(std::span<const u8> page) {
  if (page.size() <= 4) return {};
  // Byte 3 is only the sender's claim and is cut to what follows the four header bytes: a 12-byte
  // page claiming 20 yields at most 8 characters.
  const size_t length = std::min<size_t>({page[3], page.size() - 4, 255});
  return field(page.subspan(4, length));
}

std::optional<Capacity> read_capacity10(std::span<const u8> answer) {
  if (answer.size() < 8) return std::nullopt;
  return Capacity{be32(answer.data()), be32(answer.data() + 4)};
}

std::optional<Capacity> read_capacity16(std::span<const u8> answer) {
  if (answer.size() < 12) return std::nullopt;
  return Capacity{(u64{be32(answer.data())} << 32) | be32(answer.data() + 4), be32(answer.data() + 8)};
}

std::string size_text10(u64 bytes) {
  const float size = static_cast<float>(bytes);
  // The unit is chosen on the exact integer, but the quotient comes from a float with 24
  // significant bits: 1073741823 bytes take the MB branch and show as "1024.00 MB".
  if (bytes >= (u64{1} << 30)) return scaled(size, 1073741824.0f, "GB");
  if (bytes >= (u64{1} << 20)) return scaled(size, 1048576.0f, "MB");
  if (bytes >= (u64{1} << 10)) return scaled(size, 1024.0f, "KB");
  char text[32];
  std::snprintf(text, sizeof text, "%d Bytes", static_cast<int>(bytes));
  return text;
}

std::optional<std::string> size_text16(u64 bytes) {
  if (bytes < (u64{1} << 40)) return std::nullopt;
  return scaled(static_cast<float>(bytes), 1099511627776.0f, "TB");
}

u32 report_luns_length(std::span<const u8> answer) { return answer.size() < 4 ? 0 : be32(answer.data()); }

std::vector<LunEntry> report_luns_entries(std::span<const u8> answer) {
  std::vector<LunEntry> out;
  if (answer.size() < 8) return out;
  const size_t listed = std::min<size_t>(report_luns_length(answer) / 8, kReportLunsMaxEntries);
  // The header can list more than arrived: a length of 24 in a 20-byte answer lists three entries,
  // but only (20 - 8) / 8 = 1 lies whole in it.
  const size_t held = std::min(listed, (answer.size() - 8) / 8);
  for (size_t i = 0; i < held; ++i) {
    LunEntry e;
    std::memcpy(e.data(), answer.data() + 8 + 8 * i, e.size());
    out.push_back(e);
  }
  return out;
}

u32 lun_word(const LunEntry& entry, size_t half) { return be32(entry.data() + 4 * (half & 1)); }

std::array<u8, 8> request_lun(u32 word0, u32 word1) {
  u8 handle[8];
  std::memcpy(handle, &word0, 4);
  std::memcpy(handle + 4, &word1, 4);
  std::array<u8, 8> out;
  // Reversing all eight bytes also swaps the words: on a little-endian host, word0 0 and word1
  // 0x00010000 give 00 01 00 00 00 00 00 00.
  for (size_t i = 0; i < 8; ++i) out[i] = handle[7 - i];
  return out;
}

std::string lun_number_text(u32 word0, u32 word1) {
  u8 handle[8];
  std::memcpy(handle, &word0, 4);
  std::memcpy(handle + 4, &word1, 4);
  char text[17];
  // Each call writes two digits and a NUL that the next call overwrites; the last NUL lands in
  // text[16].
  for (size_t i = 0; i < 8; ++i) std::snprintf(text + 2 * i, 3, "%02x", handle[i]);
  return text;
}

}  // namespace vexo::iscsi
