// The shared readers of the profile records that other parts of the backend
// call: a controller's profile configuration, and its storage functions.
#pragma once

#include "engine/hm.h"
#include "transport/records/profile_records.h"

extern "C" {

// The profile configuration of config_type and profile_id (query flag 0 or 1),
// read through the controller's first physical function, as a new buffer the
// caller frees with vexo_dfree. None: no function (no status), no memory (16)
// or a failed command (278).
profile_config_buffer* VEXO_get_profile(hm_node* controller, u8 config_type, u8 profile_id, u8 query);

// The storage functions of the active configuration (PCI descriptors whose
// mission_roles allow iSCSI or FCoE), at most 8: their pf_number and protocol
// code (pf_type when pf_state is set, else 1). Mode 1 counts every one, mode 0
// only enabled ones. 0; 213 when the firmware does not know the command; 288
// when it fails otherwise or answers in an older form; 1 without memory (16).
u32 VEXO_get_storage_functions(u32 index, u8 domain, u8 port, hm_node* controller, u32* count, u16 functions[8],
                               u8 protocols[8], u32 mode);

}  // extern "C"
