/*
 * Answers both boot-target calls with 0 and uses no argument.
 */
#include "backend/iscsi/pending_calls.h"

extern "C" {

u32 VEXO_add_boottarget_tlv(u32, u8, u8, hm_node*) { return 0; }
u32 VEXO_delete_boottarget_tlv(u32, u8, u8, const session_params*) { return 0; }

}  // extern "C"
