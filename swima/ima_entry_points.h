/*
 * Entry points of the IMA plugin that the host's IMA library calls. Each takes
 * its object id by value ahead of its other parameters; a returned list is one
 * malloc block that the host releases with IMA_FreeMemory.
 */
#ifndef VEXO_SWIMA_IMA_ENTRY_POINTS_H
#define VEXO_SWIMA_IMA_ENTRY_POINTS_H

#include "engine/vexo.h"
#include "swima/ima_records.h"
#include "swima/ima_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Start, stop and memory. */
VEXO_API IMA_STATUS IMA_VMW_PluginInit(IMA_UINT owner_id);
/* Returns nothing, so the host cannot learn from this call whether the stop succeeded. */
VEXO_API void IMA_VMW_PluginCleanup(void);
/* One call releases a complete list, since its entries lie in the same block as its head. Records
   that the caller supplies, such as the property structures, do not belong here. */
VEXO_API IMA_STATUS IMA_FreeMemory(void* block);

/* Capabilities. */
VEXO_API IMA_STATUS IMA_VMW_CheckSupportedParameterLevel(IMA_OID oid);
/* These functions have C linkage, so the symbol carries no parameter types. A changed signature
   would still link against an older host and fail only when called; change a declaration, its
   definition and the host's view of it together. */
VEXO_API IMA_STATUS IMA_GetPluginProperties(IMA_OID plugin_oid, IMA_PLUGIN_PROPERTIES* props);
VEXO_API IMA_STATUS IMA_GetDigestProperties(IMA_OID oid, IMA_DIGEST_PROPERTIES* props);
VEXO_API IMA_STATUS IMA_VMW_GetArpRedirectProperties(IMA_OID phba, IMA_VMW_ARP_REDIRECT_PROPERTIES* props);

/* Calls this plugin does not support (IMA_ERROR_NOT_SUPPORTED after their checks). */
VEXO_API IMA_STATUS IMA_VMW_GetSupportedMutualAuthMethods(IMA_OID oid, IMA_BOOL get_settable, IMA_UINT* count,
                                                          IMA_AUTHMETHOD* methods);
/* The array carries no length of its own; count must give the number of entries in methods. */
VEXO_API IMA_STATUS IMA_VMW_SetMutualAuthMethods(IMA_OID oid, IMA_UINT count, const IMA_AUTHMETHOD* methods);
VEXO_API IMA_STATUS IMA_PersistHbaParameters(IMA_OID oid);
VEXO_API IMA_STATUS IMA_VMW_SetDebugLevel(IMA_OID oid, IMA_UINT level);
VEXO_API IMA_STATUS IMA_VMW_SetMtu(IMA_OID phba, IMA_UINT mtu);
VEXO_API IMA_STATUS IMA_VMW_SetArpRedirect(IMA_OID phba, IMA_BOOL enable);
/* The setters from here to the marker calls are named after iSCSI login parameters. Those with a
   numeric value take an IMA_UINT, and the yes-or-no ones take an IMA_BOOL. */
VEXO_API IMA_STATUS IMA_SetMaxConnections(IMA_OID oid, IMA_UINT value);
VEXO_API IMA_STATUS IMA_SetMaxOutstandingR2T(IMA_OID oid, IMA_UINT value);
VEXO_API IMA_STATUS IMA_SetMaxRecvDataSegmentLength(IMA_OID oid, IMA_UINT value);
VEXO_API IMA_STATUS IMA_SetMaxBurstLength(IMA_OID oid, IMA_UINT value);
VEXO_API IMA_STATUS IMA_SetFirstBurstLength(IMA_OID oid, IMA_UINT value);
VEXO_API IMA_STATUS IMA_SetErrorRecoveryLevel(IMA_OID oid, IMA_UINT value);
VEXO_API IMA_STATUS IMA_SetDefaultTime2Wait(IMA_OID oid, IMA_UINT value);
VEXO_API IMA_STATUS IMA_SetDefaultTime2Retain(IMA_OID oid, IMA_UINT value);
/* The names are easy to confuse: in iSCSI, OFMarkInt is the interval between markers, a number,
   while OFMarker switches them on or off. The parameter types of the two setters follow that
   difference. */
VEXO_API IMA_STATUS IMA_SetOFMarkIntProperties(IMA_OID oid, IMA_UINT value);
VEXO_API IMA_STATUS IMA_SetIFMarkIntProperties(IMA_OID oid, IMA_UINT value);
VEXO_API IMA_STATUS IMA_SetInitialR2T(IMA_OID oid, IMA_BOOL value);
VEXO_API IMA_STATUS IMA_SetDataSequenceInOrder(IMA_OID oid, IMA_BOOL value);
VEXO_API IMA_STATUS IMA_SetDataPduInOrder(IMA_OID oid, IMA_BOOL value);
VEXO_API IMA_STATUS IMA_SetOFMarkerProperties(IMA_OID oid, IMA_BOOL value);
VEXO_API IMA_STATUS IMA_SetIFMarkerProperties(IMA_OID oid, IMA_BOOL value);
VEXO_API IMA_STATUS IMA_SetStaticDiscovery(IMA_OID oid, IMA_BOOL enable);
VEXO_API IMA_STATUS IMA_SetSlpDiscovery(IMA_OID oid, IMA_BOOL enable);
/* The host is passed by const pointer, so the record stays the caller's. */
VEXO_API IMA_STATUS IMA_SetIsnsDiscovery(IMA_OID oid, IMA_BOOL enable, IMA_ISNS_DISCOVERY_METHOD method,
                                         const IMA_HOST_ID* isns_host);
