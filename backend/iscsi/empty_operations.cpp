/*
 * Expands the header's operation list into variadic stubs, so declarations and definitions stay in
 * step.
 */
#include "backend/iscsi/empty_operations.h"

extern "C" {

#define VEXO_DEFINE_EMPTY(name) \
  u32 name(...) { return 0; }
VEXO_ISCSI_EMPTY_OPERATIONS(VEXO_DEFINE_EMPTY)
#undef VEXO_DEFINE_EMPTY
hm_node* VEXO_op_setup_session(...) { return nullptr; }

}  // extern "C"
