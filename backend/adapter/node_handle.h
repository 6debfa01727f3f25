// The backend's record hung on a group (hm_group::handle): four u32 words.
// Word 0 is the function index of the PCI function whose commands serve the
// group (0 where the group only refines an address found further up); word 1
// is a firmware handle; words 2 and 3 belong to the group kind:
//
//   iSCSIPhysicalHBA, NICPhysicalHBA  function index
//   TCPIPConfiguration                function index, interface id
//   Session                           function index, session handle, 0, portal group tag
//   Connection                        0, connection id
//   LUN                               0, LUN bytes 0-3, LUN bytes 4-7 (big-endian), session handle
//   PortDiscoveryAndConfiguration     the serving function's record itself (shared, never freed here)
//
// The backend allocates every record with vexo_dmalloc and frees it before the
// group goes (the engine never frees it).
#pragma once

#include <cstddef>

#include "engine/hm.h"

struct node_handle {
  u32 function_index;
  u32 handle;
  u32 word2;
  u32 word3;
};
static_assert(sizeof(node_handle) == 16);
static_assert(offsetof(node_handle, function_index) == 0 && offsetof(node_handle, handle) == 4 &&
              offsetof(node_handle, word2) == 8 && offsetof(node_handle, word3) == 12);

namespace vexo::adapter {
// A new zeroed record with word 0 = index, or none when memory runs out.
node_handle* new_node_handle(u32 function_index);
}  // namespace vexo::adapter
