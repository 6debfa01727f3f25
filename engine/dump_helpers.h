// Helpers of the dump and the restore: paths, fields and lines.
#pragma once

#include "engine/records.h"

extern "C" {

u32 get_full_path(hm_node* node, char* out);
hm_node* internal_get_node_path(const char* path, u32 kind);
u32 vexo_split(char* s, char delimiter);
// 1 line read, 2 line longer than size (stream put back), 0 end, 3 stream not seekable.
u32 vexo_get_line(FILE* in, char* buffer, u32 size);
void enumerate_nodes(hm_node** table, hm_node* node);

}  // extern "C"

namespace vexo {
// Whether restore_hm is replaying a dump now: a handler may then leave out a
// write that would leave its value as it is.
bool restore_in_progress();
}  // namespace vexo
