/*
 * The records of the iSCSI management API as this plugin reads and writes
 * them. The host's IMA library lays them out with 4-byte alignment: a 64-bit
 * field may start at any multiple of 4 (an IMA_OID at byte 20 of a record),
 * so every declaration here is packed to 4 bytes and every size and offset
 * the plugin relies on is asserted.
 */
#ifndef VEXO_SWIMA_IMA_TYPES_H
#define VEXO_SWIMA_IMA_TYPES_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Fixed-width types keep the records the same size in 32-bit and 64-bit builds. */
typedef uint32_t IMA_UINT;
/* Four bytes wide, unlike the one-byte bool of C++ on common platforms, so neither type can stand
   in for the other in a record. IMA_SetImmediateData shows the range rule: it refuses 2 and above. */
typedef uint32_t IMA_BOOL; /* 0 false, 1 true; other values are refused */
typedef uint32_t IMA_STATUS;
/* Defined as a 32-bit integer and not as wchar_t, whose width depends on the platform. A field of
   n units therefore takes 4 * n bytes everywhere. */
typedef uint32_t IMA_WCHAR; /* one UTF-32 code point */
typedef uint16_t IMA_UINT16;
typedef uint8_t IMA_BYTE;
typedef uint32_t IMA_OBJECT_TYPE;
typedef uint32_t IMA_AUTHMETHOD;
typedef uint32_t IMA_ISNS_DISCOVERY_METHOD;

/* Results. A set high bit is a failure. */
#define IMA_STATUS_SUCCESS ((IMA_STATUS)0x00000000u)
/* Not a failure although it is non-zero, because the high bit is clear. Code that compares with
   IMA_STATUS_SUCCESS treats it as different from success, so pick the test that fits. */
#define IMA_STATUS_REBOOT_NECESSARY ((IMA_STATUS)0x00000001u)
#define IMA_STATUS_ERROR ((IMA_STATUS)0x80000000u)
#define IMA_ERROR_NOT_SUPPORTED ((IMA_STATUS)0x80000001u)
#define IMA_ERROR_UNEXPECTED_OS_ERROR ((IMA_STATUS)0x80000004u)
/* The codes from here on have the top two bits set, 0xC0000000 and up; the ones above have only
   the top bit. Both groups count as failures under the high-bit rule. */
#define IMA_ERROR_INVALID_PARAMETER ((IMA_STATUS)0xC0000000u)
#define IMA_ERROR_INVALID_OBJECT_TYPE ((IMA_STATUS)0xC0000001u)
#define IMA_ERROR_INCORRECT_OBJECT_TYPE ((IMA_STATUS)0xC0000002u)
#define IMA_ERROR_OBJECT_NOT_FOUND ((IMA_STATUS)0xC0000003u)
#define IMA_ERROR_NAME_TOO_LONG ((IMA_STATUS)0xC0000004u)

/* Object types. 1, 15 and 16 are in range but name nothing. */
#define IMA_OBJECT_TYPE_UNKNOWN 0u
#define IMA_OBJECT_TYPE_PLUGIN 1u
#define IMA_OBJECT_TYPE_NODE 2u
#define IMA_OBJECT_TYPE_LHBA 3u
#define IMA_OBJECT_TYPE_PHBA 4u
#define IMA_OBJECT_TYPE_NETWORK_PORTAL 5u
#define IMA_OBJECT_TYPE_PORTAL_GROUP 6u
#define IMA_OBJECT_TYPE_LNP 7u
#define IMA_OBJECT_TYPE_PNP 8u
#define IMA_OBJECT_TYPE_TARGET 9u
#define IMA_OBJECT_TYPE_LU 10u
#define IMA_OBJECT_TYPE_DISCOVERY_ADDRESS 11u
#define IMA_OBJECT_TYPE_STATIC_DISCOVERY_TARGET 12u
#define IMA_OBJECT_TYPE_CONNECTION 13u
#define IMA_OBJECT_TYPE_SESSION 14u
/* Upper end of the range, not a kind of object. Keep it at or above every type number defined
   here. */
#define IMA_OBJECT_TYPE_LAST 16u

/* Widths of the wide-text fields, in units. */
#define IMA_NODE_NAME_UNITS 224u
/* Counted in 32-bit units, not bytes: 224 units are 896 bytes. An iSCSI name is at most 223 bytes
   long, which leaves room for a terminating zero. */
#define IMA_NODE_ALIAS_UNITS 256u
#define IMA_HOST_NAME_UNITS 256u

#pragma pack(push, 4)

/* Identifies every object in this interface; 16 bytes in all. The type tells which kind of object
   it is, and the 64-bit sequence number is split into a high and a low half by the getters in
   login_parameters.cpp. */
typedef struct IMA_OID {
  IMA_OBJECT_TYPE objectType;
  IMA_UINT ownerId;
  uint64_t objectSequenceNumber;
} IMA_OID;

