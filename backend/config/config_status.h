// Statuses the profile backend sets, with their exact texts.
#pragma once

#include "engine/hm.h"

// clang-format off
#define VEXO_CONFIG_STATUSES(X) \
  X(ConfigInvalidValue,            6,   "Invalid value.") \
  X(ConfigInvalidMaxFunction,      6,   "Invalid Value.") \
  X(ConfigParamOutOfRange,         7,   "%s: Value out of range. Valid range is from %d to %d.") \
  X(ConfigMemoryAllocation,        16,  "Memory allocation failed. Please check for low memory conditions.") \
  X(ConfigInsufficientBuffer,      31,  "Insufficient buffer space obtained for the operation. Application internal error occurred. Please check vexo2d.log file for more information.") \
  X(ConfigNotOnVirtualFunction,    256, "Performed operation is not supported on a SR-IOV virtual function.") \
  X(ProfileListFailed,             275, "Failed to get profile list. Please check vexo2d.log file for more information.") \
  X(ProfileCapacitiesFailed,       276, "Failed to get profile capacities. Please check vexo2d.log file for more information.") \
  X(ActiveProfileFailed,           277, "Failed to get active profile. Please check vexo2d.log file for more information.") \
  X(ProfileConfigFailed,           278, "Failed to get profile config. Please check vexo2d.log file for more information.") \
  X(ResetNeededFailed,             279, "Failed to get reset needed. Please check vexo2d.log file for more information.") \
  X(ProfileConfigured,             280, "Profile configured successfully. Please reboot your system for the changes to take effect.") \
  X(SetActiveProfileFailed,        281, "Failed to set active profile. Please check vexo2d.log file for more information.") \
  X(CapabilitiesFailed,            292, "Failed to get capabilities. Please check vexo2d.log file for more information.") \
  X(ChannelTypeNotSupported,       294, "Failed to execute command. Given channel type is not supported.") \
  X(FactoryProfileNotSupported,    301, "Setting factory profile default settings is not supported on this adapter.") \
  X(AriSettingsFailed,             314, "Failed to get ARI settings. Please check vexo2d.log file for more information.") \
  X(MaxFunctionNumberNotSupported, 316, "Failed to SetMaxFunctionNumber. Because this comamnd is not supported on this adapter.") \
  X(LinkReconfigFailed,            332, "Failed to get Link Reconfiguration information. Please check vexo2d.log file for more information.") \
  X(LinkReconfigNotSupported,      333, "Setting factory Link configuration settings is not supported on this adapter.") \
  X(SetLinkReconfigFailed,         334, "Failed to set Link Reconfiguration settings. Please check vexo2d.log file for more information.")
// clang-format on

namespace vexo::profile {

// Takes just the name out of each row of the list; config_status.cpp expands the same list a
// second time for the codes and texts. A new status therefore needs one new row and no other edit.
#define VEXO_CONFIG_STATUS_NAME(name, code, text) name,
// The values are positions in the list, counted from 0, not status codes: ConfigInvalidValue is 0
// and ConfigInvalidMaxFunction is 1, yet both report code 6. A code alone thus doesn't identify
// the row.
enum class ConfigStatus { VEXO_CONFIG_STATUSES(VEXO_CONFIG_STATUS_NAME) };
#undef VEXO_CONFIG_STATUS_NAME

// Passes the text on as it stands, as fail does, so a row with placeholders such as
// ConfigParamOutOfRange belongs with fail_fmt. That row takes a C string and two ints, in this
// order: "Id", 1 and 8 give "Id: Value out of range. Valid range is from 1 to 8." under code 7.
// Because the arguments are variadic, their types aren't converted to fit the format; a
// std::string has to be passed through c_str().
void set_status(ConfigStatus s);
// Sets the status and returns 1.
u32 fail(ConfigStatus s);
// The row's text as a printf format.
u32 fail_fmt(ConfigStatus s, ...);

}  // namespace vexo::profile
