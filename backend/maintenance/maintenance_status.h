// Statuses that firmware update and the object commands leave, with their
// exact texts.
#pragma once

#include "engine/hm.h"

namespace vexo::maintenance {

// A code and its text, kept together so that both reach the last status in one step. The rows
// below point at string literals, which live as long as the program, so the text pointer stays
// valid after the call.
struct StatusRow {
  u32 code;
  const char* text;
};

inline constexpr StatusRow kMemoryAllocationFailed{16, "Memory allocation failed. Please check for low memory conditions."};
inline constexpr StatusRow kInsufficientBuffer{
    31,
    "Insufficient buffer space obtained for the operation. Application internal error occurred. Please check "
    "vexo2d.log file for more information."};
inline constexpr StatusRow kCannotOpenUfi{
    39, "Cannot open the specified UFI file. Please make sure the UFI file is present in the specified path."};
inline constexpr StatusRow kInvalidUfi{40, "Invalid UFI file format. Please use valid UFI file."};
inline constexpr StatusRow kFirmwareUpdated{
    55, "Stoneweaver firmware has been updated. Please reboot your system for the changes to take effect."};
inline constexpr StatusRow kFatRetrieveFailed{
    65,
    "Unable to retrieve FAT data. Application internal error occurred. Please check vexo2d.log file for more "
    "information."};
inline constexpr StatusRow kUfiNotCompatible{162, "The UFI file given is not compatible with this controller."};
inline constexpr StatusRow kUpgradeFailed{166, "Failed to upgrade the firmware."};
// The text speaks of the update alone; the FRU VPD handler reports a virtual function through
// Status::VirtualFunctionUnsupported.
inline constexpr StatusRow kUpdateOnVirtualFunction{
    235, "Firmware update cannot be performed on a SR-IOV virtual function."};
inline constexpr StatusRow kInvalidObjectFile{
    263, "Invalid file format. Please use the valid file and check vexo2d.log file for more information."};
inline constexpr StatusRow kNoObjectData{271, "No data avaialable to read."};
// The same number is_required_flash returns when its flash query ends with status 2 or 3.
inline constexpr StatusRow kDualDownload{
    318,
    "This special firmware release requires the download be performed twice. You must reboot the system and "
    "download the same firmware file again to complete the download process."};
inline constexpr StatusRow kInvalidSignature{336, "Failed to flash firmware image because of invalid digital signature."};
inline constexpr StatusRow kMissingSignature{
    337, "Failed to flash firmware image because of digital signature missed in the given UFI."};

inline void set_status(const StatusRow& s) { vexo_set_last_status(s.code, s.text); }
// Returns 1, not the code: fail(kInvalidUfi) leaves 40 as the last status and gives the caller 1.
// A function that must return the code itself, such as 318, has to call set_status and return the
// number separately.
inline u32 fail(const StatusRow& s) {
  set_status(s);
  return 1;
}

}  // namespace vexo::maintenance
