// The counting allocator: every heap block of the engine, the builders and the
// transport, with the live count in vexo_counter.
#include <malloc.h>

#include <cstdlib>
#include <cstring>

#include "engine/hm.h"

extern "C" {
int32_t vexo_counter = 0;
}

namespace {
i32 g_fail_after = -1;  // test seam: allocations left before one fails
size_t g_bytes = 0;     // usable bytes of the live blocks
}

namespace vexo {
void fail_allocation_after(i32 after) { g_fail_after = after; }
size_t heap_bytes_held() { return g_bytes; }

u8* aligned_block(size_t alignment, size_t size) {
  ++vexo_counter;
  if (g_fail_after >= 0 && g_fail_after-- == 0) return nullptr;
  void* p = std::aligned_alloc(alignment, size);
  if (p) g_bytes += malloc_usable_size(p);
  return static_cast<u8*>(p);
}
}  // namespace vexo

extern "C" {

u8* vexo_dmalloc(u32 size) {
  ++vexo_counter;
  if (g_fail_after >= 0 && g_fail_after-- == 0) return nullptr;
  void* p = malloc(size);
  if (p) g_bytes += malloc_usable_size(p);
  return static_cast<u8*>(p);
}

void vexo_dfree(void* p) {
  --vexo_counter;
  if (p) g_bytes -= malloc_usable_size(p);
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
