// Management-interface results as IMA statuses.
#include "swima/plugin.h"

namespace vexo::ima {

IMA_STATUS ErrorCheck(uint32_t result) {
  if (result == 0) return IMA_STATUS_SUCCESS;
  if (result == 0xFFFFFFFFu) return IMA_ERROR_OBJECT_NOT_FOUND;
  // A formed IMA status (high bit set) passes; every other value is a library
  // failure, which the host would read as success if it went through.
  if (result & 0x80000000u) return result;
  ppdebug("in Error check and failed in VEXO\n");
  return IMA_ERROR_INVALID_PARAMETER;
}

}  // namespace vexo::ima
