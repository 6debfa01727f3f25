// Properties read straight into the fields of an IMA record: wide text,
// decimal numbers and addresses. Each returns an IMA status (a failed read
// mapped with ErrorCheck, a failed conversion as the conversion gives it).
#pragma once

#include <cstdint>
#include <cstring>

#include "swima/ima_types.h"

namespace vexo::ima {

// Copies a value into an IMA field by bytes (records of the host need not be
// aligned for their 64-bit members).
template <typename Field>
void put(void* at, const Field& value) {
  std::memcpy(at, &value, sizeof value);
}

IMA_STATUS wide_property(uint32_t group, const char* property, IMA_WCHAR* field, uint32_t units);
IMA_STATUS number_property(uint32_t group, const char* property, long& number);
IMA_STATUS address_property(uint32_t group, const char* property, IMA_IP_ADDRESS& address);

}  // namespace vexo::ima
