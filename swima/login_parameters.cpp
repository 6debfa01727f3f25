// Login parameters: the initiator's fixed defaults of the numeric keys, the
// per-object ImmediateData, InitialR2T and digests.
#include <strings.h>

#include <cstring>

#include "swima/glue.h"
#include "swima/id_groups.h"
#include "swima/ima_entry_points.h"
#include "swima/object_ids.h"
#include "swima/plugin.h"

namespace vexo::ima {
namespace {

// The kinds of object that carry login parameters. The getters here and the IMA_VMW_ digest
// setters accept all four; the standard digest setters take a narrower mask.
constexpr uint32_t kLoginIds = kLhba | kTarget | kDiscoveryAddress | kStaticTarget;

// Finds the initiator that owns the object and reads the key from that initiator's default
// options, so a target and its HBA give the same answer. Returns 0 or a raw error code, which
// callers turn into an IMA status with ErrorCheck.
uint32_t default_option(const IMA_OID& oid, const char* key, Value& value) {
  uint32_t lhba = 0;
  if (uint32_t r = owning_initiator(oid, &lhba); r != 0) return r;
  return GetVexoVal(lhba, "InitiatorDefaultLoginOptions", key, value);
}

// Each digest is stored as two properties, the algorithm and how strongly it is wanted. Passing
// the pair lets one getter and one setter serve both header and data digests.
struct DigestKeys {
  const char* digest;  // HeaderDigest or DataDigest
  const char* param;   // HeaderParam or DataParam
};
constexpr DigestKeys kHeader{"HeaderDigest", "HeaderParam"};
constexpr DigestKeys kData{"DataDigest", "DataParam"};

// Lists the allowed algorithms in order of preference, 1 for CRC32C and 0 for none, judging by the
// param property alone. "Prohibited" gives count 1 and {0}; any other text gives count 2 and {1,
// 0}. The caller's array must have room for two entries, and count is output only.
IMA_STATUS get_digest(const IMA_OID& oid, const DigestKeys& keys, IMA_UINT* count, IMA_UINT* algorithms) {
  if (!algorithms || !count) return IMA_ERROR_INVALID_PARAMETER;
  algorithms[0] = 0;
  if (IMA_STATUS s = check_oid(oid, kLoginIds); s != IMA_STATUS_SUCCESS) return s;
  uint32_t group = 0;
  if (uint32_t r = login_group_of(oid, &group); r != 0) return ErrorCheck(r);
  Value param;
  if (uint32_t r = GetVexoPropertyVal(group, keys.param, param); r != 0) return ErrorCheck(r);
  if (std::strcmp(param, "Prohibited") == 0) {
    *count = 1;
    algorithms[0] = 0;
  } else {
    *count = 2;
    algorithms[0] = 1;
    algorithms[1] = 0;
  }
  return IMA_STATUS_SUCCESS;
}

// Stores the choice as two property writes. The mask decides which kinds of object the calling
// entry point accepts.
IMA_STATUS set_digest(const IMA_OID& oid, uint32_t mask, const DigestKeys& keys, IMA_UINT count,
                      const IMA_UINT* algorithms) {
  if (!algorithms || count == 0) return IMA_ERROR_INVALID_PARAMETER;
  if (IMA_STATUS s = check_oid(oid, mask); s != IMA_STATUS_SUCCESS) return s;
  uint32_t login = 0;
  if (uint32_t r = login_group_of(oid, &login); r != 0) return ErrorCheck(r);
  struct Write {
    const char* property;
    const char* value;
  };
  // Only the first algorithm counts.
  const bool crc = algorithms[0] == 1;
  // The order differs by direction. Turning CRC on writes the algorithm first and "Preferred"
  // last; turning it off writes "Prohibited" first and "None" last. As get_digest looks only at
  // param, a failed second write leaves it reporting no CRC when switching off, and the earlier
  // setting when switching on. {1, 0} selects CRC32C, {0, 1} none.
  const Write writes[2] = {crc ? Write{keys.digest, "CRC32C"} : Write{keys.param, "Prohibited"},
                           crc ? Write{keys.param, "Preferred"} : Write{keys.digest, "None"}};
  for (const Write& w : writes)
    if (uint32_t r = set_group_property(login, w.property, w.value); r != 0) return ErrorCheck(r);
  return IMA_STATUS_SUCCESS;
}

}  // namespace

IMA_STATUS GetInitiatorDefaultLoginParameters(uint32_t type, uint32_t owner, uint32_t tag, uint32_t high,
                                              IMA_MIN_MAX_VALUE* value, const char* key) {
  if (!value) return IMA_ERROR_INVALID_PARAMETER;
  // Cleared before the id is checked, so a refused id or a failed lookup leaves zeros and not old
  // data.
  std::memset(value, 0, sizeof *value);
  if (IMA_STATUS s = CheckParameters(type, owner, tag, high, kLoginIds); s != IMA_STATUS_SUCCESS) return s;
  // Rebuilds the 64-bit sequence number from its halves: high 1 and tag 5 give 0x100000005. The
  // cast must come before the shift, since shifting a 32-bit value by 32 is undefined.
  const IMA_OID oid{type, owner, static_cast<uint64_t>(high) << 32 | tag};
  Value text;
  if (uint32_t r = default_option(oid, key, text); r != 0) return ErrorCheck(r);
  value->currentValueValid = 1;
  value->settable = 0;
  value->currentValue = static_cast<IMA_UINT>(number_of(text));
  return IMA_STATUS_SUCCESS;
}

IMA_STATUS GetInitiatorParameters(uint32_t type, uint32_t owner, uint32_t tag, uint32_t high, IMA_BOOL_VALUE* value,
                                  const char* key) {
  if (!value) return IMA_ERROR_INVALID_PARAMETER;
  std::memset(value, 0, sizeof *value);
  if (IMA_STATUS s = CheckParameters(type, owner, tag, high, kLoginIds); s != IMA_STATUS_SUCCESS) return s;
  const IMA_OID oid{type, owner, static_cast<uint64_t>(high) << 32 | tag};
  value->currentValueValid = 1;
  Value text;
  // These two keys come from the owning initiator's defaults as numbers, where only 1 means true,
  // and are not settable. The other keys come from the object's own login group as words.
  const bool from_defaults = std::strcmp(key, "DataPDUInOrder") == 0 || std::strcmp(key, "DataSequenceInOrder") == 0;
  if (from_defaults) {
    if (uint32_t r = default_option(oid, key, text); r != 0) return ErrorCheck(r);
    value->settable = 0;
    value->currentValue = number_of(text) == 1 ? 1 : 0;
    return IMA_STATUS_SUCCESS;
  }
  uint32_t group = 0;
  if (uint32_t r = login_group_of(oid, &group); r != 0) return ErrorCheck(r);
  if (uint32_t r = GetVexoPropertyVal(group, key, text); r != 0) return ErrorCheck(r);
  const bool immediate = std::strcmp(key, "ImmediateData") == 0;
  value->settable = immediate ? 1 : 0;
  value->defaultValue = immediate ? 1 : 0;
  // Only "None" and "No", in any letter case, mean off; every other text, such as "Yes", reads as
  // on.
  const bool off = strcasecmp(text, "None") == 0 || strcasecmp(text, "No") == 0;
  value->currentValue = off ? 0 : 1;
  // Affects the debug output only; the result is the same for all four kinds of object.
  if (off && type != IMA_OBJECT_TYPE_DISCOVERY_ADDRESS && type != IMA_OBJECT_TYPE_STATIC_DISCOVERY_TARGET)
    ppdebug("FALSE\n");
  return IMA_STATUS_SUCCESS;
}

}  // namespace vexo::ima

