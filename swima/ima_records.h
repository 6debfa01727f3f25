/*
 * The records of the node, the HBAs, the ports and portals, the login
 * parameters, CHAP, sessions, connections and logical units, as this plugin
 * fills them: every offset it writes is asserted; words the plugin writes
 * without a meaning of its own are named by their offset. Packed to 4 bytes
 * like every IMA record (swima/ima_types.h).
 */
#ifndef VEXO_SWIMA_IMA_RECORDS_H
#define VEXO_SWIMA_IMA_RECORDS_H

#include "swima/ima_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#pragma pack(push, 4)

/* Node record, 2004 bytes. The two text fields fix most of the layout: name takes 224 units of 4
   bytes from byte 12, so aliasValid lands at 12 + 896 = 908, and alias takes 1024 bytes from 912,
   so nameAndAliasSettable lands at 1936. Changing either unit count in ima_types.h moves every
   field after it and trips the asserts below. */
typedef struct IMA_NODE_PROPERTIES {
  IMA_BOOL runningInInitiatorMode;
  IMA_BOOL runningInTargetMode;
  IMA_BOOL nameValid;
  IMA_WCHAR name[IMA_NODE_NAME_UNITS];
  IMA_BOOL aliasValid;
  IMA_WCHAR alias[IMA_NODE_ALIAS_UNITS];
  IMA_BOOL nameAndAliasSettable;
  /* Fills the record up to its full size: the named fields end at 1940, and 1940 + 64 = 2004. A
     new field has to be carved out of this array, or the size assert fails. */
  IMA_BYTE reserved[64];
} IMA_NODE_PROPERTIES;

/* Physical HBA record, 8868 bytes. Ten text fields come first: vendor and serialNumber take 64
   units (256 bytes) each, the other eight 256 units (1024 bytes) each, so the numeric part starts
   at 2 * 256 + 8 * 1024 = 8704. */
typedef struct IMA_PHBA_PROPERTIES {
  IMA_WCHAR vendor[64];
  IMA_WCHAR model[256];
  IMA_WCHAR description[256];
  IMA_WCHAR serialNumber[64];
  IMA_WCHAR hardwareVersion[256];
  IMA_WCHAR asicVersion[256];
  IMA_WCHAR firmwareVersion[256];
  IMA_WCHAR optionRomVersion[256];
  IMA_WCHAR driverName[256];
  IMA_WCHAR driverVersion[256];
  /* The number in a word_ name is the byte offset of its first element. These two words cover
     bytes 8704 to 8711, which puts maximumCdbLength at 8712; if the layout changes, the names have
     to change with it. */
  IMA_UINT word_8704[2];
  IMA_UINT maximumCdbLength;
  IMA_UINT word_8716[6];
  /* Five 32-bit words held as 20 raw bytes, 8740 to 8759. The array must stay a multiple of 4
     long, or word_8760 no longer matches its name. */
  IMA_BYTE extension_8740[20]; /* the platform-extension words */
  IMA_UINT word_8760[5];
  IMA_BYTE reserved[88];
} IMA_PHBA_PROPERTIES;

/* Logical HBA record, 1180 bytes. The device name fills the first 1024 bytes, and the 32-bit flags
   and words follow without gaps, so each field sits 4 bytes after the one before it until
   bytes_1052. */
typedef struct IMA_LHBA_PROPERTIES {
  IMA_WCHAR osDeviceName[256];
  IMA_BOOL luExposingSupported;
  IMA_BOOL isDestroyable;
  IMA_BOOL staleDataRemovable;
  IMA_UINT staleDataSize;
  IMA_BOOL initiatorAuthMethodsSettable;
  IMA_BOOL targetAuthMethodsSettable;
  IMA_UINT word_1048;
  /* Bytes 1052 to 1063. This array has no assert of its own; the checks on word_1048 and word_1064
     pin it from both sides. */
  IMA_BYTE bytes_1052[12];
  IMA_UINT word_1064;
  IMA_BYTE reserved[112];
} IMA_LHBA_PROPERTIES;

/* Here the 4-byte packing matters: the address is 20 bytes long, so the id starts at byte 20 and
   its 64-bit sequence number at byte 28. With natural 8-byte alignment the compiler would move the
   id to byte 24. */
