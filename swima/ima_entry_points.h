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
VEXO_API void IMA_VMW_PluginCleanup(void);
VEXO_API IMA_STATUS IMA_FreeMemory(void* block);

/* Capabilities. */
VEXO_API IMA_STATUS IMA_VMW_CheckSupportedParameterLevel(IMA_OID oid);
VEXO_API IMA_STATUS IMA_GetPluginProperties(IMA_OID plugin_oid, IMA_PLUGIN_PROPERTIES* props);
VEXO_API IMA_STATUS IMA_GetDigestProperties(IMA_OID oid, IMA_DIGEST_PROPERTIES* props);
VEXO_API IMA_STATUS IMA_VMW_GetArpRedirectProperties(IMA_OID phba, IMA_VMW_ARP_REDIRECT_PROPERTIES* props);

/* Calls this plugin does not support (IMA_ERROR_NOT_SUPPORTED after their checks). */
VEXO_API IMA_STATUS IMA_VMW_GetSupportedMutualAuthMethods(IMA_OID oid, IMA_BOOL get_settable, IMA_UINT* count,
                                                          IMA_AUTHMETHOD* methods);
VEXO_API IMA_STATUS IMA_VMW_SetMutualAuthMethods(IMA_OID oid, IMA_UINT count, const IMA_AUTHMETHOD* methods);
VEXO_API IMA_STATUS IMA_PersistHbaParameters(IMA_OID oid);
VEXO_API IMA_STATUS IMA_VMW_SetDebugLevel(IMA_OID oid, IMA_UINT level);
VEXO_API IMA_STATUS IMA_VMW_SetMtu(IMA_OID phba, IMA_UINT mtu);
VEXO_API IMA_STATUS IMA_VMW_SetArpRedirect(IMA_OID phba, IMA_BOOL enable);
VEXO_API IMA_STATUS IMA_SetMaxConnections(IMA_OID oid, IMA_UINT value);
VEXO_API IMA_STATUS IMA_SetMaxOutstandingR2T(IMA_OID oid, IMA_UINT value);
VEXO_API IMA_STATUS IMA_SetMaxRecvDataSegmentLength(IMA_OID oid, IMA_UINT value);
VEXO_API IMA_STATUS IMA_SetMaxBurstLength(IMA_OID oid, IMA_UINT value);
VEXO_API IMA_STATUS IMA_SetFirstBurstLength(IMA_OID oid, IMA_UINT value);
VEXO_API IMA_STATUS IMA_SetErrorRecoveryLevel(IMA_OID oid, IMA_UINT value);
VEXO_API IMA_STATUS IMA_SetDefaultTime2Wait(IMA_OID oid, IMA_UINT value);
VEXO_API IMA_STATUS IMA_SetDefaultTime2Retain(IMA_OID oid, IMA_UINT value);
VEXO_API IMA_STATUS IMA_SetOFMarkIntProperties(IMA_OID oid, IMA_UINT value);
VEXO_API IMA_STATUS IMA_SetIFMarkIntProperties(IMA_OID oid, IMA_UINT value);
VEXO_API IMA_STATUS IMA_SetInitialR2T(IMA_OID oid, IMA_BOOL value);
VEXO_API IMA_STATUS IMA_SetDataSequenceInOrder(IMA_OID oid, IMA_BOOL value);
VEXO_API IMA_STATUS IMA_SetDataPduInOrder(IMA_OID oid, IMA_BOOL value);
VEXO_API IMA_STATUS IMA_SetOFMarkerProperties(IMA_OID oid, IMA_BOOL value);
VEXO_API IMA_STATUS IMA_SetIFMarkerProperties(IMA_OID oid, IMA_BOOL value);
VEXO_API IMA_STATUS IMA_SetStaticDiscovery(IMA_OID oid, IMA_BOOL enable);
VEXO_API IMA_STATUS IMA_SetSlpDiscovery(IMA_OID oid, IMA_BOOL enable);
VEXO_API IMA_STATUS IMA_SetIsnsDiscovery(IMA_OID oid, IMA_BOOL enable, IMA_ISNS_DISCOVERY_METHOD method,
                                         const IMA_HOST_ID* isns_host);
