// The DCBX configuration commands of a port: a read of one view (version 0
// or 1) into the answer form, and a write of the write form.
#pragma once

#include "backend/port/port_common.h"
#include "transport/records/dcb_records.h"

namespace vexo::port {

Sent read_dcbx(const PortAddress& a, dcbx_view view, dcbx_cfg_params& answer);
Sent read_dcbx_v1(const PortAddress& a, dcbx_view view, dcbx_cfg_params_v1& answer);
Sent write_dcbx(const PortAddress& a, dcbx_cfg_write& request);
Sent write_dcbx_v1(const PortAddress& a, dcbx_cfg_write_v1& request);

}  // namespace vexo::port
