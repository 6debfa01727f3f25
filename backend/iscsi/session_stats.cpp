/*
 * Refreshes a session's counters by asking the firmware for the attributes of its active sessions
 * in batches and storing the entry whose handle equals the session's own. The property handler
 * passes get_ssnAttr_Params to read_statistics as the refresh step. The active session list has to
 * be read first, because it supplies the handles that each request carries. One buffer serves in
 * turn for a request and its answer, and the search ends at the first matching entry, so later
 * batches are then not sent.
 */
#include "backend/iscsi/session_stats.h"

#include <cstring>
#include <span>
#include <string>

#include "backend/adapter/command.h"
#include "backend/adapter/node_handle.h"
#include "backend/adapter/prop_util.h"
#include "backend/iscsi/active_session_list.h"
#include "backend/iscsi/interface.h"
#include "backend/iscsi/statistics_group.h"
#include "transport/commands.h"
#include "transport/records/iscsi_login_records.h"
#include "transport/records/iscsi_stats_records.h"

namespace {

using vexo::adapter::child_group;
using vexo::adapter::field_text;

// The entries of an answer, as many as it counts and the buffer holds.
std::span<const session_attribs_entry> answered_entries(const u8* buffer) {
  session_attribs_head head;
  std::memcpy(&head, buffer, sizeof head);
  u32 count = head.count;
  // The count comes from the answer, so it is capped before it sizes the span; otherwise the
  // caller's loop could run past the room for entries.
  if (count > kSessionAttribsRoom) {
    pdebug(kBackend, 3, "%s:entry count %u cut to %u\n", "get_ssnAttr_Params", count, kSessionAttribsRoom);
    count = kSessionAttribsRoom;
  }
  // The span points into the caller's buffer and is valid only until that buffer is cleared for
  // the next batch or released.
  return {reinterpret_cast<const session_attribs_entry*>(buffer + sizeof head), count};
}

// Results are OR-ed, so one failed write does not keep the remaining values from being stored;
// nonzero means at least one failed.
u32 store_entry(hm_node* group, const session_attribs_entry& e) {
  // The counters are unsigned 32-bit words; the octet counts show their low word.
  const std::string alias(field_text(e.target_alias));
  u32 w = set_prop_val(group, "SessionDirection", "%u", e.direction);
  w |= set_prop_val(group, "SessionTargetAlias", "%s", alias.c_str());
  w |= set_prop_val(group, "CmdPdus", "%u", e.command_pdus);
  w |= set_prop_val(group, "RspPdus", "%u", e.response_pdus);
  w |= set_prop_val(group, "TxDataOctetsHigh", "%u", static_cast<u32>(e.tx_data_octets));
  w |= set_prop_val(group, "RxDataOctetsHigh", "%u", static_cast<u32>(e.rx_data_octets));
  w |= set_prop_val(group, "DigestErrors", "%u", e.digest_errors);
  w |= set_prop_val(group, "CxnTimeoutErrors", "%u", e.connection_timeout_errors);
  return w;
}

}  // namespace

extern "C" {

u32 get_ssnAttr_Params(u32 function_index, u8 domain, u8 port, hm_node* session) {
  if (!session) return 1;
  const vexo::adapter::CommandAddress a = vexo::iscsi::iscsi_address(function_index, domain, port);
  vexo::iscsi::ActiveSessionList list;
  if (const std::optional<u32> stop = vexo::iscsi::read_active_session_list(a, kActiveSessionRequest, list))
    return *stop;
  vexo::adapter::FirmwareBuffer<u8> buffer(kSessionAttribsBufferBytes);
  if (!buffer) return vexo::fail(vexo::Status::MemoryAllocationFailed);
  if (list.count() < 1) return 0;
  const std::span<const u32> handles = list.handles();
  // With batches of fifty, 120 handles go out as 50, 50 and 20, starting at 0, 50 and 100.
  for (size_t first = 0; first < handles.size(); first += kSessionAttribsBatch) {
    const std::span<const u32> batch = handles.subspan(first, std::min<size_t>(kSessionAttribsBatch, handles.size() - first));
    // Clearing removes the previous answer, so a short last batch carries no leftover entries
    // behind its handles.
    std::memset(buffer.get(), 0, kSessionAttribsBufferBytes);
    const session_attribs_head head{kSessionAttribsMagic, static_cast<u32>(batch.size())};
    std::memcpy(buffer.get(), &head, sizeof head);
    std::memcpy(buffer.get() + sizeof head, batch.data(), batch.size_bytes());
    const vexo::adapter::CommandResult r = send(a, ioctl_get_SsnAttr_params, buffer.get(), kSessionAttribsBufferBytes);
    if (r.rebuilt) return 1;
    if (r.status != 0) {
      pdebug(kBackend, 3, "%s:ioctl_get_SsnAttr_params failed, status = %u\n", "get_ssnAttr_Params", r.status);
      // A closed session keeps its own status, and other failures are recorded as
      // SessionAttributesFailed; the return value is the raw command status either way.
      vexo::set_status(r.status == vexo::status_code(vexo::Status::SessionClosed) ? vexo::Status::SessionClosed
                                                                                 : vexo::Status::SessionAttributesFailed);
      return r.status;
    }
    const node_handle* h = session->u.group->handle;
    if (!h) return 0;
    for (const session_attribs_entry& e : answered_entries(buffer.get())) {
      // Entries are matched by handle and not by position, so the order of the answer does not
      // matter.
      if (e.session_handle != h->handle) continue;
      hm_node* group = child_group(session, "iSCSISessionStatistics");
      if (!group) return 1;
      return store_entry(group, e) ? 1 : 0;
    }
  }
  pdebug(kBackend, 4, "%s:session_handle %u is not active\n", "get_ssnAttr_Params",
         session->u.group->handle ? session->u.group->handle->handle : 0);
  return 1;
}

u32 handle_SsnAttr_properties(hm_node* property, char* buffer, u32) {
  return vexo::iscsi::read_statistics(property, buffer, get_ssnAttr_Params);
}

}  // extern "C"
