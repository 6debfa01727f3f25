// The list of the instance kinds of hierarchy/ and the entry points over them.
#include "hierarchy/builders.h"
#include "hierarchy/controller_tables.h"

namespace vexo::schema {
namespace {
const Kind* const controller_kinds[] = {
    &kStoneweaver,
    &kLinkConfig,
    &kProfile,
    &kProfileProtocol,
    &kActiveProfilePort,
    &kActiveProfilePortFunction,
    &kConfiguredProfilePort,
    &kConfiguredProfilePortFunction,
    &kEventLogEntry,
    &kExtFATModule,
    &kExtFATMode,
    &kNCSIStaticConfiguration,
    &kNCSIDynamicConfiguration,
    &kNICPhysicalHBA,
    &kNICLogicalHBA,
    &kPortDiscoveryAndConfiguration,
    &kChannel,
    &kAdministratorPG,
    &kPeerPG,
    &kOperationalPG,
    &kAdministratorApplicationTLV,
    &kPeerApplicationTLV,
    &kOperationalApplicationTLV,
};
}  // namespace

const KindList kControllerKinds = controller_kinds;
// Replaced by the definition in hierarchy/iscsi/ when that schema is linked in.
__attribute__((weak)) extern const KindList kIscsiKinds = {};

}  // namespace vexo::schema

VEXO_BUILDER(initialize_Stoneweaver, vexo::schema::kStoneweaver)
VEXO_BUILDER(initialize_LinkConfig, vexo::schema::kLinkConfig)
VEXO_BUILDER(initialize_Profile, vexo::schema::kProfile)
VEXO_BUILDER(initialize_Profile_Protocol, vexo::schema::kProfileProtocol)
VEXO_BUILDER(initialize_ActiveProfile_Port, vexo::schema::kActiveProfilePort)
VEXO_BUILDER(initialize_ActiveProfile_Port_Function, vexo::schema::kActiveProfilePortFunction)
VEXO_BUILDER(initialize_ConfiguredProfile_Port, vexo::schema::kConfiguredProfilePort)
VEXO_BUILDER(initialize_ConfiguredProfile_Port_Function, vexo::schema::kConfiguredProfilePortFunction)
VEXO_BUILDER(initialize_EventLogEntry, vexo::schema::kEventLogEntry)
VEXO_BUILDER(initialize_ExtFATModule, vexo::schema::kExtFATModule)
VEXO_BUILDER(initialize_ExtFATMode, vexo::schema::kExtFATMode)
VEXO_BUILDER(initialize_NCSIStaticConfiguration, vexo::schema::kNCSIStaticConfiguration)
VEXO_BUILDER(initialize_NCSIDynamicConfiguration, vexo::schema::kNCSIDynamicConfiguration)
VEXO_BUILDER(initialize_NICPhysicalHBA, vexo::schema::kNICPhysicalHBA)
VEXO_BUILDER(initialize_NICLogicalHBA, vexo::schema::kNICLogicalHBA)
VEXO_BUILDER(initialize_PortDiscoveryAndConfiguration, vexo::schema::kPortDiscoveryAndConfiguration)
VEXO_BUILDER(initialize_Channel, vexo::schema::kChannel)
VEXO_BUILDER(initialize_AdministratorPGSetting_PG, vexo::schema::kAdministratorPG)
VEXO_BUILDER(initialize_PeerPGSetting_PG, vexo::schema::kPeerPG)
VEXO_BUILDER(initialize_OperationalPGSettings_PG, vexo::schema::kOperationalPG)
VEXO_BUILDER(initialize_AdministratorTLVSetting_ApplicationTLV, vexo::schema::kAdministratorApplicationTLV)
VEXO_BUILDER(initialize_PeerTLVSetting_ApplicationTLV, vexo::schema::kPeerApplicationTLV)
VEXO_BUILDER(initialize_OperationalTLVSettings_ApplicationTLV, vexo::schema::kOperationalApplicationTLV)
