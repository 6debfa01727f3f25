// Address rules: dotted IPv4 addresses, subnet masks, and IPv6 addresses with
// their rewrite into eight upper-case groups of four hexadecimal digits.
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "engine/hm.h"

namespace {
// Checks address text and returns 0 when it is acceptable, a non-zero status otherwise. The IPv4
// check hands longer text with a colon to the IPv6 check, which writes the full form back into the
// caller's buffer, so that buffer needs room for 40 bytes. The mask check stands alone and only
// reads its text.
constexpr u32 kInvalidValue = vexo::status_code(vexo::Status::InvalidValue);
}  // namespace

namespace {

constexpr size_t kIpv6Len = 39;  // "XXXX:" x 7 + "XXXX"
// One more than a full address: "1:2:3:4:5:6:7::8" fills all 40 places and is then refused by its
// length.
constexpr size_t kWork = 40;

bool is_hex_digit(char c) { return isxdigit(static_cast<unsigned char>(c)) != 0; }

}  // namespace

extern "C" {

u32 vexo_validate_ip(char* value) {
  const size_t len = strlen(value);
  if (len > 2 && strchr(value, ':')) return vexo_validate_ipv6(value);
  if (len > 15) return kInvalidValue;
  long part[4];
  const char* pos = value;
  for (int i = 0; i < 4; ++i) {
    char* end = nullptr;
    part[i] = strtol(pos, &end, 10);
    // The cast turns a negative part into a huge number, so one comparison covers both ends of 0
    // to 255.
    if (static_cast<unsigned long>(part[i]) > 255) return kInvalidValue;
    if (i < 3) {
      if (*end != '.') return kInvalidValue;
      pos = end + 1;
    } else if (*end != '\0') {
      return kInvalidValue;
    }
  }
  const bool all_zero = part[0] == 0 && part[1] == 0 && part[2] == 0 && part[3] == 0;
  const bool all_ones = part[0] == 255 && part[1] == 255 && part[2] == 255 && part[3] == 255;
  if (all_zero || all_ones || part[0] == 127 || part[0] == 255) return kInvalidValue;
  return 0;
}

u32 vexo_validate_subnetmask(const char* value) {
  if (strlen(value) > 15) return kInvalidValue;
  u32 parts[4] = {};
  int count = 0;
  for (const char* pos = value;; ++count) {
    const long v = strtol(pos, nullptr, 10);
    if (static_cast<unsigned long>(v) > 255) return kInvalidValue;
    // Parts past the fourth are counted but not stored, which keeps the array in bounds until the
    // count is checked.
    if (count < 4) parts[count] = static_cast<u32>(v);
    const char* dot = strchr(pos, '.');
    if (!dot) break;
    pos = dot + 1;
  }
  if (count + 1 != 4) return kInvalidValue;
  const u32 m = parts[0] << 24 | parts[1] << 16 | parts[2] << 8 | parts[3];
  if (m == 0) return kInvalidValue;
  const u32 inverted = ~m;  // a run of ones from the top leaves 0...01...1 here
  return (inverted & (inverted + 1)) == 0 ? 0 : 6;
}

u32 vexo_validate_ipv6(char* value) {
  if (value[0] == '\0') return kInvalidValue;
  char w[kWork + 1];
  memset(w, '0', kWork);
  w[kWork] = '\0';
  size_t p = 0;
  size_t c = 0;
  bool compressed = false;
  size_t i = 0;
  for (; value[i] != '\0'; ++i) {
    // Changed in place, so text refused further on comes back partly upper-cased.
    value[i] = static_cast<char>(toupper(static_cast<unsigned char>(value[i])));
    const char ch = value[i];
    if (is_hex_digit(ch)) {
      ++c;
    } else if (ch != ':') {
      return kInvalidValue;
    } else if (c > 4) {
      return kInvalidValue;
    } else if (c > 0) {
      if (p + 5 > kWork) return kInvalidValue;
      // Right-aligns the digits in a slot of four; the zeros filled in beforehand pad the left, so
      // "1F" becomes "001F".
      memcpy(w + p + 4 - c, value + i - c, c);
      w[p + 4] = ':';
      p += 5;
      c = 0;
    } else {
      if (compressed || p + 1 > kWork) return kInvalidValue;
      w[p++] = ':';
      compressed = true;
    }
  }
  if (c > 4 || p + 4 > kWork) return kInvalidValue;
  // The last group has no colon after it. With no digits, as in "FE80::", its slot stays 0000.
  memcpy(w + p + 4 - c, value + i - c, c);
  size_t len = p + 4;
  if (len > kIpv6Len) return kInvalidValue;
  char out[kWork + 1];
  if (len == kIpv6Len) {
    memcpy(out, w, len);
  } else {
    // "FE80::1" stands here as "FE80::0001", 10 long, so (40 - 10) / 5 = 6 groups are missing and
    // the total is 4 + 30 + 1 + 4 = 39.
    const size_t groups = (kWork - len) / 5;
    const char* pair = static_cast<const char*>(memmem(w, len, "::", 2));
    if (!pair) return kInvalidValue;  // unchanged, and not 39 characters
    const size_t head = static_cast<size_t>(pair - w);
    const size_t tail = len - head - 2;
    const size_t total = head + groups * 5 + 1 + tail;
    if (total != kIpv6Len) return kInvalidValue;
    char* o = out;
    memcpy(o, w, head);
    o += head;
    for (size_t g = 0; g < groups; ++g, o += 5) memcpy(o, ":0000", 5);
    *o++ = ':';
    memcpy(o, pair + 2, tail);
  }
  memcpy(value, out, kIpv6Len);
  value[kIpv6Len] = '\0';
  return 0;
}

}  // extern "C"
