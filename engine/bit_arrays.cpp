// Bit arrays of the tag map and the instance slot maps: bit i is bit (i mod 8),
// least significant first, of byte i / 8.
#include <bit>
#include <cstring>

#include "engine/bit_scan.h"
#include "engine/hm.h"

namespace vexo {

// Lowest i in [start, n) whose bit equals `want`; whole bytes (and words) that
// cannot hold it are skipped.
i32 first_bit_from(const u8* bits, i32 n, i32 start, bool want) {
  if (!bits || n < 1 || start >= n) return -1;
  if (start < 0) start = 0;
  const u8 skip = want ? 0x00 : 0xFF;
  const uint64_t skip_word = want ? 0 : ~uint64_t{0};
  const i32 nbytes = (n + 7) / 8;
  for (i32 byte = start / 8; byte < nbytes;) {
    if (byte + 8 <= nbytes) {
      uint64_t w;
      memcpy(&w, bits + byte, sizeof w);
      if (w == skip_word) {
        byte += 8;
        continue;
      }
    }
    const u8 b = bits[byte];
    if (b != skip) {
      // The bits that hold `want`, those below start cleared; the lowest is the answer.
      unsigned hits = want ? b : static_cast<u8>(~b);
      if (byte == start / 8) hits &= 0xFFu << (start % 8);
      if (hits != 0) {
        const i32 i = byte * 8 + std::countr_zero(hits);
        return i < n ? i : -1;
      }
    }
    ++byte;
  }
  return -1;
}

}  // namespace vexo

extern "C" {

i32 get_first_zero(u8* bits, i32 n) { return vexo::first_bit_from(bits, n, 0, false); }
i32 get_first_one(u8* bits, i32 n) { return vexo::first_bit_from(bits, n, 0, true); }

i32 set_bit(u8* bits, i32 n, i32 i) {
  if (!bits || i < 0 || i >= n) return -1;
  bits[i / 8] = static_cast<u8>(bits[i / 8] | (1u << (i % 8)));
  return 0;
}

i32 clear_bit(u8* bits, i32 n, i32 i) {
  if (!bits || i < 0 || i >= n) return -1;
  bits[i / 8] = static_cast<u8>(bits[i / 8] & ~(1u << (i % 8)));
  return 0;
}

i32 is_set(u8* bits, i32 n, i32 i) {
  if (!bits || i < 0 || i >= n) return -1;
  return bits[i / 8] & (1 << (i % 8));
}

u8* alloc_bitfield(u32 n) {
  if (n == 0) return nullptr;
  const u32 bytes = (n + 7) / 8;
  u8* bits = vexo_dmalloc(bytes);
  if (bits) memset(bits, 0, bytes);
  return bits;
}

void free_bitfield(u8* bits) { vexo_dfree(bits); }

}  // extern "C"
