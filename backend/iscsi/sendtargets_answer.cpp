/*
 * Walks the target records of a SendTargets answer, whose sizes vary with their address counts,
 * and copies names and portals out. The walk stops at the first record that does not lie whole in
 * the buffer, so count can be larger than the number of targets returned. Records are copied with
 * memcpy before use because nothing guarantees their alignment in the byte buffer.
 */
#include "backend/iscsi/sendtargets_answer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "backend/adapter/prop_util.h"
#include "backend/iscsi/ip_text.h"
#include "transport/records/iscsi_sendtargets_records.h"

namespace vexo::iscsi {
namespace {

DiscoveredPortal portal_of(const sendtargets_address& entry) {
  char text[40];
  u8 bytes[16];
  std::memcpy(bytes, entry.address, sizeof bytes);
  ipaddr_to_string(bytes, text, entry.ip_type);
  return {text, std::to_string(entry.port), std::to_string(entry.group_tag)};
}

}  // namespace

SendTargetsAnswer parse_sendtargets_answer(std::span<const u8> answer, u32 max_count) {
  SendTargetsAnswer out;
  if (answer.size() < kSendTargetsAnswerHead) return out;
  std::memcpy(&out.count, answer.data(), sizeof out.count);
  out.count = std::min(out.count, max_count);
  const std::uint64_t end = answer.size();
  std::uint64_t offset = kSendTargetsAnswerHead;
  for (u32 k = 0; k < out.count; ++k) {
    if (offset + sizeof(sendtargets_target) > end) break;
    sendtargets_target head;
    std::memcpy(&head, answer.data() + offset, sizeof head);
    // A record without addresses still takes up the room of one, which the step to the next record
    // must include; the loop below then adds no portal.
    const std::uint64_t addresses = std::max<std::uint64_t>(head.address_count, 1);
    const std::uint64_t size = sizeof(sendtargets_target) + addresses * sizeof(sendtargets_address);
    // This check covers every address of the record, so the inner loop needs none of its own.
    if (offset + size > end) break;
    DiscoveredTarget target;
    target.name = std::string(vexo::adapter::field_text(head.name));
    for (std::uint64_t i = 0; i < head.address_count; ++i) {
      sendtargets_address entry;
      std::memcpy(&entry, answer.data() + offset + sizeof head + i * sizeof entry, sizeof entry);
      target.portals.push_back(portal_of(entry));
    }
    out.targets.push_back(std::move(target));
    offset += size;
  }
  return out;
}

}  // namespace vexo::iscsi