typedef struct IMA_NETWORK_PORTAL_PROPERTIES {
  IMA_IP_ADDRESS ipAddress;
  IMA_OID associatedLnp;
} IMA_NETWORK_PORTAL_PROPERTIES;

typedef struct IMA_LNP_PROPERTIES {
  IMA_BYTE macAddress[6];
  /* Names the two bytes that bring the 6-byte address up to byte 8, where the next 32-bit flag
     starts. The compiler would insert the same gap by itself; naming it keeps the layout visible. */
  IMA_BYTE pad[2];
  IMA_BOOL macAddressSettable;
  IMA_WCHAR vmwName[8]; /* set empty by the platform-extension call */
} IMA_LNP_PROPERTIES;

/* Physical network port record. The id in front shifts the address to byte 16; with its two pad
   bytes that ends at 24, and the flag and the three words run on to byte 40, where the wide field
   starts. */
typedef struct IMA_PNP_PROPERTIES {
  IMA_OID associatedPhbaOid;
  IMA_BYTE macAddress[6];
  IMA_BYTE pad[2];
  IMA_BOOL macAddressSettable;
  IMA_UINT maximumTransferRate;
  IMA_UINT currentTransferRate;
  IMA_UINT maximumFrameSize;
  IMA_WCHAR vmwName[8]; /* set empty by the platform-extension call */
} IMA_PNP_PROPERTIES;

/* After two leading flags the record repeats one 28-byte group four times: settable, valid, then a
   20-byte address. The groups start at 8, 36, 64 and 92 and end at 120, and the 64 reserved bytes
   bring the total to 184. */
typedef struct IMA_IP_PROPERTIES {
  IMA_BOOL ipConfigurationMethodSettable;
  IMA_BOOL dhcpConfigurationEnabled;
  IMA_BOOL subnetMaskSettable;
  IMA_BOOL subnetMaskValid;
  IMA_IP_ADDRESS subnetMask;
  IMA_BOOL defaultGatewaySettable;
  IMA_BOOL defaultGatewayValid;
  IMA_IP_ADDRESS defaultGateway;
  IMA_BOOL primaryDnsServerAddressSettable;
  IMA_BOOL primaryDnsServerAddressValid;
  IMA_IP_ADDRESS primaryDnsServerAddress;
  IMA_BOOL alternateDnsServerAddressSettable;
  IMA_BOOL alternateDnsServerAddressValid;
  IMA_IP_ADDRESS alternateDnsServerAddress;
  IMA_BYTE reserved[64];
} IMA_IP_PROPERTIES;

/* Answer for a numeric login key. GetInitiatorDefaultLoginParameters clears the record and then
   fills only the first three fields, so from that path defaultValue, the limits and the increment
   read 0 and must not be taken as a real range. */
typedef struct IMA_MIN_MAX_VALUE {
  IMA_BOOL currentValueValid;
  IMA_BOOL settable;
  IMA_UINT currentValue;
  IMA_UINT defaultValue;
  IMA_UINT minimumValue;
  IMA_UINT maximumValue;
  IMA_UINT incrementValue;
} IMA_MIN_MAX_VALUE;

/* Answer for a yes/no login key. GetInitiatorParameters sets defaultValue only for keys it reads
   from the login group; for DataPDUInOrder and DataSequenceInOrder it stays 0, whatever the
   current value is. */
typedef struct IMA_BOOL_VALUE {
  IMA_BOOL currentValueValid;
  IMA_BOOL settable;
  IMA_BOOL currentValue;
  IMA_BOOL defaultValue;
} IMA_BOOL_VALUE;

/* The CHAP member of the authentication parameters. */
typedef struct IMA_INITIATOR_AUTHPARMS {
  IMA_UINT retries;
  /* Plain bytes with the length kept apart in nameLength, unlike the 4-byte units of the wide-text
     fields. The same pairing holds for challengeSecret and challengeSecretLength. */
  IMA_BYTE name[512];
  IMA_UINT nameLength;
  IMA_UINT minValueLength;
  IMA_UINT maxValueLength;
  IMA_BYTE challengeSecret[256];
  IMA_UINT challengeSecretLength;
  IMA_UINT chapLevel; /* 1 Prohibited, 2 Discouraged, 3 Preferred, 4 Required */
  /* Makes up the bulk of the record: the named fields end at 792, and 792 + 11504 = 12296. The
     size also sets the stride of the list below, so it cannot shrink without moving every record
     after the first. */
  IMA_BYTE reserved[11504];
} IMA_INITIATOR_AUTHPARMS;

