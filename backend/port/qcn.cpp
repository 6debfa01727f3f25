// QCN (congestion notification) settings of a port, from the QCN word and bit
// maps of the version-1 DCBX configuration record.
#include <cstring>

#include "backend/adapter/prop_util.h"
#include "backend/port/dcbx_codec.h"
#include "backend/port/dcbx_commands.h"
#include "backend/port/number_text.h"
#include "backend/port/port_common.h"
#include "backend/port/port_handlers.h"

using vexo::adapter::same_text;
using namespace vexo::port;

namespace {

constexpr u32 kUnknownQcn = 327;

// A group with any name but these two is read as the operational view.
dcbx_view qcn_view(const hm_node* group) {
  if (named(group, "AdministratorQCNSetting")) return DCBX_VIEW_ADMIN;
  if (named(group, "PeerQCNSetting")) return DCBX_VIEW_PEER;
  return DCBX_VIEW_OPERATIONAL;
}

u32 flag(hm_node* g, const char* name, u32 word, u32 bit) { return set_prop_val(g, name, "%s", yes_no(word & bit)); }

}  // namespace

extern "C" {

// Refreshes all QCN properties of one group from a single read; the group's name selects both the
// view and the set of properties. A failed command returns its own status, which
// handle_update_qcn_props inspects, while a missing group or a rebuilt tree gives 1.
u32 VEXO_get_QCN_props(u32 index, u32 port, u32 domain, hm_node* group, u32 controller) {
  if (!group) return 1;
  const PortAddress a = port_address(index, port, domain, controller);
  dcbx_cfg_params_v1 r{};
  const Sent sent = read_dcbx_v1(a, qcn_view(group), r);
  // After a rebuild the group pointer may be stale, so nothing is written through it.
  if (sent.rebuilt) return 1;
  if (sent.status != 0) {
    pdebug(kBackend, 3, "%s:Get DCBX CFG command failed with status 0x%x.\n", "VEXO_get_QCN_props", sent.status);
    set_status(Status::DcbxGetFailed);
    return sent.status;
  }
  const u32 q = r.v0.body.qcn_state;
  pdebug(kBackend, 6, "%s:qcn_state = 0x%x\n", "VEXO_get_QCN_props", q);
  pdebug(kBackend, 6, "%s:cnpv = 0x%x ready = 0x%x\n", "VEXO_get_QCN_props", r.qcn.cnpv_bv, r.qcn.ready_bv);
  if (named(group, "AdministratorQCNSetting")) {
    flag(group, "Enabled", q, kFeatureEnabled);
    flag(group, "Advertise", q, kFeatureAdvertise);
    flag(group, "Willing", q, kFeatureWilling);
  } else if (named(group, "PeerQCNSetting")) {
    flag(group, "Enabled", q, kFeatureEnabled);
    flag(group, "Willing", q, kFeatureWilling);
    flag(group, "Advertise", q, kFeatureAdvertise);
    flag(group, "Error", q, kFeatureError);
    set_prop_val(group, "ReadyBitMap", "0x%x", r.qcn.ready_bv);
  } else {
    // The no-operational-mode bit wins over the enabled bit: with both set the text is N/A.
    const char* mode = (q & kFeatureNoOperationalMode) ? "N/A" : true_false(q & kFeatureEnabled);
    set_prop_val(group, "OperationalMode", "%s", mode);
    flag(group, "Error", q, kFeatureError);
    flag(group, "Synced", q, kFeatureSynced);
    set_prop_val(group, "ReadyBitMap", "0x%x", r.qcn.ready_bv);
  }
  set_prop_val(group, "CNPVBitMap", "0x%x", r.qcn.cnpv_bv);
  return 0;
}

// Changes one administrator setting by reading the whole record, altering one field and writing
// the record back, so the other DCBX settings keep the values just read.
u32 VEXO_set_QCN_props(u32 index, u32 port, u32 domain, hm_node* property, const char* value, u32 controller) {
  if (!value || !property) return 1;
  const PortAddress a = port_address(index, port, domain, controller);
  dcbx_cfg_params_v1 r{};
  Sent sent = read_dcbx_v1(a, DCBX_VIEW_ADMIN, r);
  if (const u32 r = checked(sent, Status::DcbxGetFailed, "%s:Failed to get DCBX CFG params.\n", "VEXO_set_QCN_props"))
    return r;
  pdebug(kBackend, 6, "%s:qcn_state = 0x%x\n", "VEXO_set_QCN_props", r.v0.body.qcn_state);
  dcbx_cfg_write_v1 w = dcbx_write_request_v1(r);
  const std::string_view name = name_of(property);
  const u32 bit = same_text(name, "Willing")     ? kFeatureWilling
                  : same_text(name, "Advertise") ? kFeatureAdvertise
                  : same_text(name, "Enabled")   ? kFeatureEnabled
                                                 : 0;
  // The three flags share one word, so only the bit of the named property changes: "Yes" sets it
  // and other text clears it. A name that is neither a flag nor CNPVBitMap leaves the request as
  // it was read.
  if (bit) {
    const u32 q = w.v0.body.qcn_state;
    w.v0.body.qcn_state = same_text(value, "Yes") ? (q | bit) : (q & ~bit);
  } else if (same_text(name, "CNPVBitMap")) {
    const auto number = parse_c_number(value);
    if (!number) return fail(Status::InvalidValueTitleCase);
    // The map is one byte wide. Without this check 256 would be narrowed to 0 and clear every
    // priority.
    if (*number > 0xFF) {
      set_status_fmt(Status::ValueOutOfRange, 0, 0xFF);
      return 1;
    }
    pdebug(kBackend, 6, "%s:value = %.255s number = %u\n", "VEXO_set_QCN_props", value, *number);
    w.qcn.cnpv_bv = static_cast<u8>(*number);
  }
  pdebug(kBackend, 6, "%s:request qcn_state = 0x%x cnpv = 0x%x\n", "VEXO_set_QCN_props",
         static_cast<u32>(w.v0.body.qcn_state), w.qcn.cnpv_bv);
  sent = write_dcbx_v1(a, w);
  if (const u32 r = checked(sent, Status::DcbxSetFailed, "%s:Failed to Set DCBX CFG params.\n", "VEXO_set_QCN_props"))
    return r;
  return 0;
}

// Serves reads and writes of one QCN property. A get refreshes the whole group and then answers
// for the property; a set goes to the firmware first and reaches the tree only when that succeeds.
// Other operations return 0 without doing anything.
u32 handle_update_qcn_props(hm_node* property, char* buffer, u32 op) {
  hm_node* group = property->parent;
  // The controller is looked up four levels above the settings group; a property placed less deep
  // ends here.
  hm_node* controller = ancestor(group, 4);
  if (!controller) return 1;
  const u32 sw = get_sw_type(controller);
  // Tested before the operation is looked at, so reads and writes are both refused on these types.
  if (sw == SW_TYPE_SW2 || sw == SW_TYPE_SW3 || sw == SW_TYPE_VELKOR) return fail(Status::QcnNotSupported);
  const PortAddress a = address_of(property);
  if (op == PROP_OP_GET) {
    // The text stays in the buffer if the get below fails and returns without an answer.
    if (vm_flag) std::strcpy(buffer, "N/A");
    const Sent call = vexo::adapter::send_call(
        [&] { return VEXO_get_QCN_props(a.index(), a.port, a.domain, group, static_cast<u32>(a.controller)); });
    // VEXO_get_QCN_props reports a rebuild as a plain 1, so the flag is needed to tell it from a
    // failure after which property and group may still be used.
    if (call.rebuilt) return 1;
    const u32 r = call.status;
    if (r == 0) return answer(property, buffer);
    pdebug(kBackend, 3, "%s:VEXO_get_QCN_props failed with status %u.\n", "handle_update_qcn_props", r);
    // For the operational group this one status is not treated as an error: the mode becomes N/A
    // and the property is answered, with the result of that write returned. The other groups
    // return the status.
    if (named(group, "OperationalQCNSettings") && r == kUnknownQcn) {
      const u32 w = set_prop_val(group, "OperationalMode", "N/A");
      answer(property, buffer);
      return w;
    }
    return r;
  }
  if (op != PROP_OP_SET) return 0;
  if (vm_flag) return fail(Status::VirtualFunctionUnsupported);
  const Sent call = vexo::adapter::send_call([&] {
    return VEXO_set_QCN_props(a.index(), a.port, a.domain, property, buffer, static_cast<u32>(a.controller));
  });
  if (call.rebuilt) return 1;
  const u32 r = call.status;
  if (r != 0) {
    pdebug(kBackend, 3, "%s:VEXO_set_QCN_props failed with status %u.\n", "handle_update_qcn_props", r);
    return r;
  }
  // The node takes the text only after the write succeeded, cut to 255 characters.
  set_prop_val(group, property->name, "%.255s", buffer);
  return 0;
}

}  // extern "C"
