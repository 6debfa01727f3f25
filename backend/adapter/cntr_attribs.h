// Fetching the controller attributes record of a PCI function.
#pragma once

#include "engine/hm.h"
#include "transport/cntr_attribs.h"

extern "C" {
// Zeroes the record and fetches it from the function on the given path
// (1 iSCSI node, 2 NIC node). 0 success; 1 without record (nothing sent) or
// when the command failed (status 109).
u32 VEXO_get_cntr_attribs(u32 function_index, u32 port, u32 domain, u32 protocol, cntr_attribs* record);
}
