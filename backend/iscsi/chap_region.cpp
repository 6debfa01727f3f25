// Region 2: the initiator's CHAP name and secret that the boot code offers a
// target asking for mutual CHAP.
#include <vector>

#include "backend/iscsi/flash_regions.h"

using vexo::iscsi::RegionPtr;
using vexo::iscsi::TlvFate;

namespace {

// A CHAP TLV: type, length, the mark byte and the text.
void append_chap_tlv(std::vector<u8>& to, u8 type, const void* text, u16 length) {
  // The stored length counts the mark byte as well as the text and goes low byte first. A
  // 12-character secret gives 13, so the bytes are type, 0D, 00, the mark and the 12 characters:
  // 16 in all.
  const u16 value = static_cast<u16>(length + 1);
  to.push_back(type);
  to.push_back(static_cast<u8>(value & 0xFF));
  to.push_back(static_cast<u8>(value >> 8));
  to.push_back(kChapValueMark);
  const u8* p = static_cast<const u8*>(text);
  to.insert(to.end(), p, p + length);
}

}  // namespace

extern "C" {

// Builds a new region and leaves the given one as it was. release() hands the result to the
// caller, which must own it; the callers below wrap it in a RegionPtr at once.
iscsi_region* VEXO_delete_initiator_chap_tlv(const iscsi_region* region) {
  return vexo::iscsi::rebuilt_region(region, [](u8 type, std::span<const u8>) {
           return type == kTlvInitiatorChapName || type == kTlvInitiatorChapSecret ? TlvFate::Drop : TlvFate::Keep;
         }).release();
}

iscsi_region* VEXO_add_initiator_chap_tlv(const iscsi_region* region, const session_params* session) {
  if (!region || !session) return nullptr;
  const login_connection_options& c = session->connection;
  // The firmware's lengths must stay inside their fields.
  if (c.initiator_chap_name_length > sizeof c.initiator_chap_name ||
      c.initiator_chap_secret_length > sizeof c.initiator_chap_secret) {
    pdebug(kBackend, 3, "%s: the session's initiator CHAP lengths pass their fields\n", __func__);
    return nullptr;
  }
  // Both TLVs are appended behind everything the region already holds, and nothing is replaced. A
  // region that still has a name or secret would end up with two, so the old ones must be dropped
  // first.
  std::vector<u8> tail;
  append_chap_tlv(tail, kTlvInitiatorChapName, c.initiator_chap_name, c.initiator_chap_name_length);
  append_chap_tlv(tail, kTlvInitiatorChapSecret, c.initiator_chap_secret, c.initiator_chap_secret_length);
  return vexo::iscsi::rebuilt_region(
             region, vexo::iscsi::keep_every_tlv, tail)
      .release();
}

u32 VEXO_delete_initiator_chap_region(u32 index, u8 domain, u8 port) {
  return vexo::iscsi::edit_region(index, domain, port, kInitiatorChapRegion, __func__, [](const iscsi_region* r) {
    return RegionPtr(VEXO_delete_initiator_chap_tlv(r));
  });
}

// A null session is refused before edit_region is called, so the region is not edited at all.
u32 VEXO_update_initiator_chap_region(u32 index, u8 domain, u8 port, const session_params* session) {
  if (!session) return 1;
  return vexo::iscsi::edit_region(index, domain, port, kInitiatorChapRegion, __func__,
                                  [session](const iscsi_region* r) {
                                    // Removal comes before adding so that one name and one secret
                                    // remain. The intermediate region is freed when the lambda
                                    // returns, and an empty one is passed on as an empty result.
                                    RegionPtr without(VEXO_delete_initiator_chap_tlv(r));
                                    return RegionPtr(without ? VEXO_add_initiator_chap_tlv(without.get(), session)
                                                             : nullptr);
                                  });
}

}  // extern "C"
