// The iSCSI subtrees of the schema: the iSCSI function group iSCSIPhysicalHBA
// and everything below it. Kinds and the static groups that several tables
// name are defined in the .cpp files of this folder; this header declares them
// for one another and for the table-wide tests.
#pragma once

#include "hierarchy/iscsi/kind_list.h"
#include "hierarchy/schema.h"

namespace vexo::schema {

// The eleven instance kinds, from the function down to the connection.
#define VEXO_DECLARE_KIND(kind, entry) extern const Kind kind;
VEXO_ISCSI_KINDS(VEXO_DECLARE_KIND)
#undef VEXO_DECLARE_KIND

// Tables of the iSCSI function (network_tables.cpp).
extern const Group kRouteTable;
extern const Group kARPTable;
extern const Group kiSNS;

// Login options (login_options.cpp).
extern const Group kInitiatorDefaultLoginOptions;
extern const Group kInitiatorLoginOptions;
extern const Group kSendTargetPortalLoginOptions;
extern const Group kTargetLoginOptions;
extern const Group kSessionLoginOptions;
extern const Group kSessionNegotiatedLoginOptions;
extern const Group kConnectionNegotiatedLoginOptions;

// The four Authentication groups (chap.cpp).
extern const Group kInitiatorAuthentication;
extern const Group kSendTargetPortalAuthentication;
extern const Group kTargetAuthentication;
extern const Group kSessionAuthentication;

// Derived rows: the same row with another handler or access.
constexpr Prop with_handler(Prop p, const char* handler) {
  p.handler = handler;
  return p;
}
constexpr Prop writable(Prop p, const char* handler) {
  p.access = RW;
  p.handler = handler;
  return p;
}

}  // namespace vexo::schema