VEXO_API IMA_STATUS IMA_GetOFMarkIntProperties(IMA_OID oid, IMA_MARKER_PROPERTIES* props);
VEXO_API IMA_STATUS IMA_GetIFMarkIntProperties(IMA_OID oid, IMA_MARKER_PROPERTIES* props);
VEXO_API IMA_STATUS IMA_GetOFMarkerProperties(IMA_OID oid, IMA_MARKER_PROPERTIES* props);
VEXO_API IMA_STATUS IMA_GetIFMarkerProperties(IMA_OID oid, IMA_MARKER_PROPERTIES* props);
VEXO_API IMA_STATUS IMA_LuReportLuns(IMA_OID oid, IMA_BOOL send_to_well_known_lun, IMA_BYTE select_report,
                                     IMA_BYTE* output, IMA_UINT* output_length, IMA_BYTE* sense,
                                     IMA_UINT* sense_length);

/* Targets, discovery addresses and static discovery targets. */
VEXO_API IMA_STATUS IMA_GetTargetOidList(IMA_OID lhba_or_lnp, IMA_OID_LIST** list);
VEXO_API IMA_STATUS IMA_VMW_GetTargetOidList(IMA_OID lhba_or_lnp, IMA_OID_LIST** list);
VEXO_API IMA_STATUS IMA_GetStaticDiscoveryTargetOidList(IMA_OID lhba_or_pnp, IMA_OID_LIST** list);
VEXO_API IMA_STATUS IMA_VMW_GetStaticDiscoveryTargetOidList(IMA_OID lhba_or_pnp, IMA_OID_LIST** list);
VEXO_API IMA_STATUS IMA_GetDiscoveryAddressOidList(IMA_OID lhba_or_pnp, IMA_OID_LIST** list);
VEXO_API IMA_STATUS IMA_GetTargetProperties(IMA_OID target, IMA_TARGET_PROPERTIES* props);
VEXO_API IMA_STATUS IMA_GetStaticDiscoveryTargetProperties(IMA_OID static_target,
                                                           IMA_STATIC_DISCOVERY_TARGET_PROPERTIES* props);
VEXO_API IMA_STATUS IMA_VMW_GetStaticDiscoveryTargetProperties(IMA_OID target_or_static_target,
                                                               IMA_STATIC_DISCOVERY_TARGET_PROPERTIES* props);
VEXO_API IMA_STATUS IMA_GetDiscoveryAddressProperties(IMA_OID discovery_address,
                                                      IMA_DISCOVERY_ADDRESS_PROPERTIES* props);
VEXO_API IMA_STATUS IMA_GetAddressKeys(IMA_OID oid, IMA_ADDRESS_KEYS** keys);
VEXO_API IMA_STATUS IMA_GetDiscoveryProperties(IMA_OID oid, IMA_DISCOVERY_PROPERTIES* props);
VEXO_API IMA_STATUS IMA_AddDiscoveryAddress(IMA_OID lhba_or_pnp, IMA_TARGET_ADDRESS address, IMA_OID* new_oid);
VEXO_API IMA_STATUS IMA_RemoveDiscoveryAddress(IMA_OID discovery_address);
VEXO_API IMA_STATUS IMA_AddStaticDiscoveryTarget(IMA_OID lhba_or_pnp, IMA_STATIC_DISCOVERY_TARGET target,
                                                 IMA_OID* new_oid);
VEXO_API IMA_STATUS IMA_RemoveStaticDiscoveryTarget(IMA_OID target_or_static_target);
VEXO_API IMA_STATUS IMA_VMW_Rediscover(IMA_OID lhba_or_phba);
VEXO_API IMA_STATUS IMA_VMW_GetDiscoveryStatus(IMA_OID phba, IMA_UINT* status);

/* Node, HBAs, network ports and portals, login parameters, CHAP, sessions,
 * connections and logical units. */
