// The management-interface glue of the entry points.
#include "swima/glue.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vexo::ima {

namespace {
// The most instances one kind has under one group.
constexpr uint32_t kMaxInstances = 1024;
}  // namespace

// Folds every failure code of the parent lookup into 1, so the original code is lost to the
// caller.
uint32_t Get_Target_tag(uint32_t tag, uint32_t* parent) { return VEXO_get_parent_tag(tag, parent) == 0 ? 0 : 1; }

uint32_t child_group(uint32_t parent, const char* name, uint32_t* tag) {
  return VEXO_get_node_tag(parent, name, tag, NODE_GROUP);
}

// The value is cleared before the lookup, so a property that is not found leaves an empty text
// behind. The property's tag is looked up under the group first, because the read needs both tags.
uint32_t GetVexoPropertyVal(uint32_t group, const char* property, Value& value) {
  uint32_t tag = 0;
  std::memset(value, 0, sizeof value);
  const uint32_t r = VEXO_get_node_tag(group, property, &tag, NODE_PROPERTY);
  if (r != 0) return r;
  return VEXO_get_property_val(group, tag, value, VEXO_VALUE_LEN);
}

// If the child group is not found, this returns before value is cleared. The caller's buffer then
// keeps its old content and must not be read.
uint32_t GetVexoVal(uint32_t parent, const char* group, const char* property, Value& value) {
  uint32_t tag = 0;
  const uint32_t r = child_group(parent, group, &tag);
  if (r != 0) return r;
  return GetVexoPropertyVal(tag, property, value);
}

uint32_t SetVexoPropertyVal(uint32_t parent, const char* group, const char* property, const char* text) {
  uint32_t group_tag = 0;
  uint32_t property_tag = 0;
  uint32_t r = child_group(parent, group, &group_tag);
  if (r == 0) r = VEXO_get_node_tag(group_tag, property, &property_tag, NODE_PROPERTY);
  if (r != 0) return r;
  // The whole VEXO_VALUE_LEN block is handed over below, not just the text. Zeroing it keeps stray
  // stack bytes out of the part after the terminator; a longer text is cut by snprintf.
  Value value = {};
  std::snprintf(value, sizeof value, "%s", text);
  return VEXO_set_property_val(group_tag, property_tag, value, VEXO_VALUE_LEN);
}

// The engine gives instance numbers, not tags, so each number is joined to the kind and looked up
// by name: kind "Target" with number 3 becomes "Target3". No instances is a success with an empty
// list.
uint32_t Vexo_Get_Child_Tags(uint32_t group, const char* kind, Tags& tags) {
  tags.clear();
  // The call below is not told how large this buffer is, so it must have room for the most
  // instances a kind can have.
  std::vector<uint32_t> numbers(kMaxInstances, 0);
  uint32_t count = 0;
  uint32_t r = VEXO_get_valid_instances(group, kind, numbers.data(), &count);
  if (r != 0 || count == 0) return r;
  for (uint32_t i = 0; i < count && i < kMaxInstances; ++i) {
    char name[VEXO_VALUE_LEN];
    std::snprintf(name, sizeof name, "%s%u", kind, numbers[i]);
    uint32_t tag = 0;
    r = child_group(group, name, &tag);
    // The tags found so far stay in the list, so a caller must check the result before using it.
    if (r != 0) return r;
    tags.push_back(tag);
  }
  return r;
}

// Collects into a local list and moves it out at the end, so portal_tags is unchanged when one
// target fails.
uint32_t Vexo_Get_TargetPortal_Tags(const Tags& targets, Tags& portal_tags) {
  Tags all;
  for (uint32_t target : targets) {
    Tags portals;
    const uint32_t r = Vexo_Get_Child_Tags(target, "TargetPortal", portals);
    if (r != 0) return r;
    all.insert(all.end(), portals.begin(), portals.end());
  }
  portal_tags = std::move(all);
  return 0;
}

// Both properties are compared as text, so port "03260" does not match "3260". A portal whose
// address or port cannot be read counts as no match.
bool portal_at(uint32_t portal, const char* address_property, const char* port_property, const std::string& address,
               const std::string& port) {
  Value ip, number;
  if (GetVexoPropertyVal(portal, address_property, ip) != 0 || GetVexoPropertyVal(portal, port_property, number) != 0)
    return false;
  return strcasecmp(ip, address.c_str()) == 0 && port == number;
}

int32_t instance_number(uint32_t tag) {
  char name[VEXO_VALUE_LEN] = {};
  if (VEXO_get_node_name(tag, name, NODE_GROUP) != 0) return -1;
  size_t digits = std::strlen(name);
  while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9') --digits;
  // Nothing was stepped over, so the name is empty or ends in a non-digit. For "Target12" the scan
  // goes from 8 back to 6 and the number is read from "12".
  if (name[digits] == '\0') return -1;
  return static_cast<int32_t>(std::strtol(name + digits, nullptr, 10));
}

