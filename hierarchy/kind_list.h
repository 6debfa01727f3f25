// Every instance kind of hierarchy/ (the iSCSI kinds: hierarchy/iscsi/),
// named once: X(kind record, entry point). The kind declarations, the builder
// entry points and the kind list of the builder all expand it; the record
// itself is a row of the kind's schema file.
#pragma once

// clang-format off
#define VEXO_CONTROLLER_KINDS(X)                                                     \
  X(kStoneweaver, initialize_Stoneweaver)                                            \
  X(kLinkConfig, initialize_LinkConfig)                                              \
  X(kProfile, initialize_Profile)                                                    \
  X(kProfileProtocol, initialize_Profile_Protocol)                                   \
  X(kActiveProfilePort, initialize_ActiveProfile_Port)                               \
  X(kActiveProfilePortFunction, initialize_ActiveProfile_Port_Function)              \
  X(kConfiguredProfilePort, initialize_ConfiguredProfile_Port)                       \
  X(kConfiguredProfilePortFunction, initialize_ConfiguredProfile_Port_Function)      \
  X(kEventLogEntry, initialize_EventLogEntry)                                        \
  X(kExtFATModule, initialize_ExtFATModule)                                          \
  X(kExtFATMode, initialize_ExtFATMode)                                              \
  X(kNCSIStaticConfiguration, initialize_NCSIStaticConfiguration)                    \
  X(kNCSIDynamicConfiguration, initialize_NCSIDynamicConfiguration)                  \
  X(kNICPhysicalHBA, initialize_NICPhysicalHBA)                                      \
  X(kNICLogicalHBA, initialize_NICLogicalHBA)                                        \
  X(kPortDiscoveryAndConfiguration, initialize_PortDiscoveryAndConfiguration)        \
  X(kChannel, initialize_Channel)                                                    \
  X(kAdministratorPG, initialize_AdministratorPGSetting_PG)                          \
  X(kPeerPG, initialize_PeerPGSetting_PG)                                            \
  X(kOperationalPG, initialize_OperationalPGSettings_PG)                             \
  X(kAdministratorApplicationTLV, initialize_AdministratorTLVSetting_ApplicationTLV) \
  X(kPeerApplicationTLV, initialize_PeerTLVSetting_ApplicationTLV)                   \
  X(kOperationalApplicationTLV, initialize_OperationalTLVSettings_ApplicationTLV)
// clang-format on
