// The controller as the update procedures see it: the command address of the
// update (the controller's first function) and the two flash commands, with
// the rebuild of the tree noticed after every command.
#pragma once

#include "backend/adapter/command_guard.h"
#include "backend/maintenance/ufi_format.h"

namespace vexo::maintenance {

struct FlashTarget {
  hm_node* controller = nullptr;
  u32 index = 0;
  u8 domain = 0;
  u8 port = 0;
  u32 protocol = 0;
  vexo::adapter::RebuildGuard guard;

  // Writes one component (flash write request: operation 1, optype, size,
  // offset word, data) through the chunked flash writer. Its result: 0, the
  // raw firmware status of the refused chunk, 336, 337, or 1.
  u32 write(u32 optype, Bytes data, u32 offset_word, bool offset_flag) const;
  // Asks for the 4 bytes at flash_offset of component optype. The raw
  // firmware status (0: *value holds them), or 1.
  u32 query(u32 optype, u32 flash_offset, u32* value) const;
  // The tree was built again during a command: touch none of its nodes.
  bool rebuilt() const { return guard.rebuilt(); }
};

}  // namespace vexo::maintenance
