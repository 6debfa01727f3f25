// The six action parameters a persistent group keeps: a block of the counting
// allocator, made only for groups given parameters.
#pragma once

#include "engine/records.h"

namespace vexo {

// Copies params (six values of 256 bytes) into the group's own block, made on
// first use. False when memory is short: the group keeps what it had.
bool store_persist_params(hm_group* group, const char (*params)[256]);
// Gives back the group's block; its parameters are all empty after.
void release_persist_params(hm_group* group);
// Parameter i of a group (empty when it has none).
const char* persist_param(const hm_group* group, int i);

}  // namespace vexo
