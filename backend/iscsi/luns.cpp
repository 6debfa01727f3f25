/*
 * Sends SCSI commands to the logical units behind a target through its login sessions, and keeps
 * the LUN nodes of the tree in step with the answers. Small builders fill a 16-byte CDB and hand
 * it to ConstructSCSIParams, which sends it and reduces the outcome to 0, 1 or 90. get_all_luns
 * rebuilds the LUN nodes and stores in their node handles the LUN words and the session that
 * listed them; route_of reads these back to address later commands. Property handlers refresh
 * values by command and then answer from the cache, while actions go through the target's first
 * session.
 */
#include "backend/iscsi/luns.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "backend/adapter/addressing.h"
#include "backend/adapter/command.h"
#include "backend/adapter/node_handle.h"
#include "backend/adapter/prop_util.h"
#include "backend/iscsi/interface.h"
#include "backend/iscsi/pending_calls.h"
#include "backend/iscsi/scsi_answers.h"
#include "backend/iscsi/target_nodes.h"
#include "hierarchy/iscsi/builders.h"
#include "transport/commands.h"
#include "transport/records/iscsi_scsi_records.h"

namespace vexo::iscsi {
namespace {

using vexo::adapter::for_each_instance;
using Cdb = std::array<u8, 16>;

// SCSI fields are big-endian, so the bytes are placed by hand whatever the host order: 2048
// becomes 00 00 08 00.
void put_be32(u8* p, u32 v) {
  p[0] = static_cast<u8>(v >> 24), p[1] = static_cast<u8>(v >> 16), p[2] = static_cast<u8>(v >> 8),
  p[3] = static_cast<u8>(v);
}

// A failed command sets the LUN status; other results pass through.
u32 lun_result(u32 r) {
  // 90 is what ConstructSCSIParams returns when the pass-through itself fails; a CHECK CONDITION
  // comes back as 1 and sets no status here.
  if (r == 90) vexo::set_status(vexo::Status::LunInfoFailed);
  return r;
}

// Where the commands of one LUN go: the function of the target's first
// session and the session that reported the LUN (or the first session's).
struct LunRoute {
  u32 index = 0;
  u8 domain = 0;
  u8 port = 0;
  u32 session_handle = 0;
  std::array<u8, 8> lun{};
};

// Property handlers use the LUN's own session; actions the first session's.
bool route_of(hm_node* lun, bool own_session, LunRoute& route) {
  node_handle* lh = handle_of(lun);
  hm_node* target = lun ? lun->parent : nullptr;
  node_handle* sh = handle_of(get_first_instance(target, "Session"));
  if (!lh || !sh) return false;
  // The function index comes from the first session in both cases; own_session changes the session
  // handle and nothing else.
  route.index = sh->function_index;
  route.domain = vexo::adapter::domain_of(lun);
  route.port = vexo::adapter::port_of(lun);
  // word3 holds the handle of the session that listed the LUN, put there by get_all_luns.
  route.session_handle = own_session ? lh->word3 : sh->handle;
  route.lun = request_lun(lh->function_index, lh->handle);
  return true;
}

// Returns the raw result without touching the status, so that a caller such as do_SCSIWrite can
// retry quietly and report the last failure alone.
u32 send_to(const LunRoute& r, u8 direction, const Cdb& cdb, u16 length, std::vector<u8>* out,
            std::span<const u8> data = {}, bool* check_condition = nullptr) {
  return ConstructSCSIParams(r.index, r.domain, r.port, r.session_handle, &r.lun, direction, cdb, length, out, data,
                             check_condition);
}

u32 fetch_inquiry(const LunRoute& r, std::vector<u8>& out) {
  Cdb cdb{kScsiInquiry};
  // Byte 4 is the allocation length; 36 bytes cover the standard answer up to the vendor and model
  // texts and must match the length of the data area.
  cdb[4] = 36;
  return lun_result(send_to(r, kScsiDataIn, cdb, 36, &out));
}

u32 fetch_serial_page(const LunRoute& r, std::vector<u8>& out) {
  // The 1 in byte 1 asks for a vital product data page, and byte 2 names the page.
  Cdb cdb{kScsiInquiry, 1, kScsiSerialNumberPage};
  cdb[4] = 255;
  return lun_result(send_to(r, kScsiDataIn, cdb, 256, &out));
}

u32 fetch_capacity(const LunRoute& r, std::vector<u8>& out, bool sixteen) {
  Cdb cdb{};
  if (sixteen) {
    // READ CAPACITY (16) is a service action: the opcode goes in byte 0, the action in byte 1 and
    // the allocation length in bytes 10 to 13. The 12 bytes asked for hold the 8-byte last block
    // and the 4-byte block length; the 10-byte command answers with 4 and 4.
    cdb[0] = kScsiServiceActionIn16, cdb[1] = kScsiReadCapacity16;
    put_be32(&cdb[10], 12);
  } else {
    cdb[0] = kScsiReadCapacity10;
  }
  return lun_result(send_to(r, kScsiDataIn, cdb, sixteen ? 12 : 8, &out));
}

// Needs two commands: the standard INQUIRY gives vendor, model and type, then the serial number
// page gives the serial. If the second one fails, the first three values have already been
// written.
u32 fill_inquiry(hm_node* lun) {
  LunRoute r;
  if (!route_of(lun, true, r)) return 1;
  std::vector<u8> data;
  if (const u32 e = fetch_inquiry(r, data)) return e;
  const auto text = std_inquiry_text(data);
  if (!text) return 1;
  // The results are ORed so that all three values are tried even when one cannot be set.
  u32 w = set_prop_val(lun, "DeviceVendorName", "%s", text->vendor.c_str());
  w |= set_prop_val(lun, "DeviceModelNumber", "%s", text->model.c_str());
  w |= set_prop_val(lun, "LUNType", "%s", text->type.c_str());
  if (w) return w;
  if (const u32 e = fetch_serial_page(r, data)) return e;
  return set_prop_val(lun, "LUNSerialNumber", "%s", serial_number_text(data).c_str());
}

// Asks with READ CAPACITY (10) first and turns to the 16-byte command when the last block does not
// fit in 32 bits.
u32 fill_capacity(hm_node* lun) {
  LunRoute r;
  if (!route_of(lun, true, r)) return 1;
  std::vector<u8> data;
  if (const u32 e = fetch_capacity(r, data, false)) return e;
  auto capacity = read_capacity10(data);
  if (!capacity) return 1;
  if (capacity->last_block != kCapacity10Overflow) {
    u32 w = set_prop_val(lun, "BlockSize", "%d", static_cast<int>(capacity->block_length));
    return w | set_prop_val(lun, "LUNSize", "%s", size_text10(capacity->bytes()).c_str());
  }
  if (const u32 e = fetch_capacity(r, data, true)) return e;
  capacity = read_capacity16(data);
  if (!capacity) return 1;
  u32 w = set_prop_val(lun, "BlockSize", "%d", static_cast<int>(capacity->block_length));
  // When size_text16 yields no text, LUNSize keeps its former value although BlockSize has just
  // been renewed.
  if (const auto size = size_text16(capacity->bytes())) w |= set_prop_val(lun, "LUNSize", "%s", size->c_str());
  return w;
}

// Fills the values, once more on failure, then answers the cached one.
u32 answer_filled(hm_node* property, char* buffer, u32 (*fill)(hm_node*)) {
  // The target must still have a session, since both fill functions route through one; without it
  // the cached value is not answered either.
  if (!property || !buffer) return 1;
  hm_node* lun = property->parent;
  if (!get_first_instance(lun ? lun->parent : nullptr, "Session")) return 1;
  if (fill(lun) != 0)
    if (const u32 r = fill(lun)) return r;
  vexo::adapter::answer_cached(property, buffer);
  return 0;
}

// The LUN instances of a target go, with their node_handles.
u32 delete_luns(hm_node* target) {
  while (hm_node* lun = get_first_instance(target, "LUN")) {
    if (node_handle* h = handle_of(lun)) {
      // The handle is freed and its pointer cleared before the node goes, so the node never points
      // at freed memory, even if delete_node fails.
      vexo_dfree(h);
      lun->u.group->handle = nullptr;
    }
    // Leaving on an error also keeps the loop from finding the same instance again without end.
    if (const u32 r = delete_node(lun)) return r;
  }
  return 0;
}

}  // namespace

// Header and data share one buffer in both directions: the record goes out with the CDB and any
// data to write, and the answer is read back from the same memory.
u32 ConstructSCSIParams(u32 index, u8 domain, u8 port, u32 session_handle, const std::array<u8, 8>* lun, u8 direction,
                        const Cdb& cdb, u16 data_length, std::vector<u8>* out, std::span<const u8> data,
                        bool* check_condition) {
  if (check_condition) *check_condition = false;
  // Checked before the total is narrowed to 16 bits below.
  if (data_length > kScsiMaxData) return 1;
  const u16 length = static_cast<u16>(sizeof(scsi_params) + data_length);
  vexo::adapter::FirmwareBuffer<u8> record(length);
  if (!record) return vexo::fail(vexo::Status::MemoryAllocationFailed);
  std::memset(record.get(), 0, length);
  scsi_params head{};
  head.session_handle = session_handle & 0xFFFF;
  if (lun) std::memcpy(head.lun, lun->data(), sizeof head.lun);
  head.direction = direction;
  std::memcpy(head.cdb, cdb.data(), sizeof head.cdb);
  head.data_length = data_length;
  std::memcpy(record.get(), &head, sizeof head);
  // Data beyond data_length is ignored, which lets do_SCSIWrite pass its full zero block for a
  // shorter last command. Shorter data leaves the rest zero from the memset.
  if (!data.empty()) std::memcpy(record.get() + sizeof head, data.data(), std::min<size_t>(data.size(), data_length));
  const vexo::adapter::CommandResult r =
      send(iscsi_address(index, domain, port), ioctl_scsi_passthru, record.get(), length);
  if (r.rebuilt) return 1;
  if (r.status != 0) {
    pdebug(kBackend, 3, "ioctl_scsi_passthru failed: %u\n", r.status);
    return 90;
  }
  // A command the target refused fails whether or not data comes back.
  std::memcpy(&head, record.get(), sizeof head);
  if (head.check_condition) {
    pdebug(kBackend, 3, "Check condition recieved from tgt\n");
    if (check_condition) *check_condition = true;
    return 1;
  }
  if (!out) return 0;
  // The whole data area is returned, data_length bytes, even if the target filled less; readers
  // must rely on lengths inside the answer.
  out->assign(record.get() + sizeof head, record.get() + length);
  return 0;
}

u32 FetchReportLUNData(u32 index, u8 domain, u8 port, u32 session_handle, std::vector<u8>& out) {
  Cdb cdb{kScsiReportLuns};
  // 16 bytes hold the 8-byte header and one entry, enough to learn the full list length.
  put_be32(&cdb[6], 16);
  if (const u32 r = ConstructSCSIParams(index, domain, port, session_handle, nullptr, kScsiDataIn, cdb, 16, &out))
    return lun_result(r);
  // The length counts bytes of entries without the header. A value of 24 means 3 entries, so the
  // second request asks for (3 + 1) * 8 = 32 bytes. Below 8 no entry is listed, and the first
  // answer stands as the result.
  const u32 listed = report_luns_length(out);
  if (listed < 8) return 0;
  // Room for the header and the entries listed, never more than are read.
  const u32 entries = std::min<u32>(listed / 8, kReportLunsMaxEntries);
  const u16 room = static_cast<u16>((entries + 1) * 8);
  put_be32(&cdb[6], room);
  return lun_result(ConstructSCSIParams(index, domain, port, session_handle, nullptr, kScsiDataIn, cdb, room, &out));
}

}  // namespace vexo::iscsi

