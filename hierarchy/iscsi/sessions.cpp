// What a login leaves below Target<n>: Session<n> with its login options,
// negotiated keys and MIB counters, its single Connection0, and one LUN<n> per
// logical unit the target reports.
#include "hierarchy/iscsi/iscsi_schema.h"

namespace vexo::schema {

// ---- Session ----
namespace {
// One name serves all the statistics rows. It is a string, so a misspelling here would not stop
// the build but would concern every counter of the session at once.
constexpr const char* kSessionStat = "handle_SsnAttr_properties";
// Since all eight rows name the same handler, that handler has to tell from the row which value is
// wanted; a row added here needs support there as well. SessionDirection is a code, not a count: a
// session that the local initiator opened to an external target reads 2. The upper bound of the
// two octet rows, 2147483647, is the largest signed 32-bit number.
const Child kiSCSISessionStatisticsChildren[] = {
    Prop{"SessionDirection", RO, VALUE_INTEGER, 1, 2, "1", "", kSessionStat,
         "This property shows the direction of the session: 1 inbound (an external initiator to a local target), 2 "
         "outbound (the local initiator to an external target)."},
    Prop{"CmdPdus", RO, VALUE_INTEGER, 1, 65536, "0", "", kSessionStat,
         "This property shows the number of command PDUs transferred in this session."},
    Prop{"RspPdus", RO, VALUE_INTEGER, 1, 65536, "0", "", kSessionStat,
         "This property shows the number of response PDUs transferred in this session."},
    Prop{"TxDataOctetsHigh", RO, VALUE_INTEGER, 1, 2147483647, "0", "", kSessionStat,
         "This property shows the data octets sent by the local node in this session."},
    Prop{"RxDataOctetsHigh", RO, VALUE_INTEGER, 1, 2147483647, "0", "", kSessionStat,
         "This property shows the data octets received by the local node in this session."},
    Prop{"DigestErrors", RO, VALUE_INTEGER, 0, 65536, "0", "", kSessionStat,
         "This property shows the number of PDUs received with a header or data digest error."},
    Prop{"CxnTimeoutErrors", RO, VALUE_INTEGER, 0, 65536, "0", "", kSessionStat,
         "This property shows the number of connections of the session that ended by a time-out."},
    Prop{"SessionTargetAlias", RO, VALUE_STRING, 0, 30, "", "", kSessionStat,
         "This property shows the alias of the target of the session."},
};
// This group is used in this file only, so it stays in the unnamed namespace and is not declared
// in iscsi_schema.h, unlike the login-option groups. It has to be defined before kSessionChildren,
// which names it.
const Group kiSCSISessionStatistics{"iSCSISessionStatistics",
                                    "This group shows the iSCSI MIB counters of this session.", nullptr,
                                    kiSCSISessionStatisticsChildren};

// Most of the plain session rows share this handler. ISID and iSCSIBoot are the exceptions and
// name their own in the list below.
constexpr const char* kSessionProps = "handle_session_properties";
// kSessionLoginOptions must remain a direct child of the session: the secret check climbs from the
// property through Authentication and SessionLoginOptions and then expects an instance of
// kSession. iSCSIBoot is the only writable row and has a separate handler. Setting it does more
// than store a flag, because a session marked "True" refuses a logout. Persistent is read-only
// here, so this table offers no way to change whether the login is restored.
const Child kSessionChildren[] = {
    kSessionLoginOptions,
    kSessionNegotiatedLoginOptions,
    kiSCSISessionStatistics,
    Prop{"SessionTSIH", RO, VALUE_STRING, 0, 0, "0", "", kSessionProps,
         "This property shows the target session identifying handle (TSIH); 0 when no session is established."},
    Prop{"ISIDQualifier", RO, VALUE_INTEGER, 0, 0, "0", "", kSessionProps,
         "This property shows the ISID qualifier of the session, unique per session."},
    Prop{"ISID", RO, VALUE_INTEGER, 0, 0, "0", "", kInternal,
         "This property shows the initiator session id (ISID) of the session, unique per session."},
    Prop{"SessionInitiatorName", RO, VALUE_STRING, 1, 223, "iqn.vd", "", kSessionProps,
         "This property shows the initiator name the session logged in with."},
    Prop{"SessionStatus", RO, VALUE_STRING, 0, 32, "Unknown", "", kSessionProps,
         "This property shows the state of the session: \"Open\", \"Closed\", \"Login in Progress\", \"Login "
         "Failed\", \"In Recovery\", \"Deleted\" or \"Unknown\"."},
    Prop{"iSCSIBoot", RW, VALUE_LIST, 4, 5, "False", "False,True", "handle_boot_session",
         "This property tells whether the session is marked as the boot session (\"True\" or \"False\"); a boot "
         "session cannot be logged out. Example value: True"},
    Prop{"Persistent", RO, VALUE_LIST, 4, 5, "False", "False,True", kSessionProps,
         "This property tells whether the login is restored after a reboot (\"True\" or \"False\")."},
};
}  // namespace

// parent: a Target instance, 64 slots
constinit const Kind kSession{"initialize_Session",
                              "Session",
                              "This group represents one session with the target as the firmware reports it.",
                              64,
                              &kTarget,
                              "",
                              "group_Session",
                              kSessionChildren};

// ---- Connection ----
namespace {
// Every plain row of the connection uses this handler; only the negotiated keys, which sit in a
// group of their own, use kInternal.
constexpr const char* kConnectionProps = "handle_connection_properties";
// iSCSIConnectionID is not the instance number: the single slot is always Connection0, while the
// id starts at 1, so Connection0 normally shows a CID of 1 or more. The two redirect rows are
// strings, whereas the ordinary ports are integers and the ordinary addresses have the type
// VALUE_IPADDR. Code that handles both pairs must therefore read them differently.
const Child kConnectionChildren[] = {
    kConnectionNegotiatedLoginOptions,
    Prop{"iSCSIConnectionID", RO, VALUE_INTEGER, 1, 32, "1", "", kConnectionProps,
         "This property shows the iSCSI connection id (CID)."},
    Prop{"Status", RO, VALUE_STRING, 0, 32, "Connection Status Unknown", "", kConnectionProps,
         "This property shows the state of the connection."},
    Prop{"SourcePortNumber", RO, VALUE_INTEGER, 1024, 65535, "1024", "", kConnectionProps,
         "This property shows the local TCP port of the connection."},
    Prop{"DestinationPortNumber", RO, VALUE_INTEGER, 1024, 65535, "1024", "", kConnectionProps,
         "This property shows the remote TCP port of the connection."},
    Prop{"SourceIPAddress", RO, VALUE_IPADDR, 0, 0, "0.0.0.0", "", kConnectionProps,
         "This property shows the local IPv4 address of the connection."},
    Prop{"DestinationIPAddress", RO, VALUE_IPADDR, 0, 0, "0.0.0.0", "", kConnectionProps,
         "This property shows the remote IPv4 address of the connection."},
    Prop{"RedirectedDestinationPort", RO, VALUE_STRING, 0, 0, "0", "", kConnectionProps,
         "This property shows the TCP port to which the target redirected the connection."},
    Prop{"RedirectedDestinationIPAddress", RO, VALUE_STRING, 0, 0, "0", "", kConnectionProps,
         "This property shows the address to which the target redirected the connection."},
};
}  // namespace

// parent: a Session instance, 1 slot (always Connection0)
constinit const Kind kConnection{"initialize_Connection",
                                 "Connection",
                                 "This group represents the connection of the session.",
                                 1,
                                 &kSession,
                                 "",
                                 nullptr,
                                 kConnectionChildren};

// ---- LUN ----
VEXO_ACTION_OBJECT(ROOT_Stoneweaver_iSCSIPhysicalHBA_LogicalHBA_Target_LUN_StdInquiry_action)
VEXO_ACTION_OBJECT(ROOT_Stoneweaver_iSCSIPhysicalHBA_LogicalHBA_Target_LUN_SCSIWrite_action)
namespace {
// The last block written is StartBlockAddress + Count - 1. With 0 and 8 that is block 7; with both
// values at 65535 it is block 131069, so a write can reach beyond the highest start address. Count
// begins at 1, which leaves no request for zero blocks. Neither bound depends on the size of the
// LUN.
constexpr Param kSCSIWriteParams[] = {
    {REQ, "StartBlockAddress", VALUE_INTEGER, 0, 65535, "",
     "This parameter is the first logical block to write, from 0 to 65535."},
    {REQ, "Count", VALUE_INTEGER, 1, 65535, "", "This parameter is the number of blocks to write, from 1 to 65535."},
};
// An INQUIRY only asks the device for its identification and leaves the blocks alone, so this is
// the action to use for testing whether a LUN responds. It reports the outcome only; the
// identification itself is shown by the rows with the kInquiry handler.
const Action kStdInquiry{VEXO_OBJECT(ROOT_Stoneweaver_iSCSIPhysicalHBA_LogicalHBA_Target_LUN_StdInquiry_action),
                         "StdInquiry",
                         "do_StdInquiry",
                         "This command sends a standard INQUIRY to the LUN and reports the outcome. Example: "
                         "OEMVDStdInquiry",
                         {}};
// The two parameters give the range and nothing else: the caller can neither choose the data nor
// confirm the overwrite. The example from the help text replaces blocks 0 to 7, and block 0 is
// where a partition table usually begins, so it must not be tried on a LUN in use.
const Action kSCSIWrite{VEXO_OBJECT(ROOT_Stoneweaver_iSCSIPhysicalHBA_LogicalHBA_Target_LUN_SCSIWrite_action),
                        "SCSIWrite", "do_SCSIWrite",
                        "This command sends SCSI WRITE commands to the LUN and reports the outcome; it overwrites the "
                        "blocks it writes. Example: OEMVDSCSIWrite -OEMVDparams StartBlockAddress=\"0\",Count=\"8\"",
                        kSCSIWriteParams};

// Despite the similar name this is not do_StdInquiry: that string belongs to the action, this one
// to the four properties that show vendor, model, serial number and device type.
constexpr const char* kInquiry = "handle_StdInquiry_properties";
// LUNSize and BlockSize share one handler, so a change to it affects both. LUNName uses kInternal
// instead; its example vmhba33:0:0 reads as bus 33, target 0 and LUN 0. The two actions stand on
// the LUN instance itself, so they need no InstanceNumber parameter, in contrast to the delete
// actions of the network tables, which stand on a static group above the entries.
const Child kLUNChildren[] = {
    Prop{"LUNNumber", RO, VALUE_STRING, 0, 0, "0", "", "handle_LUNNumber",
         "This property shows the logical unit number."},
    Prop{"LUNSize", RO, VALUE_INTEGER, 0, 0, "0", "", "handle_lun_block_size",
         "This property shows the size of the LUN."},
    Prop{"BlockSize", RO, VALUE_INTEGER, 0, 0, "0", "", "handle_lun_block_size",
         "This property shows the block size of the LUN in bytes."},
    Prop{"DeviceVendorName", RO, VALUE_STRING, 0, 0, "0", "", kInquiry,
         "This property shows the vendor identification from the standard INQUIRY data."},
    Prop{"DeviceModelNumber", RO, VALUE_INTEGER, 0, 0, "0", "", kInquiry,
         "This property shows the product identification from the standard INQUIRY data."},
    Prop{"LUNName", RO, VALUE_STRING, 5, 225, "0", "", kInternal,
         "This property shows the host device name of the LUN: \"vmhba\" followed by the bus number, target id and "
         "LUN number separated by colons, for example vmhba33:0:0."},
    Prop{"LUNSerialNumber", RO, VALUE_STRING, 0, 255, "0", "", kInquiry,
         "This property shows the serial number of the LUN."},
    Prop{"LUNType", RO, VALUE_STRING, 0, 0, "0", "", kInquiry,
         "This property shows the peripheral device type from the standard INQUIRY data."},
    kStdInquiry,
    kSCSIWrite,
};
}  // namespace

// parent: a Target instance, 256 slots
constinit const Kind kLUN{
    "initialize_LUN", "LUN",       "This group represents one logical unit behind the target.", 256, &kTarget, "",
    "group_LUN",      kLUNChildren};

}  // namespace vexo::schema
