// What every port handler shares: the command address of a node below a
// port group, one way to send a command and notice a rebuilt tree, and the
// small answers (cached value, "N/A" on a virtual function).
#pragma once

#include <string_view>

#include "backend/adapter/addressing.h"
#include "backend/adapter/command.h"
#include "engine/hm.h"

namespace vexo::port {

// Address of every command of a node below a port group: function index of
// the port's function, domain 0, the port group's PortNumber, the controller
// instance, and the port's own path (1 iSCSI, 2 NIC, 4 none) from the
// controller's port bitmap.
using PortAddress = adapter::CommandAddress;
PortAddress address_of(hm_node* node);
// The address given as its parts; the path from the controller's port bitmap.
PortAddress port_address(u32 index, u32 port, u32 domain, u32 controller);

// The result of one command: its status, and whether the tree was rebuilt
// meanwhile (then the handler returns 1 at once and touches no node it found
// before the command).
using Sent = adapter::CommandResult;
template <typename Record>
Sent send(adapter::FixedPathCommand wrapper, const PortAddress& a, Record& record) {
  return adapter::send(a, wrapper, &record);
}

// A command's outcome for its handler: 0 when it succeeded; 1 after a rebuilt
// tree; otherwise logs `line` (when given) at level 3 (with the function's
// name for its "%s", when given), sets the status and gives the command's
// status.
u32 checked(const Sent& sent, Status status, const char* line, const char* function);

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

using vexo::Status;

// "Yes"/"No" and "True"/"False" of a flag.
inline const char* yes_no(bool b) { return b ? "Yes" : "No"; }
inline const char* true_false(bool b) { return b ? "True" : "False"; }
inline const char* enabled_disabled(bool b) { return b ? "Enabled" : "Disabled"; }

}  // namespace vexo::port
