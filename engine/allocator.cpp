// The counting allocator: every heap block of the engine, the builders and the
// transport, with the live count in vexo_counter.
#include <cstdlib>
#include <cstring>

#include "engine/hm.h"

extern "C" {
int32_t vexo_counter = 0;
}

namespace {
i32 g_fail_after = -1;  // test seam: allocations left before one fails
}

namespace vexo {
void fail_allocation_after(i32 after) { g_fail_after = after; }
}  // namespace vexo

extern "C" {

u8* vexo_dmalloc(u32 size) {
  ++vexo_counter;
  if (g_fail_after >= 0 && g_fail_after-- == 0) return nullptr;
  return static_cast<u8*>(malloc(size));
}

void vexo_dfree(void* p) {
  --vexo_counter;
  free(p);
}

char* vexo_dstrdup(const char* s) {
  if (!s) return nullptr;
  size_t n = strlen(s) + 1;
  char* copy = reinterpret_cast<char*>(vexo_dmalloc(static_cast<u32>(n)));
  if (copy) memcpy(copy, s, n);
  return copy;
}

}  // extern "C"
