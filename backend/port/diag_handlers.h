// The diagnostics of the port backend: loopback modes and test, the DMA test,
// the 10GBASE-T self test, cable test and counter clearing, and the
// transceiver and PCI configuration dumps.
#pragma once

#include "engine/hm.h"

extern "C" {

// Loopback (Diagnostics group of a controller).
u32 do_EnterLoopBackMode(hm_node* diagnostics, hm_node* action, char params[6][256]);
u32 do_ExitLoopBackMode(hm_node* diagnostics, hm_node* action, char params[6][256]);
u32 do_NetworkLoopBackTest(hm_node* diagnostics, hm_node* action, char params[6][256]);
// 0 for the loopback test's answer status 0, else 1 with its status.
u32 VEXO_check_loop_back_status(u32 answer);
// IsLoopbackSupported of the controller, from its first port's loopback mode.
u32 VEXO_update_diagnostics_prop(hm_node* controller);

// Host-to-adapter-memory DMA test (Diagnostics group).
u32 do_HostToDDRDMATest(hm_node* diagnostics, hm_node* action, char params[6][256]);

// 10GBASE-T (BaseT10G group of a port).
u32 do_SelfTest(hm_node* baset, hm_node* action, char params[6][256]);
u32 do_RunTDR(hm_node* baset, hm_node* action, char params[6][256]);
u32 do_ClearCounters(hm_node* baset, hm_node* action, char params[6][256]);
// IsClearCountersSupported of the port's BaseT10G group.
u32 VEXO_update_is_clear_counter(u32 function_index, hm_node* port_group);

// Dumps: a port's transceiver page, a function's PCI configuration space.
u32 do_DumpTransceiverData(hm_node* port_group, hm_node* action, char params[6][256]);
u32 do_DumpNICPCIConfigRegion(hm_node* pci, hm_node* action, char params[6][256]);
u32 do_DumpiSCSIPCIConfigRegion(hm_node* pci, hm_node* action, char params[6][256]);

}  // extern "C"
