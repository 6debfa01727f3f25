// What every port handler shares: the command address of a node below a
// port group, one way to send a command and notice a rebuilt tree, and the
// small answers (cached value, "N/A" on a virtual function).
#pragma once

#include <string_view>

#include "backend/adapter/addressing.h"
#include "backend/adapter/command_guard.h"
#include "backend/port/port_status.h"
#include "engine/hm.h"

namespace vexo::port {

inline constexpr u32 kBackend = 2;

// Address of every command of a node below a port group: function index of
// the port's function, domain 0, the port group's PortNumber, the port's
// protocol (1 iSCSI, 2 NIC, 4 none) and the controller instance.
struct PortAddress {
  u32 index = 0;
  u8 domain = 0;
  u8 port = 0;
  u32 protocol = VEXO_PROTO_NONE;
  i32 controller = 0;
};
PortAddress address_of(hm_node* node);
// The address given as its parts; the protocol from the controller's port bitmap.
PortAddress port_address(u32 index, u32 port, u32 domain, u32 controller);

// The result of one command: its status, and whether the tree was rebuilt
// meanwhile (then the handler returns 1 at once and touches no node it found
// before the command).
struct Sent {
  u32 status;
  bool rebuilt;
};
using Wrapper = u32 (*)(u32 index, void* record, u8 domain, u8 port_number, u32 protocol);
template <typename Record>
Sent send(Wrapper wrapper, const PortAddress& a, Record& record, u32 protocol) {
  const adapter::RebuildGuard guard;
  const u32 status = wrapper(a.index, &record, a.domain, a.port, protocol);
  return {status, guard.rebuilt()};
}
template <typename Record>
Sent send(Wrapper wrapper, const PortAddress& a, Record& record) {
  return send(wrapper, a, record, a.protocol);
}

// A command's outcome for its handler: 0 when it succeeded; 1 after a rebuilt
// tree; otherwise logs `line` (when given) at level 3 (with the function's
// name for its "%s", when given), sets the status and gives the command's
// status.
u32 checked(const Sent& sent, PortStatus status, const char* line, const char* function);

// Copies the cached value of the property into the client's buffer; 0.
u32 answer(hm_node* property, char* buffer);
// The cached value of `name` in `group` into the buffer; 1 without it.
u32 answer_named(hm_node* group, const char* name, char* buffer);
// "N/A" into the buffer and status 256; 1.
u32 refuse_on_vf(char* buffer);
// The group `levels` parents above a node, or none.
hm_node* ancestor(hm_node* node, int levels);
// The nearest group of that name at or above a node, or none.
hm_node* enclosing(hm_node* node, std::string_view name);
// Case-insensitive name test of a node.
bool named(const hm_node* node, std::string_view name);
// The property's name (its kind name).
inline std::string_view name_of(const hm_node* node) { return node && node->name ? node->name : ""; }

// "Yes"/"No" and "True"/"False" of a flag.
inline const char* yes_no(bool b) { return b ? "Yes" : "No"; }
inline const char* true_false(bool b) { return b ? "True" : "False"; }
inline const char* enabled_disabled(bool b) { return b ? "Enabled" : "Disabled"; }

}  // namespace vexo::port