/* One block of 4 + 16 n bytes; the ids start at byte 4. */
typedef struct IMA_OID_LIST {
  IMA_UINT oidCount;
  /* Declared with one element, so sizeof the list is 20. Packing puts the ids at byte 4; natural
     alignment would put them at 8 because of their 64-bit member. Three ids need 4 + 16 * 3 = 52
     bytes. */
  IMA_OID oids[1];
} IMA_OID_LIST;

typedef struct IMA_IP_ADDRESS {
  IMA_BOOL ipv4Address; /* 1 IPv4 (first four bytes), 0 IPv6 */
  IMA_BYTE ipAddress[16];
} IMA_IP_ADDRESS;

/* The flag selects the union member: 1 for hostname, 0 for ipAddress. The name sets the size, 256
   * 4 = 1024 bytes, so a record holding an address still takes 1028 bytes and only the first 20 of
   the union carry it. */
typedef struct IMA_HOST_ID {
  IMA_BOOL hostnameInUse;
  union {
    IMA_WCHAR hostname[IMA_HOST_NAME_UNITS];
    IMA_IP_ADDRESS ipAddress;
  } id;
} IMA_HOST_ID;

typedef struct IMA_TARGET_ADDRESS {
  IMA_HOST_ID hostnameIpAddress;
  /* Sits at byte 1028 and is followed by two bytes of tail padding, which make the record 1032.
     Records that embed this one count on that total. */
  IMA_UINT16 portNumber;
} IMA_TARGET_ADDRESS;

typedef struct IMA_STATIC_DISCOVERY_TARGET {
  IMA_WCHAR targetName[IMA_NODE_NAME_UNITS];
  IMA_TARGET_ADDRESS targetAddress;
} IMA_STATIC_DISCOVERY_TARGET;

/* Target record. Two ids take 32 bytes, the name runs to 928 and the alias to 1952, where the
   three closing words start. */
typedef struct IMA_TARGET_PROPERTIES {
  IMA_OID associatedNodeOid;
  IMA_OID associatedLhbaOid;
  IMA_WCHAR name[IMA_NODE_NAME_UNITS];
  IMA_WCHAR alias[IMA_NODE_ALIAS_UNITS];
  IMA_UINT discoveryMethodFlags; /* not written by the plugin */
  IMA_BOOL sendTargetsDiscoverySettable;
  IMA_BOOL sendTargetsDiscoveryEnabled;
} IMA_TARGET_PROPERTIES;

/* The embedded target is 896 + 1032 = 1928 bytes long and starts at 32, so the reserved word lands
   at 1960. The 16-bit tag at 1964 is followed by two padding bytes, for a total of 1968. */
typedef struct IMA_STATIC_DISCOVERY_TARGET_PROPERTIES {
  IMA_OID associatedNodeOid;
  IMA_OID associatedLhbaOid;
  IMA_STATIC_DISCOVERY_TARGET staticTarget;
  IMA_UINT reserved; /* written 0 */
  IMA_UINT16 portalGroupTag;
} IMA_STATIC_DISCOVERY_TARGET_PROPERTIES;

typedef struct IMA_DISCOVERY_ADDRESS_PROPERTIES {
  IMA_OID associatedNodeOid;
  IMA_OID associatedLhbaOid;
  IMA_TARGET_ADDRESS discoveryAddress;
} IMA_DISCOVERY_ADDRESS_PROPERTIES;

/* One address of a target with its port and portal group tag, 36 bytes. The reserved fields hold
   the port at byte 24 and the tag at byte 32; two padding bytes after the tag complete the stride
   used by the list below. */
typedef struct IMA_ADDRESS_KEY {
  IMA_IP_ADDRESS ipAddress;
  IMA_UINT reserved0;
  IMA_UINT16 portNumber;
  IMA_UINT16 reserved1;
  IMA_UINT reserved2;
  IMA_UINT16 portalGroupTag;
} IMA_ADDRESS_KEY;

/* One block of 4 + 36 n bytes. */
typedef struct IMA_ADDRESS_KEYS {
  IMA_UINT addressKeyCount;
  IMA_ADDRESS_KEY addressKeys[1];
} IMA_ADDRESS_KEYS;

/* State of the four discovery methods. The iSNS host in the middle takes 1028 bytes from byte 12,
   so the flags after it start at 1040, in pairs of settable and enabled. */
typedef struct IMA_DISCOVERY_PROPERTIES {
  IMA_BOOL iSnsDiscoverySettable;
  IMA_BOOL iSnsDiscoveryEnabled;
  IMA_ISNS_DISCOVERY_METHOD iSnsDiscoveryMethod;
  IMA_HOST_ID iSnsHost;
  IMA_BOOL slpDiscoverySettable;
  IMA_BOOL slpDiscoveryEnabled;
  IMA_BOOL staticDiscoverySettable;
  IMA_BOOL staticDiscoveryEnabled;
  IMA_BOOL sendTargetsDiscoverySettable;
  IMA_BOOL sendTargetsDiscoveryEnabled;
} IMA_DISCOVERY_PROPERTIES;