using namespace vexo::iscsi;

extern "C" {

// Replaces the LUN nodes of a target with what its usable sessions report, so pointers to the
// former nodes are invalid afterwards. Returns 42 when the target has no session, 90 when the
// command failed on at least one session while others may have added LUNs, and 1 on other errors.
u32 get_all_luns(hm_node* target, u8 domain, u8 port, hm_node* action, char params[6][256], char* rescan) {
  if (!target) return 1;
  std::vector<LunEntry> remembered;
  bool missing_handle = false;
  for_each_instance(target, "LUN", [&](hm_node* lun) {
    node_handle* h = handle_of(lun);
    // A LUN without a handle ends the rebuild before anything has been deleted.
    if (!h) return !(missing_handle = true);
    LunEntry e;
    const u32 words[2] = {h->handle, h->word2};
    // Spreads the two stored words into the 8 bytes of a report entry, highest byte first, so that
    // old and new LUNs compare directly: byte 5 is word2 >> 16.
    for (size_t k = 0; k < 8; ++k) e[k] = static_cast<u8>(words[k / 4] >> (24 - 8 * (k % 4)));
    remembered.push_back(e);
    return true;
  });
  if (missing_handle) return 1;
  if (rescan) std::snprintf(rescan, 2, "0");
  // The old nodes go before the session check, so a target without sessions ends up with no LUNs.
  if (const u32 r = delete_luns(target)) return r;
  if (!get_first_instance(target, "Session")) return 42;

  u32 failed = 0, created = 0;
  bool first = true;
  u32 result = 0;
  for_each_instance(target, "Session", [&](hm_node* session) {
    std::string status;
    node_handle* sh = handle_of(session);
    // Sessions that are closed, failed to log in, have no readable status or lack a handle are
    // passed over without counting as failures.
    if (!text_of(session, "SessionStatus", status) || vexo::adapter::same_text(status, "Closed") ||
        vexo::adapter::same_text(status, "Login Failed") || !sh)
      return true;
    std::vector<u8> answer;
    if (const u32 r = FetchReportLUNData(sh->function_index, domain, port, sh->handle, answer)) {
      if (r == 90) {
        ++failed;
        pdebug(kBackend, 3, "Failed to scan LUNs for Session%d.\n", vexo::adapter::instance_of(session));
      }
      return true;
    }
    bool last_known = true;
    for (const LunEntry& e : report_luns_entries(answer)) {
      // Action and params go to the first LUN of the whole rebuild, not the first of each session.
      hm_node* lun = first ? initialize_LUN(target, target, action, params) : initialize_LUN(target, nullptr, nullptr, nullptr);
      node_handle* h = lun ? vexo::adapter::new_node_handle(0) : nullptr;
      if (!h) {
        if (lun) delete_node(lun);
        result = 1;
        return false;
      }
      first = false;
      h->handle = lun_word(e, 0);
      h->word2 = lun_word(e, 1);
      h->word3 = sh->handle;
      // From here the node carries the handle, and delete_luns frees it on the next rebuild.
      lun->u.group->handle = h;
      ++created;
      last_known = std::find(remembered.begin(), remembered.end(), e) != remembered.end();
    }
    if (rescan) std::snprintf(rescan, 2, "%s", created != remembered.size() || !last_known ? "1" : "0");
    return true;
  });
  if (result) return result;
  return failed ? 90 : 0;
}

// Built from the words kept in the node handle, so it sends no command and needs no session.
u32 handle_LUNNumber(hm_node* property, char* buffer, u32) {
  if (!property || !buffer) return 1;
  hm_node* lun = property->parent;
  node_handle* h = handle_of(lun);
  if (!h) return 1;
  const std::string text = lun_number_text(h->function_index, h->handle);
  return vexo::adapter::store_and_answer(lun, "LUNNumber", text.c_str(), buffer);
}

u32 handle_lun_block_size(hm_node* property, char* buffer, u32) { return answer_filled(property, buffer, fill_capacity); }

u32 handle_StdInquiry_properties(hm_node* property, char* buffer, u32) {
  return answer_filled(property, buffer, fill_inquiry);
}

// Results 42 and 90 become a status with return value 0, so the action counts as carried out;
// other errors are returned as they are.
u32 do_ReScanLUNS(hm_node* target, hm_node* action, char params[6][256]) {
  const u32 r = get_all_luns(target, vexo::adapter::domain_of(action), vexo::adapter::port_of(action), action, params,
                             nullptr);
  if (r == 42) return vexo::set_status(vexo::Status::NoSessionToTarget), 0;
  if (r == 90) return vexo::set_status(vexo::Status::LunInfoIncomplete), 0;
  return r;
}

u32 do_StdInquiry(hm_node* lun, hm_node*, char[6][256]) {
  LunRoute r;
  if (!route_of(lun, false, r)) {
    pdebug(kBackend, 3, "%s:pSessionInfo is NULL.\n", "do_StdInquiry");
    return 1;
  }
  std::vector<u8> data;
  // The answer is dropped; the action just shows whether the LUN responds, with one retry.
  if (fetch_inquiry(r, data) == 0) return 0;
  return fetch_inquiry(r, data);
}

// Writes Count blocks of zeros from StartBlockAddress, in the LUN's own block
// length, split into WRITE (10) commands whose data fits one pass-through.
u32 do_SCSIWrite(hm_node* lun, hm_node*, char params[6][256]) {
  if (!params) return 1;
  LunRoute r;
  if (!route_of(lun, false, r)) return 1;
  char block_text[256] = {};
  if (vexo::adapter::read_prop(lun, "BlockSize", block_text) != 0) return 1;
  const unsigned long block = std::strtoul(block_text, nullptr, 10);
  // Zero would divide by zero below, and a block larger than the limit would make per_command 0
  // and the loop endless.
  if (block == 0 || block > kScsiMaxData) return vexo::fail(vexo::Status::ScsiWriteTooLarge);
  u32 address = static_cast<u32>(std::strtoul(params[0], nullptr, 10));
  // Text that is not a number reads as 0, in which case nothing is written and the action
  // succeeds.
  u32 left = static_cast<u32>(std::strtoul(params[1], nullptr, 10));
  const u32 per_command = static_cast<u32>(kScsiMaxData / block);
  const std::vector<u8> zeros(per_command * block, 0);
  while (left > 0) {
    // With per_command 4 and 10 blocks left, the commands carry 4, 4 and 2 blocks at offsets 0, 4
    // and 8.
    const u32 count = std::min(left, per_command);
    Cdb cdb{kScsiWrite10};
    put_be32(&cdb[2], address);
    cdb[7] = static_cast<u8>(count >> 8), cdb[8] = static_cast<u8>(count);
    const u16 length = static_cast<u16>(count * block);
    bool refused = false;
    // The first failure is silent and the same command is sent again. Only the second sets a
    // status, and a CHECK CONDITION gets its own. Blocks written by earlier commands stay written.
    if (send_to(r, kScsiDataOut, cdb, length, nullptr, zeros) != 0)
      if (const u32 e = lun_result(send_to(r, kScsiDataOut, cdb, length, nullptr, zeros, &refused))) {
        if (refused) vexo::set_status(vexo::Status::ScsiWriteCheckCondition);
        return e;
      }
    address += count;
    left -= count;
  }
  return 0;
}

}  // extern "C"
