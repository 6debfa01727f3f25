// Failure-analysis (FAT) data of a controller: whether there are any
// (FATDataValid), reading them into a file and clearing them.
#pragma once

#include <functional>

#include "engine/hm.h"

extern "C" {
u32 handle_FATDataValid(hm_node* property, char* buffer, u32 op);
u32 do_RetrieveFATData(hm_node* group, hm_node* action, char params[6][256]);
u32 do_ClearFATData(hm_node* group, hm_node* action, char params[6][256]);
}

namespace vexo::maintenance {

// On Velkor the data are the adapter object "/dbg/dump.bin", read by the
// adapter-object reader: its size (0 none) and its bytes written to a file.
// The reader is the firmware update's (velkor_objects.h) unless another is
// installed.
struct VelkorObjectReader {
  std::function<u32(hm_node* controller, const char* object, u32& size)> size;
  std::function<u32(hm_node* controller, const char* object, const char* path)> append;
};
// Installs a reader in place of the update's (none: the update's again).
void set_velkor_object_reader(const VelkorObjectReader* reader);

}  // namespace vexo::maintenance
