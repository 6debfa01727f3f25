// Tag allocation inside the engine: lowest free tag first.
#pragma once

#include "engine/hm.h"

namespace vexo::engine {
// Lowest free tag of h, growing the table when it is full; -1 when no tag can
// be had. The tag is not yet marked.
i32 take_tag(hm_hierarchy* h);
// The lowest tag of h that may be free (every tag below it is taken), for
// callers that take tags in a row; none when h is not registered.
u32* lowest_free_of(hm_hierarchy* h);
// take_tag and mark_tag at once.
i32 claim_tag(hm_hierarchy* h, hm_node* node);
void mark_tag(hm_hierarchy* h, u32 tag, hm_node* node);
// Marks the count tags from first (the lowest free tag), growing the table
// as far as they need, as taking them one by one would: 1 when all of them
// were free; 0 (nothing changed) when one is taken or lies beyond what the
// table may hold; -1 when memory ran out (the table may have grown). Their
// node table entries are the caller's to fill.
i32 take_run(hm_hierarchy* h, u32 first, u32 count);
void release_tag(hm_hierarchy* h, u32 tag);
}  // namespace vexo::engine