/* One block: a count, then the records. */
typedef struct IMA_INITIATOR_AUTHPARMS_LIST {
  IMA_UINT count;
  /* Declared with one element but used as the start of n records. A block for n needs 4 + 12296 *
     n bytes, for example 24596 for two, while sizeof the list covers only one; record i starts at
     4 + 12296 * i. */
  IMA_INITIATOR_AUTHPARMS parms[1];
} IMA_INITIATOR_AUTHPARMS_LIST;

typedef struct IMA_LU_PROPERTIES {
  IMA_OID associatedTargetOid;
  IMA_BYTE targetLun[8];
  IMA_BYTE reserved[452];
} IMA_LU_PROPERTIES;

/* Negotiated values of one iSCSI session, 92 bytes. Flags and numbers each take a 32-bit word;
   only the ISID and the two 16-bit tags at the end are narrower. */
typedef struct IMA_SESSION_PROPERTIES {
  IMA_OID lhbaOid;
  IMA_OID targetOid;
  IMA_BOOL authenticated;
  IMA_BOOL dataPduInOrder;
  IMA_BOOL dataSequenceInOrder;
  IMA_UINT defaultTime2Retain;
  IMA_UINT defaultTime2Wait;
  IMA_UINT errorRecoveryLevel;
  IMA_UINT firstBurstLength;
  IMA_BOOL immediateData;
  IMA_BOOL initialR2T;
  /* An ISID is 6 bytes on the wire, so it is stored as bytes and not as a number, which keeps it
     independent of the host's byte order. The pad after it brings maxBurstLength to byte 76. */
  IMA_BYTE isid[6];
  IMA_BYTE pad[2];
  IMA_UINT maxBurstLength;
  IMA_UINT maxConnections;
  IMA_UINT maxOutstandingR2T;
  /* Shares one 32-bit word with tsih, at bytes 88 and 90, so the record ends at 92 with no tail
     padding. Widening either one would change the size. */
  IMA_UINT16 portalGroupTag;
  IMA_UINT16 tsih;
} IMA_SESSION_PROPERTIES;

/* One connection of a session, tied to it by sessionOid. The 16-bit connection id and its pad fill
   bytes 16 to 19, so the digest flags start at byte 20. */
typedef struct IMA_CONNECTION_PROPERTIES {
  IMA_OID sessionOid;
  IMA_UINT16 connectionId;
  IMA_UINT16 pad;
  IMA_BOOL dataDigest;
  IMA_BOOL headerDigest;
  IMA_UINT word_28;
  IMA_UINT word_32;
  IMA_UINT maxRecvDataSegmentLength;
  IMA_UINT maxSendDataSegmentLength;
  IMA_UINT word_44;
} IMA_CONNECTION_PROPERTIES;

typedef struct IMA_VMW_CONNECTION_ADDRESS {
  IMA_BOOL valid;
  IMA_IP_ADDRESS address;
} IMA_VMW_CONNECTION_ADDRESS;

/* Three 24-byte address entries, each with its own valid flag, at bytes 0, 24 and 48, then the
   state at 72. */
typedef struct IMA_VMW_CONNECTION_STATUS {
  IMA_VMW_CONNECTION_ADDRESS destination;
  IMA_VMW_CONNECTION_ADDRESS redirectedDestination;
  IMA_VMW_CONNECTION_ADDRESS source;
  IMA_UINT state; /* 4: logged in or closed */
} IMA_VMW_CONNECTION_STATUS;

#pragma pack(pop)

/* These checks run at compile time and cost nothing in the binary. Packing is fixed where a type
   is defined, so it does not matter that they stand after the pack(pop). */
