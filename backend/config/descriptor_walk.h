// Bounded walks over the firmware's descriptor lists: the resource
// descriptors of a profile configuration answer, the capability descriptors
// of a capacities answer. A walk stops at the count the answer gives, at the
// end of the buffer, and at a descriptor whose length is too short to move on;
// a descriptor is handed over only when its record lies wholly in the buffer.
#pragma once

#include <cstddef>
#include <cstring>
#include <span>

#include "transport/records/profile_records.h"

namespace vexo::profile {

// One descriptor of a list: its type, its bytes up to the buffer's end.
struct Descriptor {
  u8 type = 0;
  std::span<const u8> bytes;

  // The descriptor as record T (a copy), or false when T would run past the buffer.
  template <typename T>
  bool as(T& out) const {
    if (bytes.size() < sizeof(T)) return false;
    std::memcpy(&out, bytes.data(), sizeof(T));
    return true;
  }
  bool vf_template() const { return bytes.size() > 3 && (bytes[3] & kVfTemplate); }
};

// Calls f(const Descriptor&) for each descriptor from byte `first`, at most
// `count`, each next one at this one's offset + its length byte (byte 1).
// f returns false to stop. Lengths under min_length end the walk.
template <typename F>
void walk(std::span<const u8> buffer, long long count, size_t first, size_t min_length, F&& f) {
  size_t offset = first;
  for (long long i = 0; i < count && offset + 2 <= buffer.size(); ++i) {
    const size_t length = buffer[offset + 1];
    if (length < min_length) return;
    if (!f(Descriptor{buffer[offset], buffer.subspan(offset)})) return;
    offset += length;
  }
}

// The resource descriptors of a profile configuration answer.
template <typename F>
void walk_resources(std::span<const u8> answer, F&& f) {
  if (answer.size() < 4) return;
  const u16 count = static_cast<u16>(answer[0] | (answer[1] << 8));
  walk(answer, count, 4, sizeof(resc_desc_header), f);
}

// The capability descriptors of a capacities answer (signed count).
template <typename F>
void walk_capabilities(std::span<const u8> answer, F&& f) {
  if (answer.size() < 4) return;
  i32 count = 0;
  std::memcpy(&count, answer.data(), sizeof count);
  walk(answer, count, 4, 2, f);
}

// pf_number of any resource descriptor: byte 6 and bits 0-1 of byte 7.
inline u16 pf_number(const Descriptor& d) {
  return d.bytes.size() > 7 ? static_cast<u16>(d.bytes[6] | ((d.bytes[7] & 3) << 8)) : 0;
}
// Writes pf_number into a descriptor, keeping bits 2-7 of byte 7.
inline void set_pf_number(u8* descriptor, u16 number) {
  descriptor[6] = static_cast<u8>(number & 0xFF);
  descriptor[7] = static_cast<u8>((descriptor[7] & ~3u) | ((number >> 8) & 3));
}

// Link and MAC address of a NIC, iSCSI or FCoE descriptor; false for other types
// or a descriptor cut by the buffer's end.
bool protocol_link(const Descriptor& d, u8& link, const u8*& mac);

}  // namespace vexo::profile