/* The capability records of the fixed queries. */
typedef struct IMA_DIGEST_PROPERTIES {
  IMA_BOOL valid;
  IMA_BOOL settable;
} IMA_DIGEST_PROPERTIES;

typedef struct IMA_VMW_ARP_REDIRECT_PROPERTIES {
  IMA_BOOL arpRedirectSupported;
  IMA_BYTE reserved[12];
} IMA_VMW_ARP_REDIRECT_PROPERTIES;

/* Output of the marker getters, cleared and never filled. */
typedef struct IMA_MARKER_PROPERTIES {
  IMA_BYTE reserved[16];
} IMA_MARKER_PROPERTIES;

/* The plugin never writes the host's plugin-properties record. */
typedef struct IMA_PLUGIN_PROPERTIES IMA_PLUGIN_PROPERTIES;

#pragma pack(pop)

/* Layout checks of the IMA records, in C and C++. */
#ifdef __cplusplus
#define VEXO_IMA_ASSERT(c, m) static_assert(c, m)
#else
/* C spells the check _Static_assert and C++ static_assert; the macro lets both languages share one
   list. ima_records.h uses it too, so it must stay defined after this header. */
#define VEXO_IMA_ASSERT(c, m) _Static_assert(c, m)
#endif
/* The sizes of the ids and addresses come first because the larger records embed them; when
   several checks fail together, start with the earliest. */
VEXO_IMA_ASSERT(sizeof(IMA_OID) == 16, "IMA_OID size");
VEXO_IMA_ASSERT(offsetof(IMA_OID, ownerId) == 4, "IMA_OID.ownerId");
VEXO_IMA_ASSERT(offsetof(IMA_OID, objectSequenceNumber) == 8, "IMA_OID.objectSequenceNumber");
VEXO_IMA_ASSERT(sizeof(IMA_OID_LIST) == 20, "IMA_OID_LIST of one id");
VEXO_IMA_ASSERT(offsetof(IMA_OID_LIST, oids) == 4, "IMA_OID_LIST.oids");
VEXO_IMA_ASSERT(sizeof(IMA_IP_ADDRESS) == 20, "IMA_IP_ADDRESS size");
VEXO_IMA_ASSERT(offsetof(IMA_IP_ADDRESS, ipAddress) == 4, "IMA_IP_ADDRESS.ipAddress");
VEXO_IMA_ASSERT(sizeof(IMA_HOST_ID) == 1028, "IMA_HOST_ID size");
VEXO_IMA_ASSERT(offsetof(IMA_HOST_ID, id) == 4, "IMA_HOST_ID.id");
VEXO_IMA_ASSERT(offsetof(IMA_TARGET_ADDRESS, portNumber) == 1028, "IMA_TARGET_ADDRESS.portNumber");
VEXO_IMA_ASSERT(sizeof(IMA_TARGET_ADDRESS) == 1032, "IMA_TARGET_ADDRESS size");
VEXO_IMA_ASSERT(offsetof(IMA_STATIC_DISCOVERY_TARGET, targetAddress) == 896, "IMA_STATIC_DISCOVERY_TARGET.address");
VEXO_IMA_ASSERT(offsetof(IMA_TARGET_PROPERTIES, associatedLhbaOid) == 16, "IMA_TARGET_PROPERTIES.lhba");
VEXO_IMA_ASSERT(offsetof(IMA_TARGET_PROPERTIES, name) == 32, "IMA_TARGET_PROPERTIES.name");
VEXO_IMA_ASSERT(offsetof(IMA_TARGET_PROPERTIES, alias) == 928, "IMA_TARGET_PROPERTIES.alias");
VEXO_IMA_ASSERT(offsetof(IMA_TARGET_PROPERTIES, discoveryMethodFlags) == 1952, "IMA_TARGET_PROPERTIES.flags");
VEXO_IMA_ASSERT(offsetof(IMA_TARGET_PROPERTIES, sendTargetsDiscoverySettable) == 1956,
                "IMA_TARGET_PROPERTIES.settable");
VEXO_IMA_ASSERT(offsetof(IMA_TARGET_PROPERTIES, sendTargetsDiscoveryEnabled) == 1960, "IMA_TARGET_PROPERTIES.enabled");
VEXO_IMA_ASSERT(sizeof(IMA_STATIC_DISCOVERY_TARGET_PROPERTIES) == 1968, "IMA_STATIC_DISCOVERY_TARGET_PROPERTIES size");
VEXO_IMA_ASSERT(offsetof(IMA_STATIC_DISCOVERY_TARGET_PROPERTIES, staticTarget) == 32, "static target name");
/* offsetof follows nested members here, so the check covers the embedded records too: 32 for the
   ids plus 896 for the name gives 928. */
