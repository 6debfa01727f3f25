/*
 * Sends the DCBX read and write commands for one port address. Both read versions go through one
 * template, which sends a request for a view and hands the same bytes back in the answer form.
 * Writes pass the caller's record straight to the command.
 */
#include "backend/port/dcbx_commands.h"

#include <cstring>

#include "backend/port/dcbx_codec.h"
#include "transport/commands.h"

namespace vexo::port {
namespace {

// Request and answer share the bytes: the request goes out, the answer form is
// what comes back.
template <typename Request, typename Answer>
Sent read_view(vexo::adapter::FixedPathCommand wrapper, const PortAddress& a, Request request, Answer& answer) {
  static_assert(sizeof(Request) == sizeof(Answer));
  const Sent sent = send(wrapper, a, request);
  // The request is a local copy that the command overwrites. The caller's answer changes only on
  // success, so it must not be used after a failure or a rebuild.
  if (sent.status == 0 && !sent.rebuilt) std::memcpy(&answer, &request, sizeof answer);
  return sent;
}

}  // namespace

Sent read_dcbx(const PortAddress& a, dcbx_view view, dcbx_cfg_params& answer) {
  return read_view(ioctl_get_dcbx_cfg_params, a, dcbx_read_request(view), answer);
}

Sent read_dcbx_v1(const PortAddress& a, dcbx_view view, dcbx_cfg_params_v1& answer) {
  return read_view(ioctl_get_dcbx_cfg_params_v1, a, dcbx_read_request_v1(view), answer);
}

Sent write_dcbx(const PortAddress& a, dcbx_cfg_write& request) { return send(ioctl_set_dcbx_cfg_params, a, request); }

Sent write_dcbx_v1(const PortAddress& a, dcbx_cfg_write_v1& request) {
  return send(ioctl_set_dcbx_cfg_params_v1, a, request);
}

}  // namespace vexo::port
