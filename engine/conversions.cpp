// Bit, byte and number conversions shared by the backend.
#include <cstring>

#include "engine/hm.h"

extern "C" {

// Small stateless helpers that shift, copy, split, parse and byte-swap caller-owned data, several
// of them in place. Both shifts return 0 from 32 up, where C++ leaves the result undefined, and
// the value unchanged for n <= 0.
u32 ULShr(u32 value, i32 n) { return n >= 32 ? 0 : (n <= 0 ? value : value >> n); }

u32 ULShl(u32 value, i32 n) { return n >= 32 ? 0 : (n <= 0 ? value : value << n); }

void copy_U32IP(u32 destination[16], const u8 source[16]) {
  for (int i = 0; i < 16; ++i) destination[i] = source[i];
}

void copy_U8IP(u8 destination[16], const u8 source[16]) { memcpy(destination, source, 16); }

// "a,b,,c" split at "," returns 3 and leaves four strings, one empty.
u32 backend_split(char* text, const char* delimiters) {
  if (!text || !delimiters) return 0;
  u32 replaced = 0;
  for (char* c = text; *c; ++c) {
    if (strchr(delimiters, *c)) {
      *c = '\0';
      ++replaced;
    }
  }
  return replaced;
}

// A count of zero or less returns 1.
u32 is_hex(const u8* text, i32 n) {
  for (i32 i = 0; i < n; ++i) {
    const u8 c = text[i];
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'))) return 0;
  }
  return 1;
}

// Each character is overwritten by its digit value; the first one that is no
// digit of the radix ends the number.
u32 convert(char* text, i32 radix) {
  u32 value = 0;
  for (char* c = text; *c; ++c) {
    const int code = static_cast<signed char>(*c);
    int d = code - '0';
    // In radix 16, 'A' (65) gives 17, then 10; 'f' (102) gives 54, then 47, and the next line
    // makes it 15.
    if (d > 16) d = code - 55;
    if (d >= radix) d -= 32;
    *c = static_cast<char>(d);
    if (d < 0 || d >= radix) break;
    value = value * static_cast<u32>(radix) + static_cast<u32>(d);
  }
  return value;
}

u32 vexo_bin(i32 a, i32 b, i32 c, i32 d, u32 bits[32]) {
  const i32 octets[4] = {a, b, c, d};
  // Highest bit first: 192 sets bits 0 and 1 of its eight.
  for (int o = 0; o < 4; ++o)
    for (int i = 0; i < 8; ++i) bits[o * 8 + i] = (static_cast<u32>(octets[o]) >> (7 - i)) & 1u;
  return 0;
}

void swap32_buffer(u32* buffer, u32 length) {
  // Length is in bytes and rounds up: 5 swaps two whole words, so the buffer must extend to 8
  // bytes.
  const u32 words = (length + 3) / 4;
  for (u32 i = 0; i < words; ++i) buffer[i] = __builtin_bswap32(buffer[i]);
}

void scan_from_os(void) {}

void vexo_get_sli_intf(void) {}

}  // extern "C"
