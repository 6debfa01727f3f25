// The active session list of an iSCSI function as the firmware sizes it: the
// size query first, then a buffer of that size read whole.
#pragma once

#include <optional>
#include <span>

#include "backend/adapter/command.h"
#include "engine/hm.h"

namespace vexo::iscsi {

struct ActiveSessionList {
  std::optional<vexo::adapter::FirmwareBuffer<u8>> buffer;
  u32 bytes = 0;
  // The firmware's count as the signed number it is.
  i32 count() const;
  // The handles, as many as the firmware counted and the buffer holds.
  std::span<const u32> handles() const;
};

// Reads the list into `list`; the size query's first word is `query_word`
// (the list's own first word is always 0xC0). Nothing when it was read;
// otherwise what the
// caller returns, its status set: the size query's result when the query
// failed or gave 0 (status 31), 1 when memory ran out (16), when the list
// could not be read (84) or when the tree was rebuilt.
std::optional<u32> read_active_session_list(const vexo::adapter::CommandAddress& a, u32 query_word,
                                            ActiveSessionList& list);

}  // namespace vexo::iscsi