void ActionParams::clear() { std::memset(slots_, static_cast<unsigned char>(VEXO_PARAM_ABSENT), sizeof slots_); }

// A slot number out of range is ignored without a report. The slot is zeroed first because clear
// fills it with the marker byte, and the copied text would otherwise have no terminator. The
// view's size is used since a string_view need not end in a zero; at most VEXO_VALUE_LEN - 1 bytes
// are kept.
void ActionParams::set(int slot, std::string_view text) {
  if (slot < 0 || slot >= VEXO_MAX_PARAMS) return;
  char* s = slots_[slot];
  std::memset(s, 0, VEXO_VALUE_LEN);
  std::memcpy(s, text.data(), text.size() < VEXO_VALUE_LEN - 1 ? text.size() : VEXO_VALUE_LEN - 1);
}

uint32_t run_action(uint32_t group, const char* action, ActionParams& params) {
  uint32_t tag = 0;
  const uint32_t r = VEXO_get_node_tag(group, action, &tag, NODE_ACTION);
  if (r != 0) return r;
  return VEXO_do_action(group, tag, params.slots(), nullptr);
}

std::string address_text(const IMA_IP_ADDRESS& address) {
  char text[VEXO_VALUE_LEN];
  // Just the value 1 selects the dotted form; any other value is written as IPv6.
  if (address.ipv4Address == 1) {
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", address.ipAddress[0], address.ipAddress[1], address.ipAddress[2],
                  address.ipAddress[3]);
  } else {
    IMA_copy_ipv6_addr(text, address);
  }
  return text;
}

std::string port_text(uint32_t port) { return std::to_string(port == 0 ? 3260 : port); }

void parse_address(const char* text, IMA_IP_ADDRESS& address) {
  std::memset(address.ipAddress, 0, sizeof address.ipAddress);
  if (std::strchr(text, ':')) {
    address.ipv4Address = 0;
    // Eight groups of four digits: two bytes each; a missing group gives 0.
    const char* p = text;
    for (int group = 0; group < 8 && *p; ++group) {
      const char* end = std::strchr(p, ':');
      const size_t n = end ? static_cast<size_t>(end - p) : std::strlen(p);
      char digits[5] = {'0', '0', '0', '0', '\0'};
      // Right-aligns a short group over the zeros: "1F" becomes "001F" and is stored as the bytes
      // 00 and 1F. A group longer than four characters is not copied and counts as 0.
      if (n <= 4) std::memcpy(digits + 4 - n, p, n);
      const unsigned long v = std::strtoul(digits, nullptr, 16);
      address.ipAddress[2 * group] = static_cast<IMA_BYTE>(v >> 8);
      address.ipAddress[2 * group + 1] = static_cast<IMA_BYTE>(v);
      if (!end) break;
      p = end + 1;
    }
    return;
  }
  address.ipv4Address = 1;
  const char* p = text;
  for (int part = 0; part < 4 && *p;) {
    if (*p == '.') {
      ++p;
      continue;
    }
    char* end = nullptr;
    address.ipAddress[part++] = static_cast<IMA_BYTE>(std::strtol(p, &end, 10));
    // Without a digit strtol does not advance, and the loop would stay on this character until the
    // parts ran out.
    if (end == p) break;
    p = end;
  }
}

long number_of(const char* text) { return std::strtol(text, nullptr, 10); }

// Stops at the shorter of the two lengths and leaves the rest of dest as it was. With text
// "1A2B3", length 5 and dest_length 8, two bytes are written, 1A and 2B; the odd last digit is
// dropped and the call still succeeds.
IMA_STATUS Covert_Hex_To_Bin(uint8_t* dest, const char* text, uint32_t text_length, uint32_t dest_length) {
  if (!dest || !text) return IMA_STATUS_ERROR;
  for (uint32_t i = 0; i < dest_length && 2 * (i + 1) <= text_length; ++i) {
    const char pair[3] = {text[2 * i], text[2 * i + 1], '\0'};
    dest[i] = static_cast<uint8_t>(std::strtoul(pair, nullptr, 16));
  }
  return IMA_STATUS_SUCCESS;
}

uint32_t IMA_copy_ipv6_addr(char (&dest)[VEXO_VALUE_LEN], const IMA_IP_ADDRESS& address) {
  const IMA_BYTE* b = address.ipAddress;
  std::snprintf(dest, sizeof dest, "%02x%02x:%02x%02x:%02x%02x:%02x%02x:%02x%02x:%02x%02x:%02x%02x:%02x%02x", b[0],
                b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return 0;
}

}  // namespace vexo::ima
