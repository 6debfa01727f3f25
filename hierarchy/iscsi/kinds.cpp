// The list of the iSCSI instance kinds and their initialize_<Group> entry
// points. The list lives next to the entry points so that any program that
// builds an iSCSI kind also links the list.
#include "hierarchy/iscsi/builders.h"
#include "hierarchy/iscsi/iscsi_schema.h"

namespace vexo::schema {
namespace {
constinit const Kind* const iscsi_kinds[] = {
    &kiSCSIPhysicalHBA, &kRouteTableEntry, &kARPTableEntry, &kiSNSServer, &kLogicalHBA, &kSendTargetPortal,
    &kTarget,           &kTargetPortal,    &kSession,       &kConnection, &kLUN,
};
}  // namespace
constinit const KindList kIscsiKinds = iscsi_kinds;
}  // namespace vexo::schema

VEXO_BUILDER(initialize_iSCSIPhysicalHBA, vexo::schema::kiSCSIPhysicalHBA)
VEXO_BUILDER(initialize_RouteTableEntry, vexo::schema::kRouteTableEntry)
VEXO_BUILDER(initialize_ARPTableEntry, vexo::schema::kARPTableEntry)
VEXO_BUILDER(initialize_iSNSServer, vexo::schema::kiSNSServer)
VEXO_BUILDER(initialize_LogicalHBA, vexo::schema::kLogicalHBA)
VEXO_BUILDER(initialize_SendTargetPortal, vexo::schema::kSendTargetPortal)
VEXO_BUILDER(initialize_Target, vexo::schema::kTarget)
VEXO_BUILDER(initialize_TargetPortal, vexo::schema::kTargetPortal)
VEXO_BUILDER(initialize_Session, vexo::schema::kSession)
VEXO_BUILDER(initialize_Connection, vexo::schema::kConnection)
VEXO_BUILDER(initialize_LUN, vexo::schema::kLUN)
