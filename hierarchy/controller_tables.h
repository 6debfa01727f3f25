// Rows shared between the schema files of hierarchy/: the static groups that
// the controller and port groups take from other files, and every kind.
#pragma once

#include "hierarchy/kind_list.h"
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

// Instance kinds (hierarchy/kind_list.h).
#define VEXO_DECLARE_KIND(kind, entry) extern const Kind kind;
VEXO_CONTROLLER_KINDS(VEXO_DECLARE_KIND)
#undef VEXO_DECLARE_KIND

}  // namespace vexo::schema
