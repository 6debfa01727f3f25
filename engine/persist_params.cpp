/*
 * Keeps a group's parameters in one block that is made at the first store and overwritten in place
 * by later ones; a group without a block reads as empty texts.
 */
#include "engine/persist_params.h"

#include <cstring>

#include "engine/allocator.h"

namespace vexo {

namespace {
constexpr u32 kBytes = VEXO_MAX_PARAMS * VEXO_VALUE_LEN;
}

bool store_persist_params(hm_group* group, const char (*params)[256]) {
  if (!group->persist_params) {
    auto* block = reinterpret_cast<char(*)[256]>(vexo_dmalloc(kBytes));
    if (!block) {
      vexo_dfree(block);  // the counter counts the refused call as well
      return false;
    }
    group->persist_params = block;
  }
  // memmove, since params may be the group's own block.
  std::memmove(group->persist_params, params, kBytes);
  return true;
}

void release_persist_params(hm_group* group) {
  if (!group || !group->persist_params) return;
  vexo_dfree(group->persist_params);
  group->persist_params = nullptr;
}

// i is not checked; it must be below VEXO_MAX_PARAMS.
const char* persist_param(const hm_group* group, int i) {
  return group->persist_params ? group->persist_params[i] : "";
}

}  // namespace vexo
