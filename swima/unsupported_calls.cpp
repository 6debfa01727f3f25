// Calls the plugin answers with IMA_ERROR_NOT_SUPPORTED once their arguments
// and their object id passed the checks every IMA call makes.
#include <cstring>

#include "swima/ima_entry_points.h"
#include "swima/object_ids.h"

namespace vexo::ima {
namespace {

// The first mask serves the session parameters and markers, the second the discovery switches. The
// second holds the same kinds that IMA_GetDiscoveryProperties accepts, so reading and setting
// agree on which ids are valid.
constexpr uint32_t kLhbaTarget = kLhba | kTarget;
constexpr uint32_t kDiscoveryHolders = kLhba | kPhba | kNetworkPortal;

// IMA_BOOL is an integer type, so a host can pass other values; 2 is refused.
bool is_bool(IMA_BOOL value) { return value == 0 || value == 1; }

// The id check, then the answer of every call of this file.
IMA_STATUS unsupported(const IMA_OID& oid, uint32_t mask) {
  // A wrong id keeps its own status, so IMA_ERROR_NOT_SUPPORTED tells the host that the id was
  // good. Success is not a possible result.
  const IMA_STATUS s = check_oid(oid, mask);
  return s != IMA_STATUS_SUCCESS ? s : IMA_ERROR_NOT_SUPPORTED;
}

// The value is tested before the id: a value of 2 with a wrong id gives
// IMA_ERROR_INVALID_PARAMETER, whatever check_oid would say.
IMA_STATUS unsupported_bool(const IMA_OID& oid, IMA_BOOL value, uint32_t mask) {
  return is_bool(value) ? unsupported(oid, mask) : IMA_ERROR_INVALID_PARAMETER;
}

// The record is zeroed before the id is checked, so the host finds zeros in it whether the id is
// refused or the call is unsupported. A null pointer returns before the memset.
IMA_STATUS cleared_marker(const IMA_OID& oid, IMA_MARKER_PROPERTIES* props) {
  if (!props) return IMA_ERROR_INVALID_PARAMETER;
  std::memset(props, 0, sizeof *props);
  return unsupported(oid, kLhbaTarget);
}

}  // namespace
}  // namespace vexo::ima

using vexo::ima::unsupported;
using vexo::ima::unsupported_bool;