// Defines one exported getter per key. It splits the sequence number into tag and upper half,
// which the shared function joins again. Names are fully qualified because the macro expands
// outside the namespace.
#define VEXO_IMA_NUMERIC_GETTER(entry, key)                                                                            \
  IMA_STATUS entry(IMA_OID oid, IMA_MIN_MAX_VALUE* value) {                                                            \
    return vexo::ima::GetInitiatorDefaultLoginParameters(oid.objectType, oid.ownerId, vexo::ima::oid_tag(oid),         \
                                                         static_cast<uint32_t>(oid.objectSequenceNumber >> 32), value, \
                                                         key);                                                         \
  }
#define VEXO_IMA_BOOL_GETTER(entry, key)                                                                         \
  IMA_STATUS entry(IMA_OID oid, IMA_BOOL_VALUE* value) {                                                         \
    return vexo::ima::GetInitiatorParameters(oid.objectType, oid.ownerId, vexo::ima::oid_tag(oid),               \
                                             static_cast<uint32_t>(oid.objectSequenceNumber >> 32), value, key); \
  }

extern "C" {

// The key text selects the property to read, so it must match the stored option name exactly.
VEXO_IMA_NUMERIC_GETTER(IMA_GetMaxConnectionsProperties, "MaxConnections")
VEXO_IMA_NUMERIC_GETTER(IMA_GetMaxRecvDataSegmentLengthProperties, "MaxRecvDataSegmentLength")
VEXO_IMA_NUMERIC_GETTER(IMA_GetMaxOutstandingR2TProperties, "MaxOutstandingR2T")
VEXO_IMA_NUMERIC_GETTER(IMA_GetMaxBurstLengthProperties, "MaxBurstLength")
VEXO_IMA_NUMERIC_GETTER(IMA_GetFirstBurstLengthProperties, "FirstBurstLength")
VEXO_IMA_NUMERIC_GETTER(IMA_GetErrorRecoveryLevelProperties, "ErrorRecoveryLevel")
VEXO_IMA_NUMERIC_GETTER(IMA_GetDefaultTime2WaitProperties, "DefaultTime2Wait")
VEXO_IMA_NUMERIC_GETTER(IMA_GetDefaultTime2RetainProperties, "DefaultTime2Retain")
VEXO_IMA_BOOL_GETTER(IMA_GetInitialR2TProperties, "InitialR2T")
VEXO_IMA_BOOL_GETTER(IMA_GetImmediateDataProperties, "ImmediateData")
VEXO_IMA_BOOL_GETTER(IMA_GetDataSequenceInOrderProperties, "DataSequenceInOrder")
VEXO_IMA_BOOL_GETTER(IMA_GetDataPduInOrderProperties, "DataPDUInOrder")

IMA_STATUS IMA_VMW_GetHeaderDigest(IMA_OID oid, IMA_UINT* count, IMA_UINT* algorithms) {
  return vexo::ima::get_digest(oid, vexo::ima::kHeader, count, algorithms);
}
IMA_STATUS IMA_VMW_GetDataDigest(IMA_OID oid, IMA_UINT* count, IMA_UINT* algorithms) {
  return vexo::ima::get_digest(oid, vexo::ima::kData, count, algorithms);
}

// The standard setters accept only HBAs and targets; the IMA_VMW_ versions below also accept
// discovery addresses and static targets.
IMA_STATUS IMA_SetHeaderDigestValues(IMA_OID oid, IMA_UINT count, const IMA_UINT* algorithms) {
  using namespace vexo::ima;
  return set_digest(oid, kLhba | kTarget, kHeader, count, algorithms);
}
IMA_STATUS IMA_SetDataDigestValues(IMA_OID oid, IMA_UINT count, const IMA_UINT* algorithms) {
  using namespace vexo::ima;
  return set_digest(oid, kLhba | kTarget, kData, count, algorithms);
}
IMA_STATUS IMA_VMW_SetHeaderDigest(IMA_OID oid, IMA_UINT count, const IMA_UINT* algorithms) {
  return vexo::ima::set_digest(oid, vexo::ima::kLoginIds, vexo::ima::kHeader, count, algorithms);
}
IMA_STATUS IMA_VMW_SetDataDigest(IMA_OID oid, IMA_UINT count, const IMA_UINT* algorithms) {
  return vexo::ima::set_digest(oid, vexo::ima::kLoginIds, vexo::ima::kData, count, algorithms);
}

IMA_STATUS IMA_SetImmediateData(IMA_OID oid, IMA_BOOL value) {
  using namespace vexo::ima;
  if (value > 1) return IMA_ERROR_INVALID_PARAMETER;
  if (IMA_STATUS s = check_oid(oid, kLoginIds); s != IMA_STATUS_SUCCESS) return s;
  uint32_t login = 0;
  if (uint32_t r = login_group_of(oid, &login); r != 0) return ErrorCheck(r);
  // Writes the word that GetInitiatorParameters reads back: "No" becomes 0 and "Yes" becomes 1.
  // The result goes through ErrorCheck on success as well as on failure.
  return ErrorCheck(set_group_property(login, "ImmediateData", value ? "Yes" : "No"));
}

}  // extern "C"
