// Region 3: the boot target that a Tarquel adapter's boot code logs in to
// before the host runs, built from the boot session's record; and region 2's
// initiator CHAP TLVs that go with a boot target using mutual CHAP.
#include <strings.h>

#include <cstring>
#include <vector>

#include "backend/iscsi/flash_regions.h"
#include "backend/iscsi/target_nodes.h"
#include "backend/iscsi/target_params.h"
#include "backend/adapter/node_handle.h"

using vexo::iscsi::BootRecordPtr;
using vexo::iscsi::RegionPtr;
using vexo::iscsi::TlvFate;

namespace {

constexpr u8 kIpv4 = 1;
// The type code 16 is not the length, though an IPv6 address also has 16 bytes; address_bytes does
// the translation.
constexpr u8 kIpv6 = 16;

// Gives 0 for other types, so such an address takes no room in a record.
u32 address_bytes(u8 ip_type) { return ip_type == kIpv4 ? 4 : ip_type == kIpv6 ? 16 : 0; }

bool chap_on(const session_params& s) { return s.connection.chap == 1; }
// Both the record's contents and the choice to touch region 2 hang on this test, which keeps the
// two in step.
bool mutual_chap(const session_params& s) { return chap_on(s) && s.connection.mutual_chap == 1; }

// Joins the last two ISID bytes, high byte first: 0x12 and 0x34 give 0x1234.
u16 qualifier_of(const session_params& s) { return static_cast<u16>(s.isid[4] << 8 | s.isid[5]); }

// A TLV of region 3 that names this session's boot target: Drop when it is
// one, Keep when not, Refuse when its own lengths pass the TLV.
TlvFate match_session(const session_params& s, u8 type, std::span<const u8> tlv) {
  // Each of the two TLV types is considered only when the session carries the matching boot flag.
  const bool candidate = (type == kTlvBootTarget && (s.flags & kSessionBoot)) ||
                         (type == kTlvBootTargetOther && (s.flags & kSessionBootOther));
  if (!candidate) return TlvFate::Keep;
  if (tlv.size() < sizeof(boot_target_tlv)) return TlvFate::Refuse;
  // Copied out rather than cast, because a TLV inside the region need not be aligned for the
  // struct.
  boot_target_tlv head;
  std::memcpy(&head, tlv.data(), sizeof head);
  const u32 a = address_bytes(s.destination_ip_type);
  const size_t name_at = sizeof head + a;
  // The name follows the address, so this one check of the name's end also covers the address
  // bytes compared further down.
  if (name_at + head.name_length > tlv.size()) return TlvFate::Refuse;
  const size_t name_length = strnlen(s.target_name, sizeof s.target_name);
  // Lengths are compared first, so a name that merely begins like the other does not match:
  // "iqn.a" against "iqn.ab" is 5 against 6. Case is ignored.
  if (head.name_length != name_length ||
      strncasecmp(reinterpret_cast<const char*>(tlv.data() + name_at), s.target_name, name_length) != 0)
    return TlvFate::Keep;
  if (head.isid_qualifier != qualifier_of(s)) return TlvFate::Keep;
  if (head.address_type != (s.destination_ip_type == kIpv4 ? kBootAddressIpv4 : kBootAddressIpv6))
    return TlvFate::Keep;
  if (std::memcmp(tlv.data() + sizeof head, s.destination_address, a) != 0) return TlvFate::Keep;
  return TlvFate::Drop;
}

}  // namespace

