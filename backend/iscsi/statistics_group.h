// What the handlers of the statistics groups share (iSCSIStatistics of a
// LogicalHBA, iSCSISessionStatistics of a Session): the LogicalHBA's group,
// and one read of a property that refreshes the values of its record from the
// firmware before answering the property's own cached value.
#pragma once

#include "backend/adapter/command.h"
#include "backend/iscsi/interface.h"
#include "engine/hm.h"

namespace vexo::iscsi {

// A reader of one statistics record: (function index, domain, port, the
// group's owner: LogicalHBA or Session) -> 0, or non-zero when the command or
// a store failed.
using StatisticsReader = u32 (*)(u32 function_index, u8 domain, u8 port, hm_node* owner);

// The iSCSIStatistics group of a LogicalHBA, or none.
hm_node* statistics_group(hm_node* lhba);

// The property's owner (its grandparent) refreshed through the reader at
// the property's command address; then the cached value into the 256-byte
// buffer and 0, or 1 when the reader failed.
u32 read_statistics(hm_node* property, char* buffer, StatisticsReader reader);

// Reads one statistics record (fixed size) of the function into `record`,
// zeroed first: 0; 1 when memory ran out (16), when the tree was rebuilt, or
// when the command failed (`failure` set, the command named in the log).
template <class Record, class Wrapper>
u32 fetch_statistics(u32 function_index, u8 domain, u8 port, Wrapper wrapper, const char* command,
                     vexo::Status failure, const vexo::adapter::FirmwareBuffer<Record>& record) {
  if (!record) return vexo::fail(vexo::Status::MemoryAllocationFailed);
  const vexo::adapter::CommandResult r = send(iscsi_address(function_index, domain, port), wrapper, record.get());
  if (r.rebuilt) return 1;
  if (r.status == 0) return 0;
  pdebug(kBackend, 3, "%s failed, status = %u\n", command, r.status);
  return vexo::fail(failure);
}

}  // namespace vexo::iscsi
