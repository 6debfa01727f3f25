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
void release_tag(hm_hierarchy* h, u32 tag);
}  // namespace vexo::engine
