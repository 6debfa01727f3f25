// Small helpers the NIC-function handlers share.
#pragma once

#include <cstdlib>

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

// What a NIC-function property answers on an SR-IOV virtual function: "N/A"
// and status 256.
inline u32 not_on_virtual_function(hm_node* property, char* buffer) {
  vexo::adapter::store_and_answer(property->parent, property->name, "N/A", buffer);
  return vexo::fail(vexo::Status::VirtualFunctionUnsupported);
}

}  // namespace vexo::nicfn
