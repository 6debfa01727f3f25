/*
 * Turns address texts into bytes and bytes into texts for both IP families. IPv4 text is parsed
 * digit by digit and then judged by a rule, while IPv6 text is first rewritten to its full form by
 * the validator so that the byte conversion can count hex digits by position. For display, the
 * IPType picks the dotted form or the compact IPv6 form, which is then expanded by the same
 * validator.
 */
#include "backend/iscsi/ip_text.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

bool contiguous_mask(const u8 b[4]) {
  const u32 m = u32{b[0]} << 24 | u32{b[1]} << 16 | u32{b[2]} << 8 | b[3];
  const u32 inverted = ~m;  // a run of ones from the top leaves 0...01...1
  return (inverted & (inverted + 1)) == 0;
}

void append_group(char* text, size_t size, u8 high, u8 low) {
  const size_t used = std::strlen(text);
  if (high) std::snprintf(text + used, size - used, "%x%02x", high, low);
  else std::snprintf(text + used, size - used, "%01x", low);
}

}  // namespace

namespace vexo::iscsi {
void format_ipv4(const u8 b[4], char text[16]) { std::snprintf(text, 16, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]); }
}  // namespace vexo::iscsi

extern "C" {

u32 validateIPAddress(const char* text, u8 bytes[4], int rule) {
  if (!text || !*text || std::strlen(text) > kIpv4TextMax) return 0;
  u32 parts[4] = {};
  int count = 0;
  bool digits = false;
  for (const char* p = text;; ++p) {
    if (*p >= '0' && *p <= '9') {
      if (count >= 4) return 0;
      parts[count] = parts[count] * 10 + static_cast<u32>(*p - '0');
      // Checked after each digit, so the number never grows past 2559 and cannot overflow.
      if (parts[count] > 255) return 0;
      digits = true;
    } else if (*p == '.' || *p == '\0') {
      // Refuses an empty part, as in "1..2.3" or after a closing dot.
      if (!digits) return 0;
      ++count;
      digits = false;
      if (*p == '\0') break;
    } else {
      return 0;
    }
  }
  if (count != 4) return 0;
  // The bytes are stored before the rule is judged, so they may have changed even when the answer
  // is 0.
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<u8>(parts[i]);
  const bool zero = !bytes[0] && !bytes[1] && !bytes[2] && !bytes[3];
  if (zero) return 0;
  switch (rule) {
    case kIpRuleAny:
      return 1;
    case kIpRuleHost: {
      const bool broadcast = bytes[0] == 255 && bytes[1] == 255 && bytes[2] == 255 && bytes[3] == 255;
      return !(broadcast || bytes[0] == 127 || bytes[0] == 255);
    }
    case kIpRuleMask:
      return contiguous_mask(bytes);
    default:
      return 0;
  }
}

u32 validateIPv6Address(char* text) {
  if (!text) return 6;
  return vexo_validate_ipv6(text);
}

void StrToU8IPv6(const char* text, u8 bytes[16]) {
  std::memset(bytes, 0, 16);
  const char* t = (text && *text) ? text : "0::";
  int nibble = 0;
  for (; *t && nibble < 32; ++t) {
    const unsigned char c = static_cast<unsigned char>(*t);
    // Colons are skipped without filling a group, so the text needs all its leading zeros: only
    // the count of digits decides which byte a digit lands in.
    if (!std::isxdigit(c)) continue;
    const u8 v = static_cast<u8>(std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10);
    bytes[nibble / 2] = static_cast<u8>(bytes[nibble / 2] | (nibble % 2 ? v : v << 4));
    ++nibble;
  }
}

void U8IPv6ToStr(const u8 bytes[16], char text[40]) {
  std::memset(text, 0, 40);
  append_group(text, 40, bytes[0], bytes[1]);
  bool run_open = false, run_done = false;
  for (int g = 1; g < 8; ++g) {
    const u8 high = bytes[2 * g], low = bytes[2 * g + 1];
    const size_t used = std::strlen(text);
    if (high || low) {
      if (run_open) run_done = true;
      run_open = false;
      std::snprintf(text + used, 40 - used, ":");
      append_group(text, 40, high, low);
    } else if (!run_open && !run_done) {
      // The first zero group writes one colon and the next non-zero group brings the second: fe80,
      // six zero groups and 1 give "fe80::1".
      std::snprintf(text + used, 40 - used, ":");
      run_open = true;
    } else if (run_open) {
      if (g == 7) std::snprintf(text + used, 40 - used, ":");
    } else {
      // "::" may stand for one run only, so zero groups after a finished run are spelled out.
      std::snprintf(text + used, 40 - used, ":0");
    }
  }
  if (std::strcmp(text, "0::") == 0) text[0] = 0;
}

void ipaddr_to_string(const u8 bytes[16], char text[40], u32 ip_type) {
  if (ip_type == 0) {
    std::snprintf(text, 40, "0.0.0.0");
  } else if (ip_type & 7) {
    std::snprintf(text, 40, "%d.%d.%d.%d", bytes[0], bytes[1], bytes[2], bytes[3]);
  } else {
    U8IPv6ToStr(bytes, text);
    if (*text) validateIPv6Address(text);
  }
}

}  // extern "C"
