// Properties and status of a physical HBA (an iSCSI function and its
// controller) and of a logical HBA (the function's initiator).
#include <strings.h>

#include <cstring>
#include <string_view>

#include "swima/codeset.h"
#include "swima/glue.h"
#include "swima/ima_entry_points.h"
#include "swima/object_ids.h"
#include "swima/plugin.h"
#include "swima/property_fields.h"

namespace vexo::ima {
namespace {

// The hardware generation a controller's description names.
struct Generation {
  const char* model;  // part of the description
  // Becomes the hardwareVersion text of the HBA record.
  const char* name;
};

// Searches the description for each model in table order, and the first hit wins. The extension
// call uses a shorter last pattern: a description with "Rvx24502" gives "Tarquel" there but "N/A"
// in the standard call.
const char* hardware_version(std::string_view description, bool extension) {
  const Generation kGenerations[] = {
      {"Rvx21402", "Stoneweavers 3"},
      {"Rvx20402", "Stoneweavers 2"},
      {extension ? "Rvx24" : "Rvx24402", "Tarquel"},
  };
  for (const Generation& g : kGenerations)
    if (description.find(g.model) != std::string_view::npos) return g.name;
  return "N/A";
}

// Most of the record describes the controller, the parent of the function that the id names. The
// record is cleared before the id is checked and then filled field by field, so after an error it
// may be partly filled and only the returned status tells whether it is complete.
IMA_STATUS phba_properties(const IMA_OID& oid, IMA_PHBA_PROPERTIES* props, bool extension) {
  if (!props) return IMA_ERROR_INVALID_PARAMETER;
  std::memset(props, 0, sizeof *props);
  if (IMA_STATUS s = check_oid(oid, kPhba); s != IMA_STATUS_SUCCESS) return s;
  uint32_t controller = 0, first_function = 0, driver = 0;
  if (uint32_t r = VEXO_get_parent_tag(oid_tag(oid), &controller); r != 0) return ErrorCheck(r);
  // Kept in a local because it is used twice: as the description field and as the source of the
  // hardware version.
  Value description;
  if (uint32_t r = GetVexoPropertyVal(controller, "Description", description); r != 0) return ErrorCheck(r);
  if (IMA_STATUS s = Sample_Iscsi_ToWide(props->description, description, 256); s) return s;
  if (IMA_STATUS s = Sample_Iscsi_ToWide(props->hardwareVersion, hardware_version(description, extension), 256); s)
    return s;
  // A serial number that cannot be converted is left empty.
  if (IMA_STATUS s = wide_property(controller, "SerialNumber", props->serialNumber, 64);
      s && s != IMA_ERROR_UNEXPECTED_OS_ERROR)
    return s;
  // From here on a text that cannot be converted ends the call, unlike the serial number above.
  if (IMA_STATUS s = wide_property(controller, "ActiveFirmwareVersion", props->firmwareVersion, 256); s) return s;
  if (IMA_STATUS s = wide_property(controller, "BIOSVersion", props->optionRomVersion, 256); s) return s;
  // Driver and CDB length come from the controller's first iSCSI function.
  if (uint32_t r = child_group(controller, "iSCSIPhysicalHBA0", &first_function); r != 0) return ErrorCheck(r);
  // The helper writes a long, so the value is read into a local and narrowed for the record field.
  long cdb_length = 0;
  if (IMA_STATUS s = number_property(first_function, "MaxCDBLength", cdb_length); s) return s;
  props->maximumCdbLength = static_cast<IMA_UINT>(cdb_length);
  if (IMA_STATUS s = wide_property(controller, "Manufacturer", props->vendor, 64); s) return s;
  if (IMA_STATUS s = wide_property(controller, "ModelNumber", props->model, 256); s) return s;
  if (uint32_t r = child_group(first_function, "Driver", &driver); r != 0) return ErrorCheck(r);
  if (IMA_STATUS s = wide_property(driver, "DriverName", props->driverName, 256); s) return s;
  if (IMA_STATUS s = wide_property(driver, "DriverVersion", props->driverVersion, 256); s) return s;
  constexpr IMA_UINT kWords8704[2] = {1, 1};
  constexpr IMA_UINT kWords8716[6] = {0, 0, 1, 0, 1, 1};
  constexpr IMA_UINT kWords8760[5] = {1, 1, 1, 1, 0};
  // The sizes are those of the constants, so the record's fields must hold at least two, six and
  // five words. These values are the same for every HBA and are not read from the hierarchy.
  std::memcpy(props->word_8704, kWords8704, sizeof kWords8704);
  std::memcpy(props->word_8716, kWords8716, sizeof kWords8716);
  std::memset(props->extension_8740, 0, sizeof props->extension_8740);
  std::memcpy(props->word_8760, kWords8760, sizeof kWords8760);
  return IMA_STATUS_SUCCESS;
}

// Up to byte 1068; the extension call's host record need not be longer.
IMA_STATUS lhba_properties(const IMA_OID& oid, IMA_LHBA_PROPERTIES* props, bool clear) {
  if (!props) return IMA_ERROR_INVALID_PARAMETER;
  // Without clear, the memory this function does not assign keeps what the caller had there, and
  // an id that fails the check leaves the whole record untouched.
  if (clear) std::memset(props, 0, sizeof *props);
  if (IMA_STATUS s = check_oid(oid, kLhba); s != IMA_STATUS_SUCCESS) return s;
  if (IMA_STATUS s = wide_property(oid_tag(oid), "IfName", props->osDeviceName, 256); s) return s;
  // The zeros are assigned one by one because the extension call skips the memset; without these
  // lines it would hand back the caller's old bytes.
  props->luExposingSupported = 0;
  props->isDestroyable = 0;
  props->staleDataRemovable = 0;
  props->staleDataSize = 0;
  props->initiatorAuthMethodsSettable = 1;
  props->targetAuthMethodsSettable = 1;
  props->word_1048 = 1;
  std::memset(props->bytes_1052, 0, sizeof props->bytes_1052);
  props->word_1064 = 1;
  return IMA_STATUS_SUCCESS;
}

}  // namespace
}  // namespace vexo::ima

