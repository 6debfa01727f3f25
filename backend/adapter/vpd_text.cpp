#include "backend/adapter/vpd_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace vexo::adapter {

namespace {

// The two lower-case digits of every byte value.
struct HexPairs {
  char digits[256][2];
  constexpr HexPairs() : digits() {
    constexpr char kDigits[] = "0123456789abcdef";
    for (int b = 0; b < 256; ++b) {
      digits[b][0] = kDigits[b >> 4];
      digits[b][1] = kDigits[b & 15];
    }
  }
};
constexpr HexPairs kHex;

// prefix followed by number in decimal (cut at 31 characters, as "%s%u" into 32).
void name_of(const char* prefix, u32 number, char name[32]) {
  size_t n = strnlen(prefix, 31);
  std::memcpy(name, prefix, n);
  char digits[10];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number != 0);
  while (count > 0 && n < 31) name[n++] = digits[--count];
  name[n] = '\0';
}

}  // namespace

void write_vpd_text(hm_node* group, const char* prefix, u32 first, std::span<const u8> bytes, u32 properties) {
  hm_node* written = nullptr;  // the numbered properties stand one after the other
  for (u32 k = 0; k < properties; ++k) {
    const size_t begin = std::min<size_t>(size_t{k} * kVpdBytesPerProperty, bytes.size());
    const size_t end =
        k + 1 == properties ? bytes.size() : std::min<size_t>(begin + kVpdBytesPerProperty, bytes.size());
    char hex[256];
    size_t used = 0;
    size_t i = begin;
    for (; i < end && used + 2 <= 255; ++i, used += 2) std::memcpy(hex + used, kHex.digits[bytes[i]], 2);
    if (i < end && used < 255) hex[used++] = kHex.digits[bytes[i]][0];  // cut within a byte at 255
    hex[used] = 0;
    char name[32];
    name_of(prefix, first + k, name);
    written = vexo::set_value_from(group, written ? written->next : nullptr, name, {hex, used});
  }
}

}  // namespace vexo::adapter
