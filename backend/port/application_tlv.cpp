// Application TLVs of a port: the refresh of the three TLV setting groups and
// the administrator's AddApplicationTLV and DeleteApplicationTLV, through the
// version-1 record or, on firmware that does not know it, version 0.
#include <cstdio>
#include <cstdlib>

#include "backend/adapter/prop_util.h"
#include "backend/port/dcbx_codec.h"
#include "backend/port/dcbx_commands.h"
#include "backend/port/number_text.h"
#include "backend/port/port_common.h"
#include "backend/port/port_handlers.h"
#include "backend/port/tlv_instances.h"
#include "hierarchy/builders.h"

using namespace vexo::port;

namespace {

// The version-1 read's status that makes add and delete turn to the version-0 record; other
// failures are reported as they are.
constexpr u32 kUnknownForm = 213;
constexpr u32 kMaxProtocolId = 0xFFFF;
// Kept as decimal text because it goes through the same parser as the client's parameter.
constexpr const char* kDefaultOui = "6945";  // 0x1B21

// Rows of params for an add; a delete reads its instance number from row 0 instead.
enum Param { kSelector = 0, kProtocolId = 1, kBitMap = 2, kOui = 3 };

// Replaces the group's instances with those of the view just read. The read comes before the
// purge, so when it fails the old instances stay.
u32 refresh(hm_node* group, dcbx_view view, Builder builder, bool vf_check) {
  if (!group) return 1;
  // With vf_check set, a virtual function gets success at once: no command is sent and the
  // instances are left alone.
  if (vf_check && vm_flag) return 0;
  const PortAddress a = address_of(group);
  dcbx_cfg_params answer{};
  const Sent sent = read_dcbx(a, view, answer);
  if (sent.rebuilt) return 1;
  if (sent.status != 0) {
    pdebug(kBackend, 3, "%s:Failed to get DCBX CFG params.\n", "group_ApplicationTLV");
    return fail(Status::DcbxGetFailed);
  }
  // The engine frees each instance's handle with it.
  if (purge_nodes_within(group, "ApplicationTLV") != 0) return 1;
  return create_tlv_instances(group, builder, answer.body, a.index()) ? 0 : 1;
}

// Counts the instances in the tree, which add_entry checks as well as looking for a free entry in
// the record.
size_t instance_count(hm_node* group) {
  size_t n = 0;
  vexo::adapter::for_each_instance(group, "ApplicationTLV", [&n](hm_node*) {
    ++n;
    return true;
  });
  return n;
}

// What an add puts into its entry, checked before any command.
struct NewTlv {
  u16 protocol_id = 0;
  u8 selector = 0;
  u32 oui = 0;
  u8 bitmap = 0;
};

// Fills tlv only once every check has passed. In the returns with a comma, fail() sets the status
// and the function's value is false.
bool parse_new_tlv(char params[6][256], NewTlv* tlv) {
  const auto bitmap = parse_c_number(params[kBitMap]);
  if (!bitmap) return fail(Status::DcbxBitMapInvalid), false;
  // The entry keeps 8 bits: without this test 0x100 would be cut to 0 by the cast below.
  if (*bitmap > 0xFF) {
    set_status_fmt(Status::PortParamOutOfRange, "PriorityBitMap", 0, 0xFF);
    return false;
  }
  // An empty parameter takes the default; text that is present but does not parse is refused.
  const auto oui = parse_c_number(params[kOui][0] ? params[kOui] : kDefaultOui);
  if (!oui) return fail(Status::DcbxOuiInvalid), false;
  // The entry holds 16 bits: a larger identifier would name another protocol.
  const unsigned long id = std::strtoul(params[kProtocolId], nullptr, 10);
  // 70000, for example, would be stored as 4464. A text such as -1 wraps to a huge value in
  // strtoul and is refused here too.
  if (id > kMaxProtocolId) {
    set_status_fmt(Status::PortParamOutOfRange, "ProtocolID", 0, static_cast<int>(kMaxProtocolId));
    return false;
  }
  tlv->protocol_id = static_cast<u16>(id);
  tlv->selector = static_cast<u8>(std::strtoul(params[kSelector], nullptr, 10));
  tlv->oui = *oui;
  tlv->bitmap = static_cast<u8>(*bitmap);
  return true;
}

// Steps shared by both record versions once the write request is built: the
// free entry, the write (counting the entries in use with the new one), the
// persistent instance.
template <typename Send>
u32 add_entry(hm_node* group, hm_node* action, char params[6][256], const NewTlv& tlv, const PortAddress& a,
              dcbx_cfg_write& request, Send&& write) {
  // request is the record that write() sends, either the whole version-0 request or the v0 part of
  // the version-1 one. Changes made through it therefore reach the command without being handed
  // over.
  dcbx_cfg_body& body = request.body;
  const auto entry = first_free_tlv(body);
  // Either limit refuses the add: as many instances in the tree as the record has entries, or no
  // free entry. The test also guards the uses of *entry below.
  if (instance_count(group) >= kDcbxAppTlvs || !entry) return fail(Status::AppTlvMaxReached);
  fill_tlv(body.app[*entry], tlv.protocol_id, tlv.selector, tlv.oui, tlv.bitmap);
  request.tlv_count = tlvs_in_use(body);
  pdebug(kBackend, 6, "%s:bit map = 0x%02x\n", "do_AddApplicationTLV", tlv.bitmap);
  const Sent sent = write();
  if (const u32 r = checked(sent, Status::DcbxSetFailed, "%s:Set DCBX CFG params failed.\n", "do_AddApplicationTLV"))
    return r;
  // Created only after the write succeeded, so a refused add leaves no instance behind.
  hm_node* instance = initialize_AdministratorTLVSetting_ApplicationTLV(group, group, action, params);
  if (!instance) return 1;
  // Ties the instance to its entry number, which a later delete needs to find the entry. A failure
  // here is only logged and the add goes on, as the firmware has taken the entry by now.
  if (!hang_tlv_handle(instance, a.index(), *entry))
    pdebug(kBackend, 3, "%s:No memory for the handle of entry %zu.\n", "do_AddApplicationTLV", *entry);
  return write_tlv_properties(instance, body.app[*entry]);
}

// Steps shared by both versions of a delete once the write request is built:
// clear the instance's own entry, write (counting the entries left in use),
// delete the instance.
template <typename Send>
u32 delete_entry(hm_node* instance, dcbx_cfg_write& request, Send&& write) {
  // Without a known entry the delete stops here, before a command is sent or the instance is
  // touched.
  const auto entry = tlv_entry_of(instance);
  if (!entry) return 1;
  // Clears just the flag. The other entries keep their places, so the entry numbers held by their
  // instances stay valid.
  request.body.app[*entry].in_use = 0;
  request.tlv_count = tlvs_in_use(request.body);
  const Sent sent = write();
  if (const u32 r = checked(sent, Status::DcbxSetFailed, "%s:Set DCBX CFG params failed.\n", "do_DeleteApplicationTLV"))
    return r;
  // The handle is reached through the instance, so it is freed while the node still exists. A
  // failed write returns earlier and keeps both.
  free_tlv_handle(instance);
  return delete_node(instance);
}

// Instance number 3 is looked up as ApplicationTLV3. The buffer holds the 14-letter prefix, 20
// characters of number and the final zero; snprintf cuts anything longer.
hm_node* instance_named(hm_node* group, const char* number) {
  char name[35];
  std::snprintf(name, sizeof name, "ApplicationTLV%s", number);
  return internal_get_node(group, name, NODE_GROUP);
}

}  // namespace