VEXO_API IMA_STATUS IMA_GetSharedNodeOid(IMA_OID* node);
VEXO_API IMA_STATUS IMA_VMW_GetNodeProperties(IMA_OID oid, IMA_NODE_PROPERTIES* props);
VEXO_API IMA_STATUS IMA_VMW_SetNodeName(IMA_OID oid, const IMA_WCHAR* name);
VEXO_API IMA_STATUS IMA_VMW_SetNodeAlias(IMA_OID oid, const IMA_WCHAR* alias);
VEXO_API IMA_STATUS IMA_GetPhbaOidList(IMA_OID_LIST** list);
VEXO_API IMA_STATUS IMA_GetLnpOidList(IMA_OID_LIST** list);
VEXO_API IMA_STATUS IMA_GetLhbaOidList(IMA_OID_LIST** list);
VEXO_API IMA_STATUS IMA_VMW_GetLhbaOidList(IMA_OID phba, IMA_OID_LIST** list);
VEXO_API IMA_STATUS IMA_GetPhbaProperties(IMA_OID oid, IMA_PHBA_PROPERTIES* props);
VEXO_API IMA_STATUS IMA_VMW_GetPhbaProperties(IMA_OID oid, IMA_PHBA_PROPERTIES* props);
VEXO_API IMA_STATUS IMA_GetPhbaStatus(IMA_OID oid, IMA_UINT* status);
VEXO_API IMA_STATUS IMA_GetLhbaProperties(IMA_OID oid, IMA_LHBA_PROPERTIES* props);
VEXO_API IMA_STATUS IMA_VMW_GetLhbaProperties(IMA_OID oid, IMA_LHBA_PROPERTIES* props);
VEXO_API IMA_STATUS IMA_PhbaDownload(IMA_OID oid, IMA_UINT image_type, const IMA_WCHAR* file_name);
VEXO_API IMA_STATUS IMA_VMW_GetLnpOidList(IMA_OID oid, IMA_OID_LIST** list);
VEXO_API IMA_STATUS IMA_GetNetworkPortalOidList(IMA_OID oid, IMA_OID_LIST** list);
VEXO_API IMA_STATUS IMA_VMW_GetNetworkPortalOidList(IMA_OID oid, IMA_OID_LIST** list);
VEXO_API IMA_STATUS IMA_GetPnpOidList(IMA_OID oid, IMA_OID_LIST** list);
VEXO_API IMA_STATUS IMA_GetNetworkPortalProperties(IMA_OID oid, IMA_NETWORK_PORTAL_PROPERTIES* props);
VEXO_API IMA_STATUS IMA_VMW_GetNetworkPortalProperties(IMA_OID oid, IMA_NETWORK_PORTAL_PROPERTIES* props);
VEXO_API IMA_STATUS IMA_GetLnpProperties(IMA_OID oid, IMA_LNP_PROPERTIES* props);
VEXO_API IMA_STATUS IMA_VMW_GetLnpProperties(IMA_OID oid, IMA_LNP_PROPERTIES* props);
VEXO_API IMA_STATUS IMA_GetPnpProperties(IMA_OID oid, IMA_PNP_PROPERTIES* props);
VEXO_API IMA_STATUS IMA_VMW_GetPnpProperties(IMA_OID oid, IMA_PNP_PROPERTIES* props);
VEXO_API IMA_STATUS IMA_GetNetworkPortStatus(IMA_OID oid, IMA_UINT* status);
VEXO_API IMA_STATUS IMA_VMW_GetMtuProperties(IMA_OID oid, IMA_MIN_MAX_VALUE* value);
VEXO_API IMA_STATUS IMA_GetIpProperties(IMA_OID oid, IMA_IP_PROPERTIES* props);
VEXO_API IMA_STATUS IMA_VMW_GetIpProperties(IMA_OID oid, IMA_IP_PROPERTIES* props);
VEXO_API IMA_STATUS IMA_SetIpConfigMethod(IMA_OID oid, IMA_BOOL enable_dhcp);
VEXO_API IMA_STATUS IMA_SetSubnetMask(IMA_OID oid, IMA_IP_ADDRESS mask);
VEXO_API IMA_STATUS IMA_VMW_SetSubnetMask(IMA_OID oid, IMA_IP_ADDRESS mask);
VEXO_API IMA_STATUS IMA_SetDefaultGateway(IMA_OID oid, IMA_IP_ADDRESS gateway);
VEXO_API IMA_STATUS IMA_VMW_SetDefaultGateway(IMA_OID oid, IMA_IP_ADDRESS gateway);
VEXO_API IMA_STATUS IMA_SetNetworkPortalIpAddress(IMA_OID oid, const IMA_IP_ADDRESS* address);
VEXO_API IMA_STATUS IMA_VMW_SetNetworkPortalIpAddress(IMA_OID oid, const IMA_IP_ADDRESS* address);
VEXO_API IMA_STATUS IMA_VMW_GetHeaderDigest(IMA_OID oid, IMA_UINT* count, IMA_UINT* algorithms);
VEXO_API IMA_STATUS IMA_VMW_GetDataDigest(IMA_OID oid, IMA_UINT* count, IMA_UINT* algorithms);
VEXO_API IMA_STATUS IMA_SetHeaderDigestValues(IMA_OID oid, IMA_UINT count, const IMA_UINT* algorithms);
VEXO_API IMA_STATUS IMA_SetDataDigestValues(IMA_OID oid, IMA_UINT count, const IMA_UINT* algorithms);
VEXO_API IMA_STATUS IMA_VMW_SetHeaderDigest(IMA_OID oid, IMA_UINT count, const IMA_UINT* algorithms);
VEXO_API IMA_STATUS IMA_VMW_SetDataDigest(IMA_OID oid, IMA_UINT count, const IMA_UINT* algorithms);
VEXO_API IMA_STATUS IMA_SetImmediateData(IMA_OID oid, IMA_BOOL value);
VEXO_API IMA_STATUS IMA_GetMaxConnectionsProperties(IMA_OID oid, IMA_MIN_MAX_VALUE* value);
VEXO_API IMA_STATUS IMA_GetMaxRecvDataSegmentLengthProperties(IMA_OID oid, IMA_MIN_MAX_VALUE* value);
VEXO_API IMA_STATUS IMA_GetMaxOutstandingR2TProperties(IMA_OID oid, IMA_MIN_MAX_VALUE* value);
VEXO_API IMA_STATUS IMA_GetMaxBurstLengthProperties(IMA_OID oid, IMA_MIN_MAX_VALUE* value);
VEXO_API IMA_STATUS IMA_GetFirstBurstLengthProperties(IMA_OID oid, IMA_MIN_MAX_VALUE* value);
VEXO_API IMA_STATUS IMA_GetErrorRecoveryLevelProperties(IMA_OID oid, IMA_MIN_MAX_VALUE* value);
VEXO_API IMA_STATUS IMA_GetDefaultTime2WaitProperties(IMA_OID oid, IMA_MIN_MAX_VALUE* value);
VEXO_API IMA_STATUS IMA_GetDefaultTime2RetainProperties(IMA_OID oid, IMA_MIN_MAX_VALUE* value);
VEXO_API IMA_STATUS IMA_GetInitialR2TProperties(IMA_OID oid, IMA_BOOL_VALUE* value);
VEXO_API IMA_STATUS IMA_GetImmediateDataProperties(IMA_OID oid, IMA_BOOL_VALUE* value);
VEXO_API IMA_STATUS IMA_GetDataSequenceInOrderProperties(IMA_OID oid, IMA_BOOL_VALUE* value);
VEXO_API IMA_STATUS IMA_GetDataPduInOrderProperties(IMA_OID oid, IMA_BOOL_VALUE* value);
VEXO_API IMA_STATUS IMA_GetSupportedAuthMethods(IMA_OID oid, IMA_BOOL settable, IMA_UINT* count, IMA_AUTHMETHOD* list);
VEXO_API IMA_STATUS IMA_VMW_GetSupportedAuthMethods(IMA_OID oid, IMA_BOOL settable, IMA_UINT* count,
                                                    IMA_AUTHMETHOD* list);
