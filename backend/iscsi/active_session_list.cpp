/*
 * Fetches a function's active session list into a buffer the caller's list owns, and reads the
 * count and the handles out of it. A span from handles points into that buffer, so it ends with
 * the list or its next read.
 */
#include "backend/iscsi/active_session_list.h"

#include <cstring>

#include "backend/iscsi/target_params.h"
#include "transport/commands.h"
#include "transport/records/iscsi_login_records.h"

namespace vexo::iscsi {

i32 ActiveSessionList::count() const {
  i32 n = 0;
  if (buffer && *buffer && bytes >= sizeof n) std::memcpy(&n, buffer->get(), sizeof n);
  return n;
}

std::span<const u32> ActiveSessionList::handles() const {
  if (!buffer || !*buffer) return {};
  return active_sessions({buffer->get(), bytes});
}

std::optional<u32> read_active_session_list(const vexo::adapter::CommandAddress& a, u32 query_word,
                                            ActiveSessionList& list) {
  u8 query[12] = {};
  std::memcpy(query, &query_word, sizeof query_word);
  u16 size = 0;
  const vexo::adapter::CommandResult q = vexo::adapter::send_call(
      [&] { return ioctl_get_activesessionidbuffersize(a.index(), query, &size, a.domain, a.port); });
  if (q.rebuilt) return 1;
  if (q.status != 0 || size == 0) {
    pdebug(kBackend, 4, "session_buffer_size = 0\n");
    vexo::set_status(vexo::Status::InsufficientBuffer);
    // The status can be 0 here when just the size was 0, so a caller must test whether a value
    // came back, not whether it is nonzero.
    return q.status;
  }
  // The request word is written into this buffer, so it holds at least a whole head even if the
  // firmware reports less.
  if (size < sizeof(active_session_list_head)) size = sizeof(active_session_list_head);
  list.buffer.emplace(size);
  list.bytes = size;
  if (!*list.buffer) return vexo::fail(vexo::Status::MemoryAllocationFailed);
  u8* bytes = list.buffer->get();
  std::memcpy(bytes, &kActiveSessionRequest, sizeof kActiveSessionRequest);
  const vexo::adapter::CommandResult r = send(a, ioctl_get_activesessionid, bytes, size);
  if (r.rebuilt) return 1;
  if (r.status != 0) return vexo::fail(vexo::Status::ActiveSessionIdsFailed);
  return std::nullopt;
}

}  // namespace vexo::iscsi