extern "C" {

u32 group_AdministratorTLVSetting(hm_node* group) {
  // The administrator's group is refreshed on a virtual function too; the peer and operational
  // groups are not.
  return refresh(group, DCBX_VIEW_ADMIN, initialize_AdministratorTLVSetting_ApplicationTLV, false);
}
u32 group_PeerTLVSetting(hm_node* group) {
  return refresh(group, DCBX_VIEW_PEER, initialize_PeerTLVSetting_ApplicationTLV, true);
}
u32 group_OperationalTLVSettings(hm_node* group) {
  return refresh(group, DCBX_VIEW_OPERATIONAL, initialize_OperationalTLVSettings_ApplicationTLV, true);
}

// Despite its name this carries out a whole add or delete with the version-0 record: add equal to
// 1 adds, any other value deletes instance. Bitmap, OUI and protocol arrive already parsed; only
// the selector is read from params again.
u32 VEXO_get_dcbx_cfg_v0(hm_node* group, hm_node* action, char params[6][256], hm_node* instance, u8 bitmap, u32 oui,
                         u32 protocol, u32 add) {
  if (!group || !action) return 1;
  const PortAddress a = address_of(group);
  dcbx_cfg_params read{};
  const Sent sent = read_dcbx(a, DCBX_VIEW_ADMIN, read);
  if (sent.rebuilt) return 1;
  if (sent.status != 0) {
    pdebug(kBackend, 3, "%s:Get DCBX CFG params failed.\n", "VEXO_get_dcbx_cfg_v0");
    // Returns the command's own status and sets no last status; the callers do that.
    return sent.status;
  }
  if (add == 1) {
    dcbx_cfg_write w = dcbx_write_request(read);
    NewTlv tlv;
    tlv.protocol_id = static_cast<u16>(protocol);
    tlv.selector = static_cast<u8>(std::strtoul(params[kSelector], nullptr, 10));
    tlv.oui = oui;
    tlv.bitmap = bitmap;
    const u32 r = add_entry(group, action, params, tlv, a, w, [&] { return write_dcbx(a, w); });
    pdebug(kBackend, 3, "%s:result of the add = %u\n", "VEXO_get_dcbx_cfg_v0", r);
    return r;
  }
  // Only a delete needs the instance; an add passes null and has returned by now.
  if (!instance) return 1;
  dcbx_cfg_write w = dcbx_write_request(read);
  return delete_entry(instance, w, [&] { return write_dcbx(a, w); });
}

u32 do_AddApplicationTLV(hm_node* group, hm_node* action, char params[6][256]) {
  if (!group || !params) return 1;
  NewTlv tlv;
  // Bad parameters are refused before the first command.
  if (!parse_new_tlv(params, &tlv)) return 1;
  const PortAddress a = address_of(group);
  dcbx_cfg_params_v1 read{};
  const Sent sent = read_dcbx_v1(a, DCBX_VIEW_ADMIN, read);
  if (sent.rebuilt) return 1;
  if (sent.status != 0) {
    pdebug(kBackend, 3, "%s:Get DCBX CFG params V1 ioctl Failed.\n", "do_AddApplicationTLV");
    if (sent.status == kUnknownForm) {
      // Run through send_call so that a rebuild during the version-0 work shows up in v0.rebuilt,
      // apart from the status.
      const Sent v0 = vexo::adapter::send_call([&] {
        return VEXO_get_dcbx_cfg_v0(group, action, params, nullptr, tlv.bitmap, tlv.oui, tlv.protocol_id, 1);
      });
      if (v0.rebuilt) return 1;
      if (v0.status == 0) return 0;
    }
    return fail(Status::DcbxGetFailed);
  }
  dcbx_cfg_write_v1 w = dcbx_write_request_v1(read);
  // The edits go into w.v0 while the lambda sends all of w, so the version-1 fields travel along.
  return add_entry(group, action, params, tlv, a, w.v0, [&] { return write_dcbx_v1(a, w); });
}

u32 do_DeleteApplicationTLV(hm_node* group, hm_node* action, char params[6][256]) {
  if (!group || !params) return 1;
  pdebug(kBackend, 6, "%s:InstanceNumber = %.255s\n", "do_DeleteApplicationTLV", params[0]);
  // Looked up before any command, so an unknown number costs no exchange with the adapter.
  hm_node* instance = instance_named(group, params[0]);
  if (!instance) return fail(Status::InvalidInstanceNumber);
  pdebug(kBackend, 6, "%s:instance = %d\n", "do_DeleteApplicationTLV", vexo::adapter::instance_of(instance));
  const PortAddress a = address_of(group);
  dcbx_cfg_params_v1 read{};
  const Sent sent = read_dcbx_v1(a, DCBX_VIEW_ADMIN, read);
  if (sent.rebuilt) return 1;
  if (sent.status != 0) {
    pdebug(kBackend, 3, "%s:Get DCBX CFG params V1 ioctl failed.\n", "do_DeleteApplicationTLV");
    u32 status = sent.status;
    if (status == kUnknownForm) {
      // The first three zeros fill bitmap, OUI and protocol, which a delete does not use; the last
      // one selects the delete.
      const Sent v0 =
          vexo::adapter::send_call([&] { return VEXO_get_dcbx_cfg_v0(group, action, params, instance, 0, 0, 0, 0); });
      if (v0.rebuilt) return 1;
      if (v0.status == 0) return 0;
      // The caller gets the status of the version-0 attempt instead of 213, which only said that
      // version 1 is unknown.
      status = v0.status;
    }
    set_status(Status::DcbxGetFailed);
    return status;
  }
  pdebug(kBackend, 6, "%s:qcn_cnpv_bv = 0x%x\n", "do_DeleteApplicationTLV", read.qcn.cnpv_bv);
  dcbx_cfg_write_v1 w = dcbx_write_request_v1(read);
  pdebug(kBackend, 6, "%s:request qcn_cnpv_bv = 0x%x\n", "do_DeleteApplicationTLV", w.qcn.cnpv_bv);
  return delete_entry(instance, w.v0, [&] { return write_dcbx_v1(a, w); });
}

}  // extern "C"
