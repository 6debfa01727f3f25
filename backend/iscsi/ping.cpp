// The Ping action of TCPIPConfiguration: one ICMP echo from the iSCSI
// interface to an IPv4 or IPv6 address.
#include <cstdio>
#include <cstring>

#include "backend/iscsi/interface.h"
#include "backend/iscsi/ip_text.h"
#include "backend/iscsi/routes_arp.h"
#include "engine/status_catalogue.h"
#include "transport/commands.h"
#include "transport/records/iscsi_network_records.h"

namespace {

// Fills the address and its IPType from the parameter text; false when the
// text is no valid address. A text with ':' of at most two characters is
// judged as IPv4, and so refused.
bool ping_target(const char* text, ping_params& r) {
  const size_t length = std::strlen(text);
  if (vexo::iscsi::is_ipv6_text(text) && length > 2) {
    char full[256];
    std::snprintf(full, sizeof full, "%s", text);
    if (validateIPv6Address(full) != 0) return false;
    r.ip_type = kIpTypeV6;
    StrToU8IPv6(full, r.address);
    return true;
  }
  r.ip_type = kIpTypeV4;
  return validateIPAddress(text, r.address, kIpRuleHost) == 1;
}

}  // namespace

extern "C" {

u32 do_Ping(hm_node* group, hm_node*, char params[6][256]) {
  const vexo::iscsi::Interface i = vexo::iscsi::interface_of(group);
  if (!i.tcpip || !params) return 1;
  ping_params r;
  std::memset(&r, 0, sizeof r);
  if (!ping_target(params[0], r)) return vexo::fail(vexo::Status::IpInvalidValue);
  const vexo::adapter::CommandResult sent = send(i.address(), ioctl_ping, &r);
  if (sent.rebuilt) return 1;
  if (sent.status != 0) return vexo::fail(vexo::Status::PingFailed);
  return 0;
}

}  // extern "C"