VEXO_IMA_ASSERT(sizeof(IMA_NODE_PROPERTIES) == 2004, "IMA_NODE_PROPERTIES size");
VEXO_IMA_ASSERT(offsetof(IMA_NODE_PROPERTIES, nameValid) == 8, "node nameValid");
VEXO_IMA_ASSERT(offsetof(IMA_NODE_PROPERTIES, name) == 12, "node name");
VEXO_IMA_ASSERT(offsetof(IMA_NODE_PROPERTIES, aliasValid) == 908, "node aliasValid");
VEXO_IMA_ASSERT(offsetof(IMA_NODE_PROPERTIES, alias) == 912, "node alias");
VEXO_IMA_ASSERT(offsetof(IMA_NODE_PROPERTIES, nameAndAliasSettable) == 1936, "node settable");
VEXO_IMA_ASSERT(sizeof(IMA_PHBA_PROPERTIES) == 8868, "IMA_PHBA_PROPERTIES size");
VEXO_IMA_ASSERT(offsetof(IMA_PHBA_PROPERTIES, model) == 256, "phba model");
VEXO_IMA_ASSERT(offsetof(IMA_PHBA_PROPERTIES, description) == 1280, "phba description");
VEXO_IMA_ASSERT(offsetof(IMA_PHBA_PROPERTIES, serialNumber) == 2304, "phba serialNumber");
VEXO_IMA_ASSERT(offsetof(IMA_PHBA_PROPERTIES, hardwareVersion) == 2560, "phba hardwareVersion");
VEXO_IMA_ASSERT(offsetof(IMA_PHBA_PROPERTIES, asicVersion) == 3584, "phba asicVersion");
VEXO_IMA_ASSERT(offsetof(IMA_PHBA_PROPERTIES, firmwareVersion) == 4608, "phba firmwareVersion");
VEXO_IMA_ASSERT(offsetof(IMA_PHBA_PROPERTIES, optionRomVersion) == 5632, "phba optionRomVersion");
VEXO_IMA_ASSERT(offsetof(IMA_PHBA_PROPERTIES, driverName) == 6656, "phba driverName");
VEXO_IMA_ASSERT(offsetof(IMA_PHBA_PROPERTIES, driverVersion) == 7680, "phba driverVersion");
VEXO_IMA_ASSERT(offsetof(IMA_PHBA_PROPERTIES, word_8704) == 8704, "phba word 8704");
VEXO_IMA_ASSERT(offsetof(IMA_PHBA_PROPERTIES, maximumCdbLength) == 8712, "phba maximumCdbLength");
VEXO_IMA_ASSERT(offsetof(IMA_PHBA_PROPERTIES, word_8716) == 8716, "phba word 8716");
VEXO_IMA_ASSERT(offsetof(IMA_PHBA_PROPERTIES, extension_8740) == 8740, "phba extension words");
VEXO_IMA_ASSERT(offsetof(IMA_PHBA_PROPERTIES, word_8760) == 8760, "phba word 8760");
VEXO_IMA_ASSERT(sizeof(IMA_LHBA_PROPERTIES) == 1180, "IMA_LHBA_PROPERTIES size");
VEXO_IMA_ASSERT(offsetof(IMA_LHBA_PROPERTIES, luExposingSupported) == 1024, "lhba luExposingSupported");
VEXO_IMA_ASSERT(offsetof(IMA_LHBA_PROPERTIES, staleDataSize) == 1036, "lhba staleDataSize");
VEXO_IMA_ASSERT(offsetof(IMA_LHBA_PROPERTIES, initiatorAuthMethodsSettable) == 1040, "lhba initiator methods");
VEXO_IMA_ASSERT(offsetof(IMA_LHBA_PROPERTIES, targetAuthMethodsSettable) == 1044, "lhba target methods");
VEXO_IMA_ASSERT(offsetof(IMA_LHBA_PROPERTIES, word_1048) == 1048, "lhba word 1048");
VEXO_IMA_ASSERT(offsetof(IMA_LHBA_PROPERTIES, word_1064) == 1064, "lhba word 1064");
/* Fails if the packing is ever dropped, since the id would then move to byte 24. */
VEXO_IMA_ASSERT(offsetof(IMA_NETWORK_PORTAL_PROPERTIES, associatedLnp) == 20, "network portal associatedLnp");
VEXO_IMA_ASSERT(offsetof(IMA_LNP_PROPERTIES, macAddressSettable) == 8, "lnp macAddressSettable");
VEXO_IMA_ASSERT(offsetof(IMA_LNP_PROPERTIES, vmwName) == 12, "lnp wide field");
VEXO_IMA_ASSERT(offsetof(IMA_PNP_PROPERTIES, macAddress) == 16, "pnp macAddress");
VEXO_IMA_ASSERT(offsetof(IMA_PNP_PROPERTIES, macAddressSettable) == 24, "pnp macAddressSettable");
VEXO_IMA_ASSERT(offsetof(IMA_PNP_PROPERTIES, maximumTransferRate) == 28, "pnp maximumTransferRate");
VEXO_IMA_ASSERT(offsetof(IMA_PNP_PROPERTIES, currentTransferRate) == 32, "pnp currentTransferRate");
VEXO_IMA_ASSERT(offsetof(IMA_PNP_PROPERTIES, maximumFrameSize) == 36, "pnp maximumFrameSize");
VEXO_IMA_ASSERT(offsetof(IMA_PNP_PROPERTIES, vmwName) == 40, "pnp wide field");
VEXO_IMA_ASSERT(sizeof(IMA_IP_PROPERTIES) == 184, "IMA_IP_PROPERTIES size");
VEXO_IMA_ASSERT(offsetof(IMA_IP_PROPERTIES, subnetMaskValid) == 12, "ip subnetMaskValid");
VEXO_IMA_ASSERT(offsetof(IMA_IP_PROPERTIES, subnetMask) == 16, "ip subnetMask");
VEXO_IMA_ASSERT(offsetof(IMA_IP_PROPERTIES, defaultGatewaySettable) == 36, "ip defaultGatewaySettable");
VEXO_IMA_ASSERT(offsetof(IMA_IP_PROPERTIES, defaultGatewayValid) == 40, "ip defaultGatewayValid");
VEXO_IMA_ASSERT(offsetof(IMA_IP_PROPERTIES, defaultGateway) == 44, "ip defaultGateway");
VEXO_IMA_ASSERT(offsetof(IMA_IP_PROPERTIES, primaryDnsServerAddressSettable) == 64, "ip primary dns settable");
VEXO_IMA_ASSERT(offsetof(IMA_IP_PROPERTIES, primaryDnsServerAddressValid) == 68, "ip primary dns valid");
VEXO_IMA_ASSERT(offsetof(IMA_IP_PROPERTIES, alternateDnsServerAddressValid) == 96, "ip alternate dns valid");
VEXO_IMA_ASSERT(sizeof(IMA_MIN_MAX_VALUE) == 28, "IMA_MIN_MAX_VALUE size");
VEXO_IMA_ASSERT(sizeof(IMA_BOOL_VALUE) == 16, "IMA_BOOL_VALUE size");
VEXO_IMA_ASSERT(sizeof(IMA_INITIATOR_AUTHPARMS) == 12296, "IMA_INITIATOR_AUTHPARMS size");
VEXO_IMA_ASSERT(offsetof(IMA_INITIATOR_AUTHPARMS, name) == 4, "authparms name");
VEXO_IMA_ASSERT(offsetof(IMA_INITIATOR_AUTHPARMS, nameLength) == 516, "authparms nameLength");
VEXO_IMA_ASSERT(offsetof(IMA_INITIATOR_AUTHPARMS, minValueLength) == 520, "authparms minValueLength");
VEXO_IMA_ASSERT(offsetof(IMA_INITIATOR_AUTHPARMS, maxValueLength) == 524, "authparms maxValueLength");
VEXO_IMA_ASSERT(offsetof(IMA_INITIATOR_AUTHPARMS, challengeSecret) == 528, "authparms challengeSecret");
VEXO_IMA_ASSERT(offsetof(IMA_INITIATOR_AUTHPARMS, challengeSecretLength) == 784, "authparms secret length");
VEXO_IMA_ASSERT(offsetof(IMA_INITIATOR_AUTHPARMS, chapLevel) == 788, "authparms chapLevel");
/* 4 bytes of count plus one record of 12296. */
VEXO_IMA_ASSERT(sizeof(IMA_INITIATOR_AUTHPARMS_LIST) == 12300, "mutual-parameter list of one record");
VEXO_IMA_ASSERT(offsetof(IMA_INITIATOR_AUTHPARMS_LIST, parms) == 4, "mutual-parameter list records");
VEXO_IMA_ASSERT(sizeof(IMA_LU_PROPERTIES) == 476, "IMA_LU_PROPERTIES size");
VEXO_IMA_ASSERT(offsetof(IMA_LU_PROPERTIES, targetLun) == 16, "lu targetLun");
VEXO_IMA_ASSERT(sizeof(IMA_SESSION_PROPERTIES) == 92, "session record size");
VEXO_IMA_ASSERT(offsetof(IMA_SESSION_PROPERTIES, targetOid) == 16, "session target id");
VEXO_IMA_ASSERT(offsetof(IMA_SESSION_PROPERTIES, authenticated) == 32, "session authentication");
VEXO_IMA_ASSERT(offsetof(IMA_SESSION_PROPERTIES, dataPduInOrder) == 36, "session DataPDUInOrder");
VEXO_IMA_ASSERT(offsetof(IMA_SESSION_PROPERTIES, defaultTime2Retain) == 44, "session DefaultTime2Retain");
VEXO_IMA_ASSERT(offsetof(IMA_SESSION_PROPERTIES, firstBurstLength) == 56, "session FirstBurstLength");
VEXO_IMA_ASSERT(offsetof(IMA_SESSION_PROPERTIES, initialR2T) == 64, "session InitialR2T");
VEXO_IMA_ASSERT(offsetof(IMA_SESSION_PROPERTIES, isid) == 68, "session ISID");
VEXO_IMA_ASSERT(offsetof(IMA_SESSION_PROPERTIES, maxBurstLength) == 76, "session MaxBurstLength");
VEXO_IMA_ASSERT(offsetof(IMA_SESSION_PROPERTIES, maxOutstandingR2T) == 84, "session MaxOutstandingR2T");
VEXO_IMA_ASSERT(offsetof(IMA_SESSION_PROPERTIES, portalGroupTag) == 88, "session portal group tag");
VEXO_IMA_ASSERT(offsetof(IMA_SESSION_PROPERTIES, tsih) == 90, "session TSIH");
VEXO_IMA_ASSERT(offsetof(IMA_CONNECTION_PROPERTIES, connectionId) == 16, "connection id");
VEXO_IMA_ASSERT(offsetof(IMA_CONNECTION_PROPERTIES, dataDigest) == 20, "connection DataDigest");
VEXO_IMA_ASSERT(offsetof(IMA_CONNECTION_PROPERTIES, headerDigest) == 24, "connection HeaderDigest");
VEXO_IMA_ASSERT(offsetof(IMA_CONNECTION_PROPERTIES, word_28) == 28, "connection word 28");
VEXO_IMA_ASSERT(offsetof(IMA_CONNECTION_PROPERTIES, maxRecvDataSegmentLength) == 36, "connection receive length");
VEXO_IMA_ASSERT(offsetof(IMA_CONNECTION_PROPERTIES, maxSendDataSegmentLength) == 40, "connection send length");
VEXO_IMA_ASSERT(offsetof(IMA_CONNECTION_PROPERTIES, word_44) == 44, "connection word 44");
/* The status record below relies on this size: its second and third entries start at 24 and 48
   only because each entry is a 4-byte flag and a 20-byte address. */
VEXO_IMA_ASSERT(sizeof(IMA_VMW_CONNECTION_ADDRESS) == 24, "connection address entry");
VEXO_IMA_ASSERT(offsetof(IMA_VMW_CONNECTION_STATUS, redirectedDestination) == 24, "connection redirected");
VEXO_IMA_ASSERT(offsetof(IMA_VMW_CONNECTION_STATUS, source) == 48, "connection source");
VEXO_IMA_ASSERT(offsetof(IMA_VMW_CONNECTION_STATUS, state) == 72, "connection state");

#ifdef __cplusplus
}
#endif

#endif /* VEXO_SWIMA_IMA_RECORDS_H */
