/*
 * Ties ApplicationTLV groups in the property tree to slots of the firmware's table. Creation walks
 * the table, has the builder make a group for each slot in use, hangs the slot number on it and
 * writes its texts; tlv_entry_of later leads back from group to slot. The handles are reached only
 * through their groups, so they have to be freed while the groups still exist.
 */
#include "backend/port/tlv_instances.h"

#include <cstdio>

#include "backend/adapter/node_handle.h"
#include "backend/adapter/prop_util.h"
#include "backend/port/dcbx_codec.h"

namespace vexo::port {

std::optional<size_t> tlv_entry_of(const hm_node* instance) {
  if (!instance || instance->kind != NODE_GROUP) return std::nullopt;
  const node_handle* h = instance->u.group->handle;
  // Signed 64-bit holds both a full u32 and a negative instance number, so one range check covers
  // either source.
  const long long entry =
      h ? static_cast<long long>(h->word2) : static_cast<long long>(vexo::adapter::instance_of(instance));
  if (entry < 0 || entry >= static_cast<long long>(kDcbxAppTlvs)) return std::nullopt;
  return static_cast<size_t>(entry);
}

// The instance must be a group without a handle, since an old pointer would be overwritten and not
// freed.
bool hang_tlv_handle(hm_node* instance, u32 function_index, size_t entry) {
  node_handle* h = vexo::adapter::new_node_handle(function_index);
  if (!h) return false;
  h->word2 = static_cast<u32>(entry);
  instance->u.group->handle = h;
  return true;
}

void free_tlv_handle(hm_node* instance) {
  if (!instance || instance->kind != NODE_GROUP || !instance->u.group->handle) return;
  vexo_dfree(instance->u.group->handle);
  // Clearing the pointer makes a second call harmless.
  instance->u.group->handle = nullptr;
}

u32 write_tlv_properties(hm_node* instance, const dcbx_app_tlv& entry) {
  vexo::adapter::GroupWriter w(instance);
  u32 r = w.decimal("ProtocolSelector", entry.selector);
  r |= w.hex("ProtocolID", entry.protocol_id, 2);
  r |= w.hex("OUI", entry.oui, 2);
  r |= w.hex("PriorityBitMap", bitmap_of(entry.priority), 2);
  return r;
}

bool create_tlv_instances(hm_node* setting_group, Builder builder, const dcbx_cfg_body& body, u32 function_index,
                          hm_node* add_action) {
  // With slots 0 and 3 in use, the instances are numbered 0 and 1 but their handles hold 0 and 3.
  for (size_t i = 0; i < kDcbxAppTlvs; ++i) {
    const dcbx_app_tlv& entry = body.app[i];
    if (entry.in_use != 1) continue;
    hm_node* instance = nullptr;
    if (add_action) {
      char params[6][256] = {};
      vexo::adapter::decimal_text(entry.selector, params[0]);
      vexo::adapter::decimal_text(entry.protocol_id, params[1]);
      vexo::adapter::decimal_text(bitmap_of(entry.priority), params[2]);
      vexo::adapter::decimal_text(entry.oui, params[3]);
      instance = builder(setting_group, setting_group, add_action, params);
    } else {
      instance = builder(setting_group, nullptr, nullptr, nullptr);
    }
    // Instances made for earlier slots stay in the tree.
    if (!instance) return false;
    // Not fatal: the instance remains, and tlv_entry_of falls back to its number.
    if (!hang_tlv_handle(instance, function_index, i))
      pdebug(2, 3, "%s:No memory for the handle of ApplicationTLV entry %zu.\n", "create_tlv_instances", i);
    write_tlv_properties(instance, entry);
  }
  return true;
}

void free_port_tlv_handles(hm_node* port_group) {
  hm_node* groups = vexo::adapter::child_group(vexo::adapter::child_group(port_group, "DCBX"), "ApplicationTLVGroups");
  for (const char* setting : {"AdministratorTLVSetting", "PeerTLVSetting", "OperationalTLVSettings"}) {
    // Only handles are freed, so the walk over the nodes is not disturbed; returning true carries
    // it on to the next instance.
    vexo::adapter::for_each_instance(vexo::adapter::child_group(groups, setting), "ApplicationTLV", [](hm_node* tlv) {
      free_tlv_handle(tlv);
      return true;
    });
  }
}

}  // namespace vexo::port
