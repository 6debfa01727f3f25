// The descriptor walk of the operating-parameters answer.
#pragma once

#include <span>

#include "engine/hm.h"

namespace vexo::port {

// Whether any descriptor of the answer has mode 0 or 2 (bits 0-2 of its byte
// 5). The walk takes at most op_desc_cnt descriptors from byte 16, each
// `length` bytes after the last, and stops at a length of 0 and where a
// descriptor would reach past the answer.
bool any_mode_without_operational_pg(std::span<const u8> answer);

}  // namespace vexo::port
