// Rows shared between the schema files of hierarchy/: the static groups that
// the controller and port groups take from other files, and every kind.
#pragma once

#include "hierarchy/schema.h"

namespace vexo::schema {

// Static subgroups of a controller built from other files.
extern const Group kLinkReconfiguration;  // profile_schema.cpp
extern const Group kProfileManagement;    // profile_schema.cpp
extern const Group kNCSI;                 // firmware_log_schema.cpp
extern const Group kExtFATData;           // firmware_log_schema.cpp
extern const Group kEventLog;             // firmware_log_schema.cpp
// Static subgroups of a port.
extern const Group kLLDP;  // dcb_schema.cpp
extern const Group kDCBX;  // dcb_schema.cpp

// Instance kinds (kStoneweaver: schema.h).
extern const Kind kLinkConfig;
extern const Kind kProfile;
extern const Kind kProfileProtocol;
extern const Kind kActiveProfilePort;
extern const Kind kActiveProfilePortFunction;
extern const Kind kConfiguredProfilePort;
extern const Kind kConfiguredProfilePortFunction;
extern const Kind kEventLogEntry;
extern const Kind kExtFATModule;
extern const Kind kExtFATMode;
extern const Kind kNCSIStaticConfiguration;
extern const Kind kNCSIDynamicConfiguration;
extern const Kind kNICPhysicalHBA;
extern const Kind kNICLogicalHBA;
extern const Kind kPortDiscoveryAndConfiguration;
extern const Kind kChannel;
extern const Kind kAdministratorPG;
extern const Kind kPeerPG;
extern const Kind kOperationalPG;
extern const Kind kAdministratorApplicationTLV;
extern const Kind kPeerApplicationTLV;
extern const Kind kOperationalApplicationTLV;

}  // namespace vexo::schema
