// The iSCSI operations of a host whose iSCSI traffic goes through a software
// initiator or an inbox driver: placeholders until the iSCSI backend fills
// them.
#pragma once

#include "engine/hm.h"
#include "engine/vexo.h"
#include "transport/os_variant.h"

// Every empty operation of such a host: the host's own and the iSCSI ones.
#define VEXO_EMPTY_OPERATIONS(X) VEXO_HOST_EMPTY_OPERATIONS(X) VEXO_ISCSI_EMPTY_OPERATIONS(X)

extern "C" {

// Each takes whatever its caller passes, does nothing and returns 0
// (VEXO_op_setup_session: no node).
#define VEXO_ISCSI_EMPTY_OPERATIONS(X) \
  X(VEXO_add_open_iscsi_target)        \
  X(VEXO_delete_open_iscsi_target)     \
  X(VEXO_delete_open_iscsi_tpg)        \
  X(VEXO_get_iscsi_iface)              \
  X(VEXO_op_iscsi_login)               \
  X(VEXO_op_setup_connection)          \
  X(VEXO_op_get_session_details)       \
  X(VEXO_op_iscsi_logout)              \
  X(VEXO_op_iscsi_check_session)       \
  X(VEXO_op_get_all_luns)              \
  X(VEXO_discover_op_targets)          \
  X(VEXO_list_op_iscsi_targets)        \
  X(VEXO_list_op_sessions_luns)        \
  X(VEXO_discover_isns_targets)        \
  X(VEXO_op_configure_chap)            \
  X(VEXO_op_delete_chap)               \
  X(VEXO_op_add_sendtaregtportal)      \
  X(delete_op_iscsi_STP)               \
  X(VEXO_op_add_isns)                  \
  X(delete_op_iscsi_isns)              \
  X(VEXO_get_all_op_isns)              \
  X(VEXO_op_get_lun_props)             \
  X(VEXO_get_BlockSize)                \
  X(VEXO_get_LUNSize)                  \
  X(VEXO_op_set_intr_name)             \
  X(VEXO_op_refresh_session_attribs)   \
  X(VEXO_convert_mac)                  \
  X(VEXO_op_get_session_attribs)       \
  X(VEXO_op_set_session_connection_login_options)

#define VEXO_DECLARE_EMPTY(name) VEXO_API u32 name(...);
VEXO_ISCSI_EMPTY_OPERATIONS(VEXO_DECLARE_EMPTY)
#undef VEXO_DECLARE_EMPTY
VEXO_API hm_node* VEXO_op_setup_session(...);

}  // extern "C"
