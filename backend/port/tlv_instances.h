// ApplicationTLV instances and the table entries they show. Instances are
// numbered from 0 in creation order, while entries keep their places in the
// firmware's table: each instance carries its entry index in word 2 of its
// node_handle (word 0 is the port's function index), and reads, writes and
// deletes use that entry.
#pragma once

#include <optional>

#include "engine/hm.h"
#include "transport/records/dcb_records.h"

namespace vexo::port {

using Builder = hm_node* (*)(hm_node* parent, hm_node* persist_parent, hm_node* persist_action, char params[6][256]);

// The entry an instance shows: its handle's entry index, else (no handle) its
// instance number; none outside the table.
std::optional<size_t> tlv_entry_of(const hm_node* instance);

// Hangs a new handle {function index, 0, entry, 0} on the instance; false
// when memory runs out (the instance then shows entry [instance number]).
bool hang_tlv_handle(hm_node* instance, u32 function_index, size_t entry);
// Frees the handle of an instance (before it is deleted on its own).
void free_tlv_handle(hm_node* instance);

// ProtocolSelector, ProtocolID, OUI and PriorityBitMap of an entry; the OR of
// the writes.
u32 write_tlv_properties(hm_node* instance, const dcbx_app_tlv& entry);

// Instances for every entry in use, in entry order, each with its
// properties. False when a creation failed. With the administrator's
// AddApplicationTLV action the instances are persistent as that action makes
// them (on the setting group, with the entry's ProtocolSelector, ProtocolID,
// PriorityBitMap and OUI in decimal); without one they are plain.
bool create_tlv_instances(hm_node* setting_group, Builder builder, const dcbx_cfg_body& body, u32 function_index,
                          hm_node* add_action = nullptr);

// Frees the handles of every ApplicationTLV instance of the three setting
// groups of a port (the tree's tear-down).
void free_port_tlv_handles(hm_node* port_group);

}  // namespace vexo::port
