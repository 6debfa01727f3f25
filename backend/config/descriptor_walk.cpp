/*
 * Picks the record layout that matches a descriptor's type byte and reads the link number and MAC
 * address through it, leaving both outputs untouched when it returns false.
 */
#include "backend/config/descriptor_walk.h"

namespace vexo::profile {
namespace {

template <typename T>
bool link_and_mac(const Descriptor& d, u8& link, const u8*& mac) {
  if (d.bytes.size() < sizeof(T)) return false;
  const auto* r = reinterpret_cast<const T*>(d.bytes.data());
  link = r->link_number & 0x3F;
  // Points into the descriptor's own bytes, so it is usable only while the answer's buffer lives.
  mac = r->mac;
  return true;
}

}  // namespace

bool protocol_link(const Descriptor& d, u8& link, const u8*& mac) {
  switch (d.type) {
    case DESC_NIC:
      return link_and_mac<sli4_resc_desc_nic>(d, link, mac);
    case DESC_ISCSI:
      return link_and_mac<sli4_resc_desc_iscsi>(d, link, mac);
    case DESC_FCOE:
      return link_and_mac<sli4_resc_desc_fcoe>(d, link, mac);
    default:
      return false;
  }
}

}  // namespace vexo::profile
