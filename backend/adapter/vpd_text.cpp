#include "backend/adapter/vpd_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The digits of n bytes from `in` at `out` (2n characters).
void hex_digits(const u8* in, size_t n, char* out) {
  size_t i = 0;
#if defined(__SSE2__)
  // Sixteen bytes at a time: the high and low nibbles interleaved, then each
  // nibble to its digit ('0' + n, and 39 more from 10 on).
  const __m128i nibble = _mm_set1_epi8(0x0f), nine = _mm_set1_epi8(9), zero = _mm_set1_epi8('0'),
                letters = _mm_set1_epi8('a' - '0' - 10);
  auto digits = [&](__m128i v) {
    return _mm_add_epi8(_mm_add_epi8(v, zero), _mm_and_si128(_mm_cmpgt_epi8(v, nine), letters));
  };
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    const __m128i high = _mm_and_si128(_mm_srli_epi16(v, 4), nibble), low = _mm_and_si128(v, nibble);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), digits(_mm_unpacklo_epi8(high, low)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i + 16), digits(_mm_unpackhi_epi8(high, low)));
  }
#endif
  for (; i < n; ++i) std::memcpy(out + 2 * i, kHex.digits[in[i]], 2);
}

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
    const size_t whole = std::min<size_t>(end - begin, 127);  // 254 characters
    hex_digits(bytes.data() + begin, whole, hex);
    size_t used = 2 * whole;
    if (begin + whole < end) hex[used++] = kHex.digits[bytes[begin + whole]][0];  // cut within a byte at 255
    hex[used] = 0;
    char name[32];
    name_of(prefix, first + k, name);
    written = vexo::set_value_from(group, written ? written->next : nullptr, name, {hex, used});
  }
}

}  // namespace vexo::adapter
