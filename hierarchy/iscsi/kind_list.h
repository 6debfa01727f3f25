// Every iSCSI instance kind, named once: X(kind record, entry point). The kind
// declarations, the builder entry points and the iSCSI kind list expand it;
// the record itself is a row of the kind's schema file.
#pragma once

// clang-format off
#define VEXO_ISCSI_KINDS(X)                         \
  X(kiSCSIPhysicalHBA, initialize_iSCSIPhysicalHBA) \
  X(kRouteTableEntry, initialize_RouteTableEntry)   \
  X(kARPTableEntry, initialize_ARPTableEntry)       \
  X(kiSNSServer, initialize_iSNSServer)             \
  X(kLogicalHBA, initialize_LogicalHBA)             \
  X(kSendTargetPortal, initialize_SendTargetPortal) \
  X(kTarget, initialize_Target)                     \
  X(kTargetPortal, initialize_TargetPortal)         \
  X(kSession, initialize_Session)                   \
  X(kConnection, initialize_Connection)             \
  X(kLUN, initialize_LUN)
// clang-format on
