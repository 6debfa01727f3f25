// Statuses the port handlers set: code and exact text of each.
#pragma once

#include "engine/hm.h"

// clang-format off
#define VEXO_PORT_STATUSES(X) \
  X(NotOnVirtualFunction,   256, "Performed operation is not supported on a SR-IOV virtual function.") \
  X(PortNameFailed,          75, "Failed to get port name. Application internal error occurred. Please check vexo2d.log file for more information.") \
  X(PhyDetailsFailed,       228, "Failed to get PHY Detail properties. Please check vexo2d.log file for more information.") \
  X(PortStateGetFailed,      72, "Failed to get port status. Application internal error occurred. Please check vexo2d.log file for more information.") \
  X(PortStateSetFailed,      73, "Failed to set port status. Application internal error occurred. Please check vexo2d.log file for more information.") \
  X(TxThrottleGetFailed,    208, "Failed to get TXThrottel property. Please check vexo2d.log file for more information.") \
  X(TxThrottleSetFailed,    209, "Failed to set TXThrottel property. Please check vexo2d.log file for more information.") \
  X(TxThrottleNotSupported, 210, "Setting TXThrottel is not Supported on this type of adapter.") \
  X(TxThrottleInvalid,        6, "Invalid Value. Valid values are 1 or 2.") \
  X(NicConfigParamsFailed,   93, "Failed to obtain NIC configuration params. Application internal error occurred. Please check vexo2d.log file for more information.") \
  X(BeaconStateFailed,      120, "Failed to get beacon state.") \
  X(BeaconNotSupported,     150, "Beaconing is not supported on this model of Stoneweaver controller.") \
  X(BeaconAlreadyDisabled,  244, "Beacon is already in disabled state.") \
  X(BeaconDurationMissing,  134, "BeaconDuration or StatusDuration parameter is missing. Please provide the parameter value while enabling the beacon state.") \
  X(BeaconAlreadyActive,    236, "Failed set Beacon. Beacon operation is already in active state.") \
  X(OperationNotSupported,  149, "This Operation is not supported.") \
  X(BeaconFailed,           119, "Failed to enable/disable beacon.") \
  X(NvpGetFailed,           220, "Failed to get 10BaseT NVPValue. Please check vexo2d.log file for more information.") \
  X(NvpSetFailed,           221, "Failed to Set 10BaseT NVPValue. Please check vexo2d.log file for more information.") \
  X(NvpInvalid,               6, "Invalid Value. Valid values are 0 to 100.") \
  X(BaseTStatsFailed,       215, "Failed to get 10BaseT Stats. Please check vexo2d.log file for more information.") \
  X(DcbxGetFailed,          101, "Cannot obtain DCBX properties. Application internal error occurred. Please check vexo2d.log file for more information.") \
  X(DcbxSetFailed,          102, "Cannot set DCBX properites. Application internal error occurred. Please check vexo2d.log file for more information.") \
  X(DcbxInvalidValue,         6, "Invalid Value.") \
  X(DcbxBitMapInvalid,        6, "PriorityBitMap: Invalid Value.") \
  X(DcbxOuiInvalid,           6, "OUI: Invalid Value.") \
  X(DcbxOutOfRange,           7, "%sValue out of range. Valid range is from %d to %d.") \
  X(AppTlvMaxReached,       158, "Failed to add ApplicationTLV. Max ApplicationTLV's are reached.") \
  X(AppTlvInvalidInstance,   20, "Invalid instance number. Please use valid instance number.") \
  X(PgBandwidthExceeded,     51, "Cannot set bandwidth as total bandwidth exceeds 100 percent.") \
  X(QcnNotSupported,        326, "Configuring QCN parameters are not supported on this adapter.") \
  X(DcbxModeGetFailed,      103, "Cannot get DCBX mode. Application internal error occurred. Please check vexo2d.log file for more information.") \
  X(DcbxModeSetFailed,      104, "Cannot set DCBX mode. Application internal error occurred. Please check vexo2d.log file for more information.") \
  X(DcbxModeReboot,         152, "DCBX mode has changed. Please, reboot the system for the new mode to take effect.") \
  X(LldpGetFailed,          105, "Cannot obtain LLDP properites. Application internal error occurred. Please check vexo2d.log file for more information.") \
  X(LldpSetFailed,          106, "Cannot set LLDP properites. Application internal error occurred. Please check vexo2d.log file for more information.") \
  X(LldpStatsFailed,        107, "Cannot obtain LLDP statistics properties. Application internal error occurred. Please check vexo2d.log file for more information.") \
  X(DcbxMibFailed,          108, "Cannot obtain DCBX MIB params. Application internal error occurred. Please check vexo2d.log file for more information.")
// clang-format on

namespace vexo::port {

// Keeps the first column of a list entry and drops its code and text, which port_status.cpp picks
// up by expanding the same list with a macro of its own.
#define VEXO_PORT_STATUS_ENUM(name, code, text) name,
// Enumerators count from 0 in list order and are row numbers, not status codes: PortNameFailed is
// 1 while its code is 75. An entry may be inserted anywhere, since enum and table move together,
// but giving an enumerator a value of its own would break the lookup. Codes do not lead back to an
// enumerator, because TxThrottleInvalid, NvpInvalid and three DCBX entries share code 6.
enum class PortStatus { VEXO_PORT_STATUSES(VEXO_PORT_STATUS_ENUM) };
#undef VEXO_PORT_STATUS_ENUM

// Passes the entry's text on as it stands, without formatting. DcbxOutOfRange, the one entry with
// conversions in its text, would show its %s and %d literally, so it belongs with set_status_fmt.
void set_status(PortStatus s);
// Formats the entry's text with the arguments, which must match its conversions in number, order
// and type; the compiler cannot check them, because the format comes out of the table.
// DcbxOutOfRange takes a string and two ints: "OUI: ", 0 and 255 give "OUI: Value out of range.
// Valid range is from 0 to 255." The string carries its own separator, or is empty when no name is
// wanted.
void set_status_fmt(PortStatus s, ...);
// Sets the status and returns 1.
u32 fail(PortStatus s);
// Looks the code up without setting the last status. status_code(PortStatus::QcnNotSupported) is
// 326, whereas fail with the same entry records 326 and returns 1.
u32 status_code(PortStatus s);

}  // namespace vexo::port
