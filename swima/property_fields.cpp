// Properties read into IMA record fields.
#include "swima/property_fields.h"

#include "swima/codeset.h"
#include "swima/glue.h"
#include "swima/plugin.h"

namespace vexo::ima {

// The two failures travel differently: a library result goes through ErrorCheck, while the
// conversion's status is already an IMA status and is returned as it is.
IMA_STATUS wide_property(uint32_t group, const char* property, IMA_WCHAR* field, uint32_t units) {
  Value value;
  if (uint32_t r = GetVexoPropertyVal(group, property, value); r != 0) return ErrorCheck(r);
  return Sample_Iscsi_ToWide(field, value, units);
}

// The number is written only after a successful read, so on failure the caller keeps the value it
// started with.
IMA_STATUS number_property(uint32_t group, const char* property, long& number) {
  Value value;
  if (uint32_t r = GetVexoPropertyVal(group, property, value); r != 0) return ErrorCheck(r);
  number = number_of(value);
  return IMA_STATUS_SUCCESS;
}

IMA_STATUS address_property(uint32_t group, const char* property, IMA_IP_ADDRESS& address) {
  Value value;
  if (uint32_t r = GetVexoPropertyVal(group, property, value); r != 0) return ErrorCheck(r);
  parse_address(value, address);
  return IMA_STATUS_SUCCESS;
}

}  // namespace vexo::ima
