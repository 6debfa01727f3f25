// Statuses the iSCSI backend sets, by name, with their exact texts.
#pragma once

#include "engine/hm.h"

// clang-format off
#define VEXO_ISCSI_STATUSES(X) \
  X(IscsiInvalidValue,           6, "Invalid Value.") \
  X(IscsiSecretTooLong,          6, "Invalid value.") \
  X(IsidQualifierRange,          8, "ISIDQualifier: Value out of range. Valid range is from 0 to 65535") \
  X(IscsiMemory,                16, "Memory allocation failed. Please check for low memory conditions.") \
  X(IpInvalidValue,             17, "Invalid value. Please use valid value.") \
  X(IpDhcpEnabled,              43, "Failed to change IP address/Gateway settings as DHCP is Enabled. Please disable DHCP to make any changes to IP address/Gateway settings.") \
  X(IpBootSessionActive,        44, "The IP address settings for the Stoneweaver iSCSI initiator cannot be modified when there is an active iSCSI boot session. Please use the iSCSIQuill configuration utility to modify the IP address settings. No configuration changes were made to the Stoneweaver iSCSI initiator.") \
  X(GatewayDhcpEnabled,         49, "Cannot set the default gateway as DHCP is enabled. Please disable DHCP before setting the default gateway.") \
  X(IpSettingsUnchanged,        56, "The IP address settings match the existing configuration. No changes have been made to the configuration.") \
  X(DhcpAlreadyConfigured,      57, "The DHCP settings are already configured. No changes have been made to the existing configuration.") \
  X(DuplicateIpAddress,         69, "Duplicate IP address detected. Please check that the IP address given is not conflicting with an existing IP address in the subnet. Choose a unique IP address.") \
  X(IsidQualifierInUse,         71, "A session already exists with the given ISID Qualifier. Please provide a different ISID Qualifier.") \
  X(SessionReadFailed,          85, "Failed to get a session. Application internal error occurred. Please check vexo2d.log file for more information.") \
  X(InterfaceIdsFailed,         98, "Failed to retrieve interface ids. Application internal error occurred. Please check vexo2d.log file for more information.") \
  X(InterfaceInfoFailed,        99, "Cannot obtain interface info. Application internal error occurred. Please check vexo2d.log file for more information.") \
  X(IpRecordFailed,            122, "Cannot modify the ipaddress record.") \
  X(DhcpDisableFailed,         123, "Unable to disable DHCP.") \
  X(VlanSetFailed,             124, "Cannot set VLAN priority.") \
  X(GatewaySetFailed,          132, "Cannot set the Default Gateway. Application internal error occurred. Please check vexo2d.log file for more information.") \
  X(GatewayGetFailed,          133, "Cannot get the Default Gateway. Application internal error occurred. Please check vexo2d.log file for more information.") \
  X(DhcpEnableFailed,          135, "Firmware failed to enable DHCP.") \
  X(Ipv6Unsupported,           291, "Failed to execute the command. Because operation is not supported on this adapter.")
// clang-format on

namespace vexo::iscsi {

// Takes only the name from each row of the list; the table behind set_status takes the code and
// text from the same rows. Both expand in list order, so a row may be added or moved anywhere and
// the two stay in step.
#define VEXO_ISCSI_STATUS_ENUM(name, code, text) name,
// The values count rows from 0 and are not the codes: DuplicateIpAddress is 10 while its code is
// 69. Codes may repeat, as with IscsiInvalidValue and IscsiSecretTooLong, which both carry 6 with
// different texts, so a code alone does not tell which status was set.
enum class Status : u32 { VEXO_ISCSI_STATUSES(VEXO_ISCSI_STATUS_ENUM) };
#undef VEXO_ISCSI_STATUS_ENUM

// Records the code and text as the last status and leaves the return value to the caller. The
// argument indexes the table directly, so it has to be one of the enumerators.
void set_status(Status s);
// Sets the status and returns 1.
u32 fail(Status s);
// Use this to compare with a number that a command returned, since casting the enumerator gives
// its row: Ipv6Unsupported is row 21, and its code is 291. It leaves the last status unchanged.
u32 status_code(Status s);

}  // namespace vexo::iscsi
