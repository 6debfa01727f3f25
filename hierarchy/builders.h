// Entry points of the controller, NIC, port and profile instance kinds: each
// creates one instance under parent with its whole fixed subtree, or returns
// none (no free slot, parent of another kind, build failure).
#pragma once

#include "engine/hm.h"

#define VEXO_BUILDER_DECL(entry) \
  hm_node* entry(hm_node* parent, hm_node* persist_parent, hm_node* persist_action, char params[6][256])

extern "C" {
VEXO_BUILDER_DECL(initialize_Stoneweaver);
VEXO_BUILDER_DECL(initialize_LinkConfig);
VEXO_BUILDER_DECL(initialize_Profile);
VEXO_BUILDER_DECL(initialize_Profile_Protocol);
VEXO_BUILDER_DECL(initialize_ActiveProfile_Port);
VEXO_BUILDER_DECL(initialize_ActiveProfile_Port_Function);
VEXO_BUILDER_DECL(initialize_ConfiguredProfile_Port);
VEXO_BUILDER_DECL(initialize_ConfiguredProfile_Port_Function);
VEXO_BUILDER_DECL(initialize_EventLogEntry);
VEXO_BUILDER_DECL(initialize_ExtFATModule);
VEXO_BUILDER_DECL(initialize_ExtFATMode);
VEXO_BUILDER_DECL(initialize_NCSIStaticConfiguration);
VEXO_BUILDER_DECL(initialize_NCSIDynamicConfiguration);
VEXO_BUILDER_DECL(initialize_NICPhysicalHBA);
VEXO_BUILDER_DECL(initialize_NICLogicalHBA);
VEXO_BUILDER_DECL(initialize_PortDiscoveryAndConfiguration);
VEXO_BUILDER_DECL(initialize_Channel);
VEXO_BUILDER_DECL(initialize_AdministratorPGSetting_PG);
VEXO_BUILDER_DECL(initialize_PeerPGSetting_PG);
VEXO_BUILDER_DECL(initialize_OperationalPGSettings_PG);
VEXO_BUILDER_DECL(initialize_AdministratorTLVSetting_ApplicationTLV);
VEXO_BUILDER_DECL(initialize_PeerTLVSetting_ApplicationTLV);
VEXO_BUILDER_DECL(initialize_OperationalTLVSettings_ApplicationTLV);
}