extern "C" {

IMA_STATUS IMA_GetPhbaProperties(IMA_OID oid, IMA_PHBA_PROPERTIES* props) {
  return vexo::ima::phba_properties(oid, props, false);
}

// Differs from the standard call just in how broadly the last hardware model is matched.
IMA_STATUS IMA_VMW_GetPhbaProperties(IMA_OID oid, IMA_PHBA_PROPERTIES* props) {
  return vexo::ima::phba_properties(oid, props, true);
}

// Gives 0 when the controller's FirmwareStatus is "Working" in upper or lower case, and 1 for any
// other text. The output is also 0 after a failed id check or read, so the return value must be
// looked at first.
IMA_STATUS IMA_GetPhbaStatus(IMA_OID oid, IMA_UINT* status) {
  using namespace vexo::ima;
  if (!status) return IMA_ERROR_INVALID_PARAMETER;
  *status = 0;
  if (IMA_STATUS s = check_oid(oid, kPhba); s != IMA_STATUS_SUCCESS) return s;
  uint32_t controller = 0;
  if (uint32_t r = VEXO_get_parent_tag(oid_tag(oid), &controller); r != 0) return ErrorCheck(r);
  Value value;
  if (uint32_t r = GetVexoPropertyVal(controller, "FirmwareStatus", value); r != 0) return ErrorCheck(r);
  *status = strcasecmp(value, "Working") == 0 ? 0 : 1;
  return IMA_STATUS_SUCCESS;
}

IMA_STATUS IMA_GetLhbaProperties(IMA_OID oid, IMA_LHBA_PROPERTIES* props) {
  return vexo::ima::lhba_properties(oid, props, true);
}

// Passes false so that no more than the assigned fields is written: the host's record may be
// shorter than IMA_LHBA_PROPERTIES, and a memset of the full size could run past its end.
IMA_STATUS IMA_VMW_GetLhbaProperties(IMA_OID oid, IMA_LHBA_PROPERTIES* props) {
  return vexo::ima::lhba_properties(oid, props, false);
}

// The checks run from the file name to the id to the image type, which may be 0 to 3. The action
// belongs to the controller, so the id's parent is looked up before it is run.
IMA_STATUS IMA_PhbaDownload(IMA_OID oid, IMA_UINT image_type, const IMA_WCHAR* file_name) {
  using namespace vexo::ima;
  ppdebug(" IMA_PhbaDownload %d\n", static_cast<int>(oid.objectType));
  if (!file_name) return IMA_ERROR_INVALID_PARAMETER;
  if (IMA_STATUS s = check_oid(oid, kPhba); s != IMA_STATUS_SUCCESS) return s;
  if (image_type > 3) return IMA_ERROR_INVALID_PARAMETER;
  uint32_t controller = 0;
  if (uint32_t r = VEXO_get_parent_tag(oid_tag(oid), &controller); r != 0) return ErrorCheck(r);
  Value name;
  // The size counts the terminator, so up to VEXO_VALUE_LEN - 1 bytes of the path are kept.
  if (IMA_STATUS s = Sample_Iscsi_ToUtf8(name, file_name, sizeof name); s) return s;
  ActionParams params;
  // Slot 0 carries the file name; the other slots keep the "not given" filling from the
  // constructor.
  params.set(0, name);
  ppdebug("params in upgrade flash rom is %s\n", name);
  // Held in a variable so that the raw result can be logged before ErrorCheck maps it to an IMA
  // status.
  const uint32_t r = run_action(controller, "UpgradeFlashROM", params);
  ppdebug("after  VEXO_do_action  status is %d\n", static_cast<int>(r));
  return ErrorCheck(r);
}

}  // extern "C"
