// The IMA node: the initiator's iSCSI name and alias.
#include <cstdlib>
#include <cstring>

#include "swima/codeset.h"
#include "swima/glue.h"
#include "swima/id_groups.h"
#include "swima/ima_entry_points.h"
#include "swima/object_ids.h"
#include "swima/plugin.h"
#include "swima/property_fields.h"

namespace vexo::ima {
namespace {

// Reads and writes the initiator's name and alias, both properties of this one group below a
// logical HBA. Callers pass an LHBA or PHBA id, which initiator_of resolves to the logical HBA.
// Reads convert to wide text; writes measure the wide text, convert it to UTF-8 and store it only
// if it fits whole. The shared node id is found by a fixed path, without an id from the caller.
constexpr const char* kNameGroup = "InitiatoriSCSIName";
// Sample_Iscsi_WideLength of a text that does not convert.
constexpr uint32_t kNotConvertible = 0xFFFFFFFFu;

// Writes a wide name or alias of at most max_units units into the property.
IMA_STATUS set_name_property(const IMA_OID& oid, const IMA_WCHAR* text, bool empty_allowed, uint32_t max_units,
                             const char* property) {
  // The text is tested before the id, so an unusable name is reported even when the id is bad too.
  // An empty text passes only for the alias.
  if (!text || (!empty_allowed && text[0] == 0)) return IMA_ERROR_INVALID_PARAMETER;
  const uint32_t units = Sample_Iscsi_WideLength(text);
  // A text that does not convert holds a unit that is no character.
  if (units == kNotConvertible) return IMA_ERROR_INVALID_PARAMETER;
  if (units > max_units) return IMA_ERROR_NAME_TOO_LONG;
  if (IMA_STATUS s = check_oid(oid, kLhba | kPhba); s != IMA_STATUS_SUCCESS) return s;
  uint32_t lhba = 0;
  if (uint32_t r = initiator_of(oid, &lhba); r != 0) return ErrorCheck(r);
  // The whole text must fit the property: a name cut inside it would be
  // another name.
  char* utf8 = utf32_to_utf8_bounded(text, units);
  if (!utf8) return IMA_ERROR_UNEXPECTED_OS_ERROR;
  // The limit on units does not bound the bytes, since one character can take up to four in UTF-8:
  // 100 three-byte characters need 300. The strict comparison keeps one byte for the terminator.
  const bool fits = std::strlen(utf8) < VEXO_VALUE_LEN;
  // Zero-filled because the copy below leaves out the terminator.
  Value value = {};
  if (fits) std::memcpy(value, utf8, std::strlen(utf8));
  // Freed before the fit is acted on, so that both outcomes release the buffer.
  std::free(utf8);
  if (!fits) return IMA_ERROR_NAME_TOO_LONG;
  return ErrorCheck(SetVexoPropertyVal(lhba, kNameGroup, property, value));
}

}  // namespace
}  // namespace vexo::ima

extern "C" {

IMA_STATUS IMA_GetSharedNodeOid(IMA_OID* node) {
  using namespace vexo::ima;
  if (!node) return IMA_ERROR_INVALID_PARAMETER;
  uint32_t controller = 0, function = 0, lhba = 0, names = 0;
  // Tag 0 is the root, and each step searches below the group found before it. The first missing
  // group ends the call with *node unwritten.
  if (uint32_t r = child_group(0, "Stoneweaver0", &controller); r != 0) return ErrorCheck(r);
  if (uint32_t r = child_group(controller, "iSCSIPhysicalHBA0", &function); r != 0) return ErrorCheck(r);
  if (uint32_t r = child_group(function, "LogicalHBA0", &lhba); r != 0) return ErrorCheck(r);
  if (uint32_t r = child_group(lhba, kNameGroup, &names); r != 0) return ErrorCheck(r);
  // kind_rule has no entry for the node type, so check_oid refuses this id if it is passed back.
  // The other node calls take LHBA or PHBA ids.
  const IMA_OID id = make_oid(IMA_OBJECT_TYPE_NODE, names);
  put(node, id);
  return IMA_STATUS_SUCCESS;
}

IMA_STATUS IMA_VMW_GetNodeProperties(IMA_OID oid, IMA_NODE_PROPERTIES* props) {
  using namespace vexo::ima;
  if (!props) return IMA_ERROR_INVALID_PARAMETER;
  // Cleared before the id check, so a failing call leaves zeros in whatever it did not reach.
  std::memset(props, 0, sizeof *props);
  if (IMA_STATUS s = check_oid(oid, kLhba | kPhba); s != IMA_STATUS_SUCCESS) return s;
  props->runningInInitiatorMode = 1;
  props->runningInTargetMode = 0;
  props->nameAndAliasSettable = 1;
  uint32_t lhba = 0, names = 0;
  if (uint32_t r = initiator_of(oid, &lhba); r != 0) return ErrorCheck(r);
  if (uint32_t r = child_group(lhba, kNameGroup, &names); r != 0) return ErrorCheck(r);
  if (IMA_STATUS s = wide_property(names, "InitiatoriSCSIName", props->name, IMA_NODE_NAME_UNITS); s) return s;
  // Validity follows from the converted text: an empty property reads successfully but is marked
  // not valid. The alias is handled alike.
  props->nameValid = props->name[0] != 0 ? 1 : 0;
  if (IMA_STATUS s = wide_property(names, "InitiatorAlias", props->alias, IMA_NODE_ALIAS_UNITS); s) return s;
  props->aliasValid = props->alias[0] != 0 ? 1 : 0;
  return IMA_STATUS_SUCCESS;
}

// The limit is one unit below the array size used for reading, which leaves room for the
// terminator when the name is read back.
IMA_STATUS IMA_VMW_SetNodeName(IMA_OID oid, const IMA_WCHAR* name) {
  return vexo::ima::set_name_property(oid, name, false, IMA_NODE_NAME_UNITS - 1, "InitiatoriSCSIName");
}

// An empty alias is allowed, which lets a caller clear it.
IMA_STATUS IMA_VMW_SetNodeAlias(IMA_OID oid, const IMA_WCHAR* alias) {
  return vexo::ima::set_name_property(oid, alias, true, IMA_NODE_ALIAS_UNITS - 1, "InitiatorAlias");
}

}  // extern "C"
