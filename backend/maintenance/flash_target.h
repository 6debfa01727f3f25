// The controller as the update procedures see it: the command address of the
// update (the controller's first function, the domain and port of the action,
// the path of the controller's commands), the two flash commands, and a note
// of a rebuild of the tree under any command sent for it.
#pragma once

#include "backend/adapter/command.h"
#include "backend/maintenance/ufi_format.h"

namespace vexo::maintenance {

struct FlashTarget {
  hm_node* controller = nullptr;
  vexo::adapter::CommandAddress address;

  // Runs `call` (a firmware command, or a read that may send one) through the
  // command helper; its status. A rebuild under it is noted.
  template <class Call>
  u32 run(Call&& call) const {
    const vexo::adapter::CommandResult r = vexo::adapter::send_call(std::forward<Call>(call));
    rebuilt_ = rebuilt_ || r.rebuilt;
    return r.status;
  }
  // Sends one command of the wrapper shapes of the command helper to the
  // target's address; its status. A rebuild under it is noted.
  template <class... Args>
  u32 send(Args&&... args) const {
    const vexo::adapter::CommandResult r = vexo::adapter::send(address, std::forward<Args>(args)...);
    rebuilt_ = rebuilt_ || r.rebuilt;
    return r.status;
  }
  // Writes one component (flash write request: operation 1, optype, size,
  // offset word, data) through the chunked flash writer. Its result: 0, the
  // raw firmware status of the refused chunk, 336, 337, or 1.
  u32 write(u32 optype, Bytes data, u32 offset_word, bool offset_flag) const;
  // Asks for the 4 bytes at flash_offset of component optype. The raw
  // firmware status (0: *value holds them), or 1.
  u32 query(u32 optype, u32 flash_offset, u32* value) const;
  // A property of the controller, read through its handler; 0 or its status.
  u32 controller_property(const char* name, char value[256]) const;
  // The tree was built again under a command: touch none of its nodes.
  bool rebuilt() const { return rebuilt_; }

 private:
  mutable bool rebuilt_ = false;
};

// The target of a maintenance action of a controller group: its first iSCSI
// function, else its first NIC function, with the domain and port number of
// the action node (both 0 for an action of the controller) and the path of
// the controller's commands. False when the controller has no function.
bool target_of(hm_node* controller, hm_node* action, FlashTarget* target);

}  // namespace vexo::maintenance
