// Id lists of the physical HBAs (the iSCSI functions), their logical network
// ports and their logical HBAs (the initiators).
#include <cctype>

#include "swima/glue.h"
#include "swima/ima_entry_points.h"
#include "swima/object_ids.h"
#include "swima/plugin.h"

namespace vexo::ima {
namespace {

// Every iSCSI function of every controller, controller by controller; a
// controller whose functions cannot be listed is left out. False when the
// controllers cannot be listed.
bool all_functions(Tags& functions) {
  Tags controllers;
  functions.clear();
  if (Vexo_Get_Child_Tags(0, "Stoneweaver", controllers) != 0) return false;
  for (uint32_t controller : controllers) {
    Tags found;
    if (Vexo_Get_Child_Tags(controller, "iSCSIPhysicalHBA", found) != 0) continue;
    functions.insert(functions.end(), found.begin(), found.end());
  }
  return true;
}

// An initiator is shown unless its Enabled value starts with F or f; one
// whose value cannot be read is left out.
bool enabled(uint32_t lhba) {
  Value value;
  if (GetVexoPropertyVal(lhba, "Enabled", value) != 0) return false;
  return std::tolower(static_cast<unsigned char>(value[0])) != 'f';
}

void add_enabled_initiators(const Tags& initiators, Tags& shown) {
  for (uint32_t lhba : initiators)
    if (enabled(lhba)) shown.push_back(lhba);
}

IMA_STATUS function_list(IMA_OBJECT_TYPE type, IMA_OID_LIST** list) {
  if (!list) return IMA_ERROR_INVALID_PARAMETER;
  Tags functions;
  if (!all_functions(functions)) return IMA_STATUS_ERROR;
  return build_oid_list(type, functions.data(), functions.size(), list) ? IMA_STATUS_SUCCESS : IMA_STATUS_ERROR;
}

}  // namespace
}  // namespace vexo::ima

extern "C" {

IMA_STATUS IMA_GetPhbaOidList(IMA_OID_LIST** list) { return vexo::ima::function_list(IMA_OBJECT_TYPE_PHBA, list); }

IMA_STATUS IMA_GetLnpOidList(IMA_OID_LIST** list) { return vexo::ima::function_list(IMA_OBJECT_TYPE_LNP, list); }

IMA_STATUS IMA_GetLhbaOidList(IMA_OID_LIST** list) {
  using namespace vexo::ima;
  if (!list) return IMA_ERROR_INVALID_PARAMETER;
  Tags functions, shown;
  if (!all_functions(functions)) return IMA_STATUS_ERROR;
  for (uint32_t function : functions) {
    Tags initiators;
    if (Vexo_Get_Child_Tags(function, "LogicalHBA", initiators) != 0) continue;
    add_enabled_initiators(initiators, shown);
  }
  return build_oid_list(IMA_OBJECT_TYPE_LHBA, shown.data(), shown.size(), list) ? IMA_STATUS_SUCCESS : IMA_STATUS_ERROR;
}

IMA_STATUS IMA_VMW_GetLhbaOidList(IMA_OID phba, IMA_OID_LIST** list) {
  using namespace vexo::ima;
  if (!list) return IMA_ERROR_INVALID_PARAMETER;
  if (IMA_STATUS s = check_oid(phba, kPhba); s != IMA_STATUS_SUCCESS) return s;
  Tags initiators, shown;
  if (uint32_t r = Vexo_Get_Child_Tags(oid_tag(phba), "LogicalHBA", initiators); r != 0) return ErrorCheck(r);
  add_enabled_initiators(initiators, shown);
  return build_oid_list(IMA_OBJECT_TYPE_LHBA, shown.data(), shown.size(), list) ? IMA_STATUS_SUCCESS : IMA_STATUS_ERROR;
}

}  // extern "C"