VEXO_API IMA_STATUS IMA_GetInUseInitiatorAuthMethods(IMA_OID oid, IMA_UINT* count, IMA_AUTHMETHOD* list);
VEXO_API IMA_STATUS IMA_VMW_GetInUseInitiatorLocalAuthMethods(IMA_OID oid, IMA_UINT* count, IMA_AUTHMETHOD* list);
VEXO_API IMA_STATUS IMA_SetInitiatorAuthMethods(IMA_OID oid, IMA_UINT count, const IMA_AUTHMETHOD* list);
VEXO_API IMA_STATUS IMA_VMW_SetInitiatorAuthMethods(IMA_OID oid, IMA_UINT count, const IMA_AUTHMETHOD* list);
VEXO_API IMA_STATUS IMA_SetMutualLocalAuth(IMA_OID oid, IMA_AUTHMETHOD method, IMA_BOOL enable);
VEXO_API IMA_STATUS IMA_SetInitiatorAuthParms(IMA_OID oid, IMA_AUTHMETHOD method, const IMA_INITIATOR_AUTHPARMS* parms);
VEXO_API IMA_STATUS IMA_SetInitiatorLocalAuthParms(IMA_OID oid, IMA_AUTHMETHOD method,
                                                   const IMA_INITIATOR_AUTHPARMS* parms, IMA_BOOL enable);
