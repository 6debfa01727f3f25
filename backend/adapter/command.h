// How a handler sends a firmware command.
//
//   CommandAddress a = command_address(function);   // index, domain, port, path
//   if (!a.valid()) return 1;
//   FirmwareBuffer<cntr_additional_attribs> buffer;
//   if (!buffer) return fail(Status::MemoryAllocationFailed);
//   const CommandResult r = send(a, ioctl_get_cnt_additional_attribs, buffer.get());
//   if (r.rebuilt) return 1;   // every node found before is gone
//   if (r.status != 0) ...
//
// A command on the NIC path may tear the tree down and build it again inside
// its own call (the NIC functions changed). The result says so: the handler
// then returns 1 at once, touches no node it found before the command and
// leaves the last status that the rebuilt start-up set.
#pragma once

#include <utility>

#include "engine/counted_buffer.h"
#include "transport/mailbox_record.h"
#include "engine/hm.h"

namespace vexo::adapter {

// The address of a firmware command, computed once from a node: the function
// index of the nearest node_handle, the domain (nearest LogicalHBA), the port
// number (nearest function or port group), the controller instance and the
// path that controller's commands take. A handler whose command addresses
// another place changes the fields it names.
struct CommandAddress {
  i32 function_index = -1;
  u8 domain = 0;
  u8 port = 0;
  i32 controller = 0;  // controller instance (wrappers that take the controller's path)
  u32 path = 0;        // protocol number of the path (wrappers that take one)

  bool valid() const { return function_index >= 0; }
  u32 index() const { return static_cast<u32>(function_index); }
};

CommandAddress command_address(hm_node* node);
// Domain and port number of a node, as a command header carries them.
u8 domain_of(hm_node* node);
u8 port_of(hm_node* node);

struct CommandResult {
  u32 status;    // the wrapper's library status
  bool rebuilt;  // the tree was built again under the command
  bool ok() const { return !rebuilt && status == 0; }
};

// Runs `call` (one firmware command, or a routine that sends some) and notes
// whether the tree was rebuilt under it.
template <class Call>
CommandResult send_call(Call&& call) {
  const u32 generation = tree_generation;
  const u32 status = std::forward<Call>(call)();
  return {status, tree_generation != generation};
}

// The wrapper shapes of transport/commands.h that handlers use.
using FixedPathCommand = u32 (*)(u32 index, void* record, u8 domain, u8 port_number, u32 protocol);
using FixedControllerCommand = u32 (*)(u32 index, void* record, u8 domain, u8 port_number, i32 controller);
using VarPathCommand = u32 (*)(u32 index, void* record, u16 length, u8 domain, u8 port_number, u32 protocol);
using VarControllerCommand = u32 (*)(u32 index, void* record, u16 length, u8 domain, u8 port_number, i32 controller);

// The iSCSI node's shapes: no path argument.
using FixedCommand = u32 (*)(u32 index, void* record, u8 domain, u8 port_number);
using VarCommand = u32 (*)(u32 index, void* record, u16 length, u8 domain, u8 port_number);
using Var32Command = u32 (*)(u32 index, void* record, u32 length, u8 domain, u8 port_number);

inline CommandResult send(const CommandAddress& a, FixedCommand command, void* record) {
  return send_call([&] { return command(a.index(), record, a.domain, a.port); });
}
inline CommandResult send(const CommandAddress& a, VarCommand command, void* record, u16 length) {
  return send_call([&] { return command(a.index(), record, length, a.domain, a.port); });
}
inline CommandResult send(const CommandAddress& a, Var32Command command, void* record, u32 length) {
  return send_call([&] { return command(a.index(), record, length, a.domain, a.port); });
}
inline CommandResult send(const CommandAddress& a, FixedPathCommand command, void* record) {
  return send_call([&] { return command(a.index(), record, a.domain, a.port, a.path); });
}
inline CommandResult send(const CommandAddress& a, FixedControllerCommand command, void* record) {
  return send_call([&] { return command(a.index(), record, a.domain, a.port, a.controller); });
}
inline CommandResult send(const CommandAddress& a, VarPathCommand command, void* record, u16 length) {
  return send_call([&] { return command(a.index(), record, length, a.domain, a.port, a.path); });
}
inline CommandResult send(const CommandAddress& a, VarControllerCommand command, void* record, u16 length) {
  return send_call([&] { return command(a.index(), record, length, a.domain, a.port, a.controller); });
}

// The one owning buffer of a firmware record: counted, zeroed, with room for
// the mailbox in front so that a command answered into it is sent in place
// (transport/mailbox_record.h).
template <class T = u8>
using FirmwareBuffer = vexo::transport::MailboxRecord<T>;

}  // namespace vexo::adapter