VEXO_IMA_ASSERT(offsetof(IMA_STATIC_DISCOVERY_TARGET_PROPERTIES, staticTarget.targetAddress) == 928,
                "static target hostnameInUse");
VEXO_IMA_ASSERT(offsetof(IMA_STATIC_DISCOVERY_TARGET_PROPERTIES, staticTarget.targetAddress.hostnameIpAddress.id) ==
                    932,
                "static target ipv4Address");
VEXO_IMA_ASSERT(offsetof(IMA_STATIC_DISCOVERY_TARGET_PROPERTIES, staticTarget.targetAddress.portNumber) == 1956,
                "static target port");
VEXO_IMA_ASSERT(offsetof(IMA_STATIC_DISCOVERY_TARGET_PROPERTIES, reserved) == 1960, "static target word 1960");
VEXO_IMA_ASSERT(offsetof(IMA_STATIC_DISCOVERY_TARGET_PROPERTIES, portalGroupTag) == 1964, "static target group tag");
VEXO_IMA_ASSERT(offsetof(IMA_DISCOVERY_ADDRESS_PROPERTIES, discoveryAddress) == 32, "discovery hostnameInUse");
VEXO_IMA_ASSERT(offsetof(IMA_DISCOVERY_ADDRESS_PROPERTIES, discoveryAddress.hostnameIpAddress.id) == 36,
                "discovery ipv4Address");
VEXO_IMA_ASSERT(offsetof(IMA_DISCOVERY_ADDRESS_PROPERTIES, discoveryAddress.portNumber) == 1060, "discovery port");
/* The stride of the address list: a different size would misplace every key after the first. */
VEXO_IMA_ASSERT(sizeof(IMA_ADDRESS_KEY) == 36, "IMA_ADDRESS_KEY size");
VEXO_IMA_ASSERT(offsetof(IMA_ADDRESS_KEY, portNumber) == 24, "IMA_ADDRESS_KEY.portNumber");
VEXO_IMA_ASSERT(offsetof(IMA_ADDRESS_KEY, portalGroupTag) == 32, "IMA_ADDRESS_KEY.portalGroupTag");
VEXO_IMA_ASSERT(offsetof(IMA_ADDRESS_KEYS, addressKeys) == 4, "IMA_ADDRESS_KEYS.addressKeys");
VEXO_IMA_ASSERT(offsetof(IMA_DISCOVERY_PROPERTIES, iSnsDiscoveryEnabled) == 4, "discovery iSnsDiscoveryEnabled");
VEXO_IMA_ASSERT(offsetof(IMA_DISCOVERY_PROPERTIES, iSnsDiscoveryMethod) == 8, "discovery iSnsDiscoveryMethod");
VEXO_IMA_ASSERT(offsetof(IMA_DISCOVERY_PROPERTIES, iSnsHost) == 12, "discovery iSnsHost");
VEXO_IMA_ASSERT(offsetof(IMA_DISCOVERY_PROPERTIES, iSnsHost.id) == 16, "discovery iSnsHost.id");
VEXO_IMA_ASSERT(offsetof(IMA_DISCOVERY_PROPERTIES, slpDiscoverySettable) == 1040, "discovery slpSettable");
VEXO_IMA_ASSERT(offsetof(IMA_DISCOVERY_PROPERTIES, slpDiscoveryEnabled) == 1044, "discovery slpEnabled");
VEXO_IMA_ASSERT(offsetof(IMA_DISCOVERY_PROPERTIES, staticDiscoverySettable) == 1048, "discovery staticSettable");
VEXO_IMA_ASSERT(offsetof(IMA_DISCOVERY_PROPERTIES, staticDiscoveryEnabled) == 1052, "discovery staticEnabled");
VEXO_IMA_ASSERT(offsetof(IMA_DISCOVERY_PROPERTIES, sendTargetsDiscoverySettable) == 1056, "discovery stSettable");
VEXO_IMA_ASSERT(offsetof(IMA_DISCOVERY_PROPERTIES, sendTargetsDiscoveryEnabled) == 1060, "discovery stEnabled");
VEXO_IMA_ASSERT(sizeof(IMA_DIGEST_PROPERTIES) == 8, "IMA_DIGEST_PROPERTIES size");
VEXO_IMA_ASSERT(sizeof(IMA_VMW_ARP_REDIRECT_PROPERTIES) == 16, "ARP redirect record size");
VEXO_IMA_ASSERT(sizeof(IMA_MARKER_PROPERTIES) == 16, "marker record size");

#ifdef __cplusplus
}
#endif

#endif /* VEXO_SWIMA_IMA_TYPES_H */
