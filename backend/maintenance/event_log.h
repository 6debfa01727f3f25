// The firmware event log: the EventLogEntry instances of a controller's
// EventLog group, loaded at start-up and by RefreshEventLog and ClearEventLog.
#pragma once

#include "engine/hm.h"
#include "transport/records/maintenance_log_records.h"

extern "C" {
u32 VEXO_get_all_eventlog(hm_node* controller);
u32 get_eventlog_entries(i32 function_index, u8 domain, u8 port_number, hm_node* controller);
u32 Fill_EventLog_Entries(const event_log_buffer* buffer, hm_node* event_log);
u32 do_RefreshEventLog(hm_node* group, hm_node* action, char params[6][256]);
u32 do_ClearEventLog(hm_node* group, hm_node* action, char params[6][256]);
}

namespace vexo::maintenance {
// Description text of one entry into out (at most 255 characters).
void describe_event(const event_log_entry& entry, char (&out)[256]);
}  // namespace vexo::maintenance