VEXO_API IMA_STATUS IMA_VMW_SetInitiatorAuthParms(IMA_OID oid, IMA_AUTHMETHOD method,
                                                  const IMA_INITIATOR_AUTHPARMS* parms);
VEXO_API IMA_STATUS IMA_AddLhbaMutualAuthParms(IMA_OID oid, IMA_AUTHMETHOD method,
                                               const IMA_INITIATOR_AUTHPARMS* parms);
VEXO_API IMA_STATUS IMA_VMW_SetMutualAuthParms(IMA_OID oid, IMA_AUTHMETHOD method,
                                               const IMA_INITIATOR_AUTHPARMS* parms);
VEXO_API IMA_STATUS IMA_SetMutualLocalAuthParms(IMA_OID oid, IMA_AUTHMETHOD method,
                                                const IMA_INITIATOR_AUTHPARMS* parms, IMA_BOOL enable);
VEXO_API IMA_STATUS IMA_RemoveLhbaMutualAuthParms(IMA_OID oid, IMA_AUTHMETHOD method,
                                                  const IMA_INITIATOR_AUTHPARMS* parms);
VEXO_API IMA_STATUS IMA_GetInitiatorAuthParms(IMA_OID oid, IMA_AUTHMETHOD method, IMA_INITIATOR_AUTHPARMS* parms);
VEXO_API IMA_STATUS IMA_GetInitiatorLocalAuthParms(IMA_OID oid, IMA_AUTHMETHOD method, IMA_INITIATOR_AUTHPARMS* parms,
                                                   IMA_BOOL* enabled);
VEXO_API IMA_STATUS IMA_VMW_GetMutualAuthParms(IMA_OID oid, IMA_AUTHMETHOD method, IMA_INITIATOR_AUTHPARMS* parms);
VEXO_API IMA_STATUS IMA_GetMutualLocalAuthParms(IMA_OID oid, IMA_AUTHMETHOD method, IMA_INITIATOR_AUTHPARMS* parms);
VEXO_API IMA_STATUS IMA_GetLhbaMutualAuthParmsList(IMA_OID oid, IMA_AUTHMETHOD method,
                                                   IMA_INITIATOR_AUTHPARMS_LIST** list);
VEXO_API IMA_STATUS IMA_GetSessionOidList(IMA_OID oid, IMA_OID_LIST** list);
VEXO_API IMA_STATUS IMA_GetConnectionOidList(IMA_OID oid, IMA_OID_LIST** list);
VEXO_API IMA_STATUS IMA_GetLuOidList(IMA_OID oid, IMA_OID_LIST** list);
VEXO_API IMA_STATUS IMA_GetSessionProperties(IMA_OID oid, IMA_SESSION_PROPERTIES* props);
VEXO_API IMA_STATUS IMA_GetConnectionProperties(IMA_OID oid, IMA_CONNECTION_PROPERTIES* props);
VEXO_API IMA_STATUS IMA_VMW_GetConnectionStatus(IMA_OID oid, IMA_VMW_CONNECTION_STATUS* status);
VEXO_API IMA_STATUS IMA_GetLuProperties(IMA_OID oid, IMA_LU_PROPERTIES* props);
VEXO_API IMA_STATUS IMA_VMW_AddSession(IMA_OID oid);
VEXO_API IMA_STATUS IMA_VMW_RemoveSession(IMA_OID oid);

#ifdef __cplusplus
}
#endif

#endif /* VEXO_SWIMA_IMA_ENTRY_POINTS_H */