extern "C" {

// Packs the session's login data into one variable-length record: head, address, target name,
// target CHAP name and secret, two length bytes, then the initiator's CHAP name and secret. The
// caller owns the result, which is null without a session, when a CHAP length does not fit or when
// memory runs out.
boot_target_tlv* VEXO_create_TLV(const session_params* session) {
  if (!session) return nullptr;
  const session_params& s = *session;
  const login_connection_options& c = s.connection;
  const bool chap = chap_on(s), mutual = mutual_chap(s);
  const u32 a = address_bytes(s.destination_ip_type);
  const u32 n = static_cast<u32>(strnlen(s.target_name, sizeof s.target_name));
  // Lengths that belong to a method not in use become 0, so leftover CHAP text in the session's
  // record is not copied.
  const u32 tn = chap ? c.target_chap_name_length : 0, ts = chap ? c.target_chap_secret_length : 0;
  const u32 in = mutual ? c.initiator_chap_name_length : 0, is = mutual ? c.initiator_chap_secret_length : 0;
  // The firmware's lengths must stay inside their fields, and each must fit
  // the record's length byte.
  if (tn > sizeof c.target_chap_name || ts > sizeof c.target_chap_secret || in > sizeof c.initiator_chap_name ||
      is > sizeof c.initiator_chap_secret || tn > 255 || in > 255) {
    pdebug(kBackend, 3, "%s: the session's CHAP lengths pass their fields\n", __func__);
    return nullptr;
  }
  // The fixed part must cover the head and the two initiator length bytes. An IPv4 target with a
  // 20-byte name and one-way CHAP of 5 and 12 bytes takes the fixed part plus 4 + 20 + 5 + 12 =
  // 41.
  const u32 size = kBootTargetFixedBytes + a + n + tn + ts + in + is;
  BootRecordPtr record(reinterpret_cast<boot_target_tlv*>(vexo_dmalloc(size)));
  if (!record) return nullptr;
  std::memset(record.get(), 0, size);
  boot_target_tlv head{};
  head.type = kTlvBootTarget;
  // The zero tail is not counted here; VEXO_add_boottarget_tlv appends it.
  head.size = static_cast<u16>(size);
  head.constant3 = 3;
  head.constant4 = 1;
  head.constant5 = 1;
  head.constant6 = 0;
  head.constant7 = 1;
  head.authentication = mutual ? kBootAuthMutual : chap ? kBootAuthOneWay : kBootAuthNone;
  head.isid_qualifier = qualifier_of(s);
  head.header_digest = c.header_digest;
  head.data_digest = c.data_digest;
  head.target_port = s.destination_port;
  head.address_type = s.destination_ip_type == kIpv6 ? kBootAddressIpv6 : kBootAddressIpv4;
  head.name_length = static_cast<u8>(n);
  head.target_chap_name_length = static_cast<u8>(tn);
  head.target_chap_secret_length = static_cast<u8>(ts);
  u8* at = reinterpret_cast<u8*>(record.get());
  std::memcpy(at, &head, sizeof head);
  at += sizeof head;
  auto put = [&at](const void* from, u32 bytes) {
    if (bytes) std::memcpy(at, from, bytes);
    at += bytes;
  };
  put(s.destination_address, a);
  put(s.target_name, n);
  put(c.target_chap_name, tn);
  put(c.target_chap_secret, ts);
  *at++ = static_cast<u8>(in);
  *at++ = static_cast<u8>(is);
  put(c.initiator_chap_name, in);
  put(c.initiator_chap_secret, is);
  return record.release();
}

// The caller owns the rebuilt region. Null comes back for an unknown mode, and for the session
// mode without a session.
iscsi_region* VEXO_remove_boot_tlv(const iscsi_region* region, const session_params* session, u32 mode) {
  if (mode == vexo::iscsi::kRemoveAllBootTlvs)
    return vexo::iscsi::rebuilt_region(region, [](u8 type, std::span<const u8>) {
             return type == kTlvBootTarget || type == kTlvBootTargetOther ? TlvFate::Drop : TlvFate::Keep;
           }).release();
  if (mode != vexo::iscsi::kRemoveSessionBootTlvs || !session) return nullptr;
  return vexo::iscsi::rebuilt_region(region, [session](u8 type, std::span<const u8> tlv) {
           return match_session(*session, type, tlv);
         }).release();
}

// Makes the session the region's one boot target: earlier boot TLVs of either type go first, then
// the new record is added. Region 2 is updated only after the edit of region 3 worked, and only
// for mutual CHAP.
u32 VEXO_add_boottarget_tlv(u32 index, u8 domain, u8 port, hm_node* session) {
  node_handle* h = vexo::iscsi::handle_of(session);
  if (!h) {
    pdebug(kBackend, 3, "%s:Failed: Invalid session handle.\n", __func__);
    return 1;
  }
  std::unique_ptr<session_params, vexo::iscsi::RegionFree> s(VEXO_get_session_params(h->handle, index, domain, port));
  if (!s) return 1;
  BootRecordPtr record(VEXO_create_TLV(s.get()));
  if (!record) return 1;
  // The record and the three zero bytes a walker steps over.
  std::vector<u8> tlv(reinterpret_cast<const u8*>(record.get()),
                      reinterpret_cast<const u8*>(record.get()) + record->size);
  tlv.resize(tlv.size() + kBootTargetTail, 0);
  const u32 r = vexo::iscsi::edit_region(index, domain, port, kBootTargetRegion, __func__,
                                         [&tlv](const iscsi_region* region) {
                                           RegionPtr without(VEXO_remove_boot_tlv(region, nullptr,
                                                                                  vexo::iscsi::kRemoveAllBootTlvs));
                                           // Without this test a failed removal would reach
                                           // rebuilt_region as a null region.
                                           if (!without) return RegionPtr();
                                           return vexo::iscsi::rebuilt_region(
                                               without.get(), vexo::iscsi::keep_every_tlv,
                                               tlv);
                                         });
  if (r != 0) return 1;
  if (mutual_chap(*s) && VEXO_update_initiator_chap_region(index, domain, port, s.get()) != 0) {
    pdebug(kBackend, 3, "%s: Could not update iscsi region 2\n", __func__);
    return 1;
  }
  return 0;
}

// Takes out the TLVs that match this session and keeps those of other targets, so the record
// passed in must still describe the TLV in the region: same name, address, ISID qualifier and boot
// flag.
u32 VEXO_delete_boottarget_tlv(u32 index, u8 domain, u8 port, const session_params* session) {
  if (!session) return 1;
  const u32 r = vexo::iscsi::edit_region(index, domain, port, kBootTargetRegion, __func__,
                                         [session](const iscsi_region* region) {
                                           return RegionPtr(VEXO_remove_boot_tlv(
                                               region, session, vexo::iscsi::kRemoveSessionBootTlvs));
                                         });
  if (r != 0) return 1;
  if (mutual_chap(*session) && VEXO_delete_initiator_chap_region(index, domain, port) != 0) {
    pdebug(kBackend, 3, "%s: Could not delete iscsi region 2\n", __func__);
    return 1;
  }
  return 0;
}

}  // extern "C"
