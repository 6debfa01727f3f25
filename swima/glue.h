// What every entry point does through the management interface: read and
// write properties by name, walk to parents and children, list the instances
// of a kind, run actions with their six parameter slots, and turn the
// hierarchy's address texts into IMA fields and back. Results are those of the
// management interface (0 or 1); callers map them with ErrorCheck.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/vexo.h"
#include "swima/ima_types.h"

namespace vexo::ima {

using Value = char[VEXO_VALUE_LEN];
using Tags = std::vector<uint32_t>;

uint32_t Get_Target_tag(uint32_t tag, uint32_t* parent);
// The child group `name` of parent.
uint32_t child_group(uint32_t parent, const char* name, uint32_t* tag);
uint32_t GetVexoPropertyVal(uint32_t group, const char* property, Value& value);
uint32_t GetVexoVal(uint32_t parent, const char* group, const char* property, Value& value);
uint32_t SetVexoPropertyVal(uint32_t parent, const char* group, const char* property, const char* text);
// Tags of every instance of kind under group, in the engine's order. The list
// grows with the instances: a kind has at most 1,024 slots under one group.
uint32_t Vexo_Get_Child_Tags(uint32_t group, const char* kind, Tags& tags);
// Every TargetPortal of every target, target by target.
uint32_t Vexo_Get_TargetPortal_Tags(const Tags& targets, Tags& portal_tags);

// Whether the portal's address property equals address (case ignored: the
// hierarchy keeps IPv6 in upper case) and its port property equals port.
bool portal_at(uint32_t portal, const char* address_property, const char* port_property, const std::string& address,
               const std::string& port);

// The instance number at the end of a node's display name ("Target12" -> 12);
// -1 when the name cannot be had or ends in no digit.
int32_t instance_number(uint32_t tag);

// The parameter block of an action: six 256-byte slots, all "not given"
// until set.
class ActionParams {
 public:
  ActionParams() { clear(); }
  void clear();
  void set(int slot, std::string_view text);
  char (*slots())[VEXO_VALUE_LEN] { return slots_; }

 private:
  char slots_[VEXO_MAX_PARAMS][VEXO_VALUE_LEN];
};
// Finds the action on group and runs it.
uint32_t run_action(uint32_t group, const char* action, ActionParams& params);

// Address texts: IPv4 dotted, IPv6 as eight groups of four hexadecimal digits.
std::string address_text(const IMA_IP_ADDRESS& address);
// The host's port, 0 standing for 3260.
std::string port_text(uint32_t port);
// A value of the hierarchy as an IMA address: a text with ':' is IPv6.
void parse_address(const char* text, IMA_IP_ADDRESS& address);
// Decimal number of a value (strtol), 0 for none.
long number_of(const char* text);

// Byte i of dest from the pair of hexadecimal digits at text offset 2i.
IMA_STATUS Covert_Hex_To_Bin(uint8_t* dest, const char* text, uint32_t text_length, uint32_t dest_length);
// The 16 address bytes as IPv6 text of eight lower-case groups.
uint32_t IMA_copy_ipv6_addr(char (&dest)[VEXO_VALUE_LEN], const IMA_IP_ADDRESS& address);

}  // namespace vexo::ima
