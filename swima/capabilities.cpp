// The queries that answer fixed values: which object types take parameters,
// the plugin's own properties, digest and ARP-redirect capabilities.
#include <cstring>

#include "swima/ima_entry_points.h"
#include "swima/object_ids.h"

extern "C" {

IMA_STATUS IMA_VMW_CheckSupportedParameterLevel(IMA_OID oid) {
  using namespace vexo::ima;
  // The range check comes first, so an unknown type number and a known type without parameters
  // give different errors.
  if (oid.objectType < 1 || oid.objectType > IMA_OBJECT_TYPE_LAST) return IMA_ERROR_INVALID_OBJECT_TYPE;
  constexpr uint32_t kWithParameters =
      kLhba | kNetworkPortal | kLnp | kPnp | kTarget | kDiscoveryAddress | kStaticTarget;
  return (kWithParameters & type_bit(oid.objectType)) ? IMA_STATUS_SUCCESS : IMA_ERROR_INCORRECT_OBJECT_TYPE;
}

// No properties are offered: a null pointer is an invalid parameter, anything else is not
// supported, and props is never written.
IMA_STATUS IMA_GetPluginProperties(IMA_OID, IMA_PLUGIN_PROPERTIES* props) {
  return props ? IMA_ERROR_NOT_SUPPORTED : IMA_ERROR_INVALID_PARAMETER;
}

IMA_STATUS IMA_GetDigestProperties(IMA_OID oid, IMA_DIGEST_PROPERTIES* props) {
  using namespace vexo::ima;
  if (!props) return IMA_ERROR_INVALID_PARAMETER;
  // Cleared before the oid is checked, so a refused oid leaves the caller zeros instead of stale
  // values.
  std::memset(props, 0, sizeof *props);
  const IMA_STATUS s = check_oid(oid, kLhba | kTarget | kDiscoveryAddress | kStaticTarget);
  if (s != IMA_STATUS_SUCCESS) return s;
  props->valid = 1;
  props->settable = 1;
  return IMA_STATUS_SUCCESS;
}

IMA_STATUS IMA_VMW_GetArpRedirectProperties(IMA_OID phba, IMA_VMW_ARP_REDIRECT_PROPERTIES* props) {
  if (!props) return IMA_ERROR_INVALID_PARAMETER;
  std::memset(props, 0, sizeof *props);
  const IMA_STATUS s = vexo::ima::check_oid(phba, vexo::ima::kPhba);
  if (s != IMA_STATUS_SUCCESS) return s;
  // Reached only for an oid that passed the kPhba check; on refusal this field stays 0 from the
  // memset.
  props->arpRedirectSupported = 1;
  return IMA_STATUS_SUCCESS;
}

}  // extern "C"
