// Small helpers the NIC-function handlers share.
#pragma once

#include <cstdlib>

#include "backend/adapter/command.h"
#include "backend/adapter/prop_util.h"
#include "engine/hm.h"

namespace vexo::nicfn {

// A whole-text integer read as the engine validated it (automatic base:
// "0x64" is 100).
inline bool parse_value(const char* text, long& value) {
  char* end = nullptr;
  value = std::strtol(text, &end, 0);
  return text[0] != '\0' && *end == '\0';
}

// The command address a wrapper's own arguments give: function index,
// domain, physical port and the protocol's path.
inline vexo::adapter::CommandAddress address_of(u32 index, u32 domain, u32 port, u32 protocol) {
  vexo::adapter::CommandAddress a;
  a.function_index = static_cast<i32>(index);
  a.domain = static_cast<u8>(domain);
  a.port = static_cast<u8>(port);
  a.path = protocol;
  return a;
}

// What a NIC-function property answers on an SR-IOV virtual function: "N/A"
// and status 256.
inline u32 not_on_virtual_function(hm_node* property, char* buffer) {
  vexo::adapter::store_and_answer(property->parent, property->name, "N/A", buffer);
  return vexo::fail(vexo::Status::VirtualFunctionUnsupported);
}

}  // namespace vexo::nicfn
