// The pending file's fields by controller group, for the handlers of the
// configured profile in other files (SR-IOV state, SaveProfile): a read
// answers the matching line's seven fields, a write replaces one field in
// every matching line. 0, or 1 when the controller has no key, the file is
// missing or no line matches (the caller then keeps its cached value).
#pragma once

#include "engine/hm.h"

extern "C" {

u32 VEXO_get_config_prof_prop(hm_node* controller, const char* function_number, char record[7][256],
                              u32 match_function);
u32 VEXO_set_config_prof_prop(hm_node* controller, const char* function_number, const char* value,
                              u32 match_function, u32 field);
u32 VEXO_delete_cfg_prof_from_file(const char* serial, const char* bus);

}  // extern "C"