/* The four marker getters share one record type, so the compiler will not notice when one is
   called in place of another. */
VEXO_API IMA_STATUS IMA_GetOFMarkIntProperties(IMA_OID oid, IMA_MARKER_PROPERTIES* props);
VEXO_API IMA_STATUS IMA_GetIFMarkIntProperties(IMA_OID oid, IMA_MARKER_PROPERTIES* props);
VEXO_API IMA_STATUS IMA_GetOFMarkerProperties(IMA_OID oid, IMA_MARKER_PROPERTIES* props);
VEXO_API IMA_STATUS IMA_GetIFMarkerProperties(IMA_OID oid, IMA_MARKER_PROPERTIES* props);
/* Two buffers, each paired with its own length: output with output_length, sense with
   sense_length. The lengths go by pointer, unlike the counts passed by value elsewhere. */
VEXO_API IMA_STATUS IMA_LuReportLuns(IMA_OID oid, IMA_BOOL send_to_well_known_lun, IMA_BYTE select_report,
                                     IMA_BYTE* output, IMA_UINT* output_length, IMA_BYTE* sense,
                                     IMA_UINT* sense_length);

/* Targets, discovery addresses and static discovery targets. */
VEXO_API IMA_STATUS IMA_GetTargetOidList(IMA_OID lhba_or_lnp, IMA_OID_LIST** list);
/* Has the same signature as the call above, so mixing up the two gives no compile error. */
VEXO_API IMA_STATUS IMA_VMW_GetTargetOidList(IMA_OID lhba_or_lnp, IMA_OID_LIST** list);
VEXO_API IMA_STATUS IMA_GetStaticDiscoveryTargetOidList(IMA_OID lhba_or_pnp, IMA_OID_LIST** list);
VEXO_API IMA_STATUS IMA_VMW_GetStaticDiscoveryTargetOidList(IMA_OID lhba_or_pnp, IMA_OID_LIST** list);
/* IMA_OID is one type for every kind of object. The parameter name states which kinds are meant,
   and a wrong kind can be noticed only at run time. */
VEXO_API IMA_STATUS IMA_GetDiscoveryAddressOidList(IMA_OID lhba_or_pnp, IMA_OID_LIST** list);
VEXO_API IMA_STATUS IMA_GetTargetProperties(IMA_OID target, IMA_TARGET_PROPERTIES* props);
VEXO_API IMA_STATUS IMA_GetStaticDiscoveryTargetProperties(IMA_OID static_target,
                                                           IMA_STATIC_DISCOVERY_TARGET_PROPERTIES* props);
/* By its parameter name this variant also takes the id of a target, where the standard call names
   just a static discovery target. */
VEXO_API IMA_STATUS IMA_VMW_GetStaticDiscoveryTargetProperties(IMA_OID target_or_static_target,
                                                               IMA_STATIC_DISCOVERY_TARGET_PROPERTIES* props);
VEXO_API IMA_STATUS IMA_GetDiscoveryAddressProperties(IMA_OID discovery_address,
                                                      IMA_DISCOVERY_ADDRESS_PROPERTIES* props);
/* The double pointer marks a result that the plugin supplies, in contrast to the property calls,
   which fill a record of the caller. */
VEXO_API IMA_STATUS IMA_GetAddressKeys(IMA_OID oid, IMA_ADDRESS_KEYS** keys);
VEXO_API IMA_STATUS IMA_GetDiscoveryProperties(IMA_OID oid, IMA_DISCOVERY_PROPERTIES* props);
/* The address record travels by value, so its size and layout are part of the binary interface: a
   changed field breaks a host built against the old one. The id comes back through new_oid, apart
   from the status. */
VEXO_API IMA_STATUS IMA_AddDiscoveryAddress(IMA_OID lhba_or_pnp, IMA_TARGET_ADDRESS address, IMA_OID* new_oid);
VEXO_API IMA_STATUS IMA_RemoveDiscoveryAddress(IMA_OID discovery_address);
VEXO_API IMA_STATUS IMA_AddStaticDiscoveryTarget(IMA_OID lhba_or_pnp, IMA_STATIC_DISCOVERY_TARGET target,
                                                 IMA_OID* new_oid);
VEXO_API IMA_STATUS IMA_RemoveStaticDiscoveryTarget(IMA_OID target_or_static_target);
VEXO_API IMA_STATUS IMA_VMW_Rediscover(IMA_OID lhba_or_phba);
/* There are two results here: the returned IMA_STATUS is that of the query, while the discovery
   status goes through the pointer. */
VEXO_API IMA_STATUS IMA_VMW_GetDiscoveryStatus(IMA_OID phba, IMA_UINT* status);

#ifdef __cplusplus
}
#endif

#endif /* VEXO_SWIMA_IMA_ENTRY_POINTS_H */
