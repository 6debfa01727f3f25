// The parameter slots of an action call: the given texts in order, nullptr
// (and every slot past them) marked absent.
#pragma once

#include <cstdio>
#include <initializer_list>

#include "engine/vexo.h"

namespace vexo::test {

inline void fill_action_slots(char (&slots)[6][256], std::initializer_list<const char*> params) {
  for (auto& s : slots) s[0] = VEXO_PARAM_ABSENT, s[1] = 0;
  size_t i = 0;
  for (const char* p : params) {
    if (i == 6) break;
    if (p) std::snprintf(slots[i], 256, "%s", p);
    ++i;
  }
}

}  // namespace vexo::test
