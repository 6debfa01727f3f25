// Address texts of the iSCSI interface: the dotted IPv4 validator with its
// rules, IPv6 texts to bytes and back, and the display text of a firmware
// address with its IPType.
#pragma once

#include <string_view>

#include "engine/hm.h"

inline constexpr int kIpRuleAny = 0;   // any address but 0.0.0.0
inline constexpr int kIpRuleHost = 1;  // a host address
inline constexpr int kIpRuleMask = 5;  // a contiguous subnet mask
inline constexpr size_t kIpv4TextMax = 15;
inline constexpr size_t kIpv6TextMax = 39;
inline constexpr char kIpv6Zero[] = "0000:0000:0000:0000:0000:0000:0000:0000";

extern "C" {

// 1 valid, 0 invalid; the four numbers go to bytes. A text longer than 15
// characters is invalid (it is never judged by its first 15).
u32 validateIPAddress(const char* text, u8 bytes[4], int rule);
// 0 valid, 6 invalid; rewrites the text in place into eight groups of four
// upper-case hex digits (the buffer holds at least 40 bytes).
u32 validateIPv6Address(char* text);
// The 16 address bytes of a validated text (an empty text is "0::").
void StrToU8IPv6(const char* text, u8 bytes[16]);
// Compact lower-case text; "" for the all-zero address.
void U8IPv6ToStr(const u8 bytes[16], char text[40]);
// Display text of a firmware address: "0.0.0.0" for IPType 0, dotted for the
// IPv4 kinds, else the full IPv6 form ("" for all zero).
void ipaddr_to_string(const u8 bytes[16], char text[40], u32 ip_type);

}  // extern "C"

namespace vexo::iscsi {
// An address text is IPv6 when it holds a ':' (never decided by its length).
inline bool is_ipv6_text(std::string_view text) { return text.find(':') != std::string_view::npos; }
// Dotted text of four bytes.
void format_ipv4(const u8 bytes[4], char text[16]);
}  // namespace vexo::iscsi