extern "C" {

// This call and the three after it answer without looking at their arguments, so a null pointer or
// a wrong id gets the same answer as a good one.
IMA_STATUS IMA_VMW_GetSupportedMutualAuthMethods(IMA_OID, IMA_BOOL, IMA_UINT*, IMA_AUTHMETHOD*) {
  return IMA_ERROR_NOT_SUPPORTED;
}
IMA_STATUS IMA_VMW_SetMutualAuthMethods(IMA_OID, IMA_UINT, const IMA_AUTHMETHOD*) { return IMA_ERROR_NOT_SUPPORTED; }
IMA_STATUS IMA_PersistHbaParameters(IMA_OID) { return IMA_ERROR_NOT_SUPPORTED; }
IMA_STATUS IMA_VMW_SetDebugLevel(IMA_OID, IMA_UINT) { return IMA_ERROR_NOT_SUPPORTED; }

// The two kPhba calls check the id alone. The new value is left unnamed and has no effect on the
// answer, even for the IMA_BOOL of the second call.
IMA_STATUS IMA_VMW_SetMtu(IMA_OID phba, IMA_UINT) { return unsupported(phba, vexo::ima::kPhba); }
IMA_STATUS IMA_VMW_SetArpRedirect(IMA_OID phba, IMA_BOOL) { return unsupported(phba, vexo::ima::kPhba); }

// The numeric setters from here on don't test their value against a range: 0 and the largest
// number are answered alike, and the id decides the status.
IMA_STATUS IMA_SetMaxConnections(IMA_OID oid, IMA_UINT) { return unsupported(oid, vexo::ima::kLhbaTarget); }
IMA_STATUS IMA_SetMaxOutstandingR2T(IMA_OID oid, IMA_UINT) { return unsupported(oid, vexo::ima::kLhbaTarget); }
IMA_STATUS IMA_SetMaxRecvDataSegmentLength(IMA_OID oid, IMA_UINT) { return unsupported(oid, vexo::ima::kLhbaTarget); }
IMA_STATUS IMA_SetMaxBurstLength(IMA_OID oid, IMA_UINT) { return unsupported(oid, vexo::ima::kLhbaTarget); }
IMA_STATUS IMA_SetFirstBurstLength(IMA_OID oid, IMA_UINT) { return unsupported(oid, vexo::ima::kLhbaTarget); }
IMA_STATUS IMA_SetErrorRecoveryLevel(IMA_OID oid, IMA_UINT) { return unsupported(oid, vexo::ima::kLhbaTarget); }
IMA_STATUS IMA_SetDefaultTime2Wait(IMA_OID oid, IMA_UINT) { return unsupported(oid, vexo::ima::kLhbaTarget); }
IMA_STATUS IMA_SetDefaultTime2Retain(IMA_OID oid, IMA_UINT) { return unsupported(oid, vexo::ima::kLhbaTarget); }
IMA_STATUS IMA_SetOFMarkIntProperties(IMA_OID oid, IMA_UINT) { return unsupported(oid, vexo::ima::kLhbaTarget); }
IMA_STATUS IMA_SetIFMarkIntProperties(IMA_OID oid, IMA_UINT) { return unsupported(oid, vexo::ima::kLhbaTarget); }

// The setters with a flag go through unsupported_bool, so a value other than 0 or 1 is reported
// before a wrong id is.
IMA_STATUS IMA_SetInitialR2T(IMA_OID oid, IMA_BOOL v) { return unsupported_bool(oid, v, vexo::ima::kLhbaTarget); }
IMA_STATUS IMA_SetDataSequenceInOrder(IMA_OID oid, IMA_BOOL v) {
  return unsupported_bool(oid, v, vexo::ima::kLhbaTarget);
}
IMA_STATUS IMA_SetDataPduInOrder(IMA_OID oid, IMA_BOOL v) { return unsupported_bool(oid, v, vexo::ima::kLhbaTarget); }
IMA_STATUS IMA_SetOFMarkerProperties(IMA_OID oid, IMA_BOOL v) {
  return unsupported_bool(oid, v, vexo::ima::kLhbaTarget);
}
IMA_STATUS IMA_SetIFMarkerProperties(IMA_OID oid, IMA_BOOL v) {
  return unsupported_bool(oid, v, vexo::ima::kLhbaTarget);
}

// Discovery is switched per holder, so a target id, which the setters above accept, is refused
// here.
IMA_STATUS IMA_SetStaticDiscovery(IMA_OID oid, IMA_BOOL enable) {
  return unsupported_bool(oid, enable, vexo::ima::kDiscoveryHolders);
}
IMA_STATUS IMA_SetSlpDiscovery(IMA_OID oid, IMA_BOOL enable) {
  return unsupported_bool(oid, enable, vexo::ima::kDiscoveryHolders);
}
// Methods 0, 1 and 2 pass and 3 is refused, before the flag and the id are looked at. The host id
// is not examined and may be null.
IMA_STATUS IMA_SetIsnsDiscovery(IMA_OID oid, IMA_BOOL enable, IMA_ISNS_DISCOVERY_METHOD method, const IMA_HOST_ID*) {
  if (method > 2) return IMA_ERROR_INVALID_PARAMETER;
  return unsupported_bool(oid, enable, vexo::ima::kDiscoveryHolders);
}

// The four marker getters share one helper, so they clear the record and accept LHBA and target
// ids in the same way.
IMA_STATUS IMA_GetOFMarkIntProperties(IMA_OID oid, IMA_MARKER_PROPERTIES* props) {
  return vexo::ima::cleared_marker(oid, props);
}
IMA_STATUS IMA_GetIFMarkIntProperties(IMA_OID oid, IMA_MARKER_PROPERTIES* props) {
  return vexo::ima::cleared_marker(oid, props);
}
IMA_STATUS IMA_GetOFMarkerProperties(IMA_OID oid, IMA_MARKER_PROPERTIES* props) {
  return vexo::ima::cleared_marker(oid, props);
}
IMA_STATUS IMA_GetIFMarkerProperties(IMA_OID oid, IMA_MARKER_PROPERTIES* props) {
  return vexo::ima::cleared_marker(oid, props);
}

// Buffers and flag are checked before the id. The null test of output_length must stay ahead of
// the one that reads through it, since || stops at the first true operand. The two unnamed
// arguments are not checked, and no buffer is written.
IMA_STATUS IMA_LuReportLuns(IMA_OID oid, IMA_BOOL send_to_well_known_lun, IMA_BYTE, IMA_BYTE* output,
                            IMA_UINT* output_length, IMA_BYTE* sense, IMA_UINT*) {
  if (!output || !output_length || !sense || !vexo::ima::is_bool(send_to_well_known_lun) || *output_length == 0)
    return IMA_ERROR_INVALID_PARAMETER;
  // Besides a target, this call also takes the id of a logical unit, a kind no other call here
  // accepts.
  return unsupported(oid, vexo::ima::kTarget | vexo::ima::kLu);
}

}  // extern "C"
