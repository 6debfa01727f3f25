// Rows that recur in the login-option and Authentication groups of the
// initiator, SendTargets portals, targets, sessions and connections. Each row
// is written once, as the read-only cached form; a group whose row differs
// only in its handler or access derives it (with_handler, writable). Rows that
// differ in type or bounds are separate rows.
#pragma once

#include "hierarchy/iscsi/iscsi_schema.h"

namespace vexo::schema::login {

// ---- iSCSI login keys ----
inline constexpr Prop kInitialR2T{
    "InitialR2T",
    RO,
    VALUE_LIST,
    0,
    3,
    "Yes",
    "Yes,No",
    kInternal,
    "This property holds the InitialR2T login key: \"Yes\" means the initiator waits for the target to solicit data; "
    "\"No\" lets it send FirstBurstLength bytes unsolicited."};
// The three configured groups make this row RW through writable, whereas InitialR2T beside it gets
// a handler only and stays read-only there.
inline constexpr Prop kImmediateData{
    "ImmediateData",
    RO,
    VALUE_LIST,
    0,
    3,
    "Yes",
    "Yes,No",
    kInternal,
    "This property holds the ImmediateData login key: whether unsolicited data may be appended to a command (\"Yes\" "
    "or \"No\")."};
// Both bounds are 1, so 1 is the only value in range. kConnection agrees with this by giving each
// session a single slot; a change to one needs a change to the other.
inline constexpr Prop kMaxConnections{
    "MaxConnections",
    RO,
    VALUE_INTEGER,
    1,
    1,
    "1",
    "",
    kInternal,
    "This property holds the MaxConnections login key: the number of connections allowed in one session."};
// The session's negotiated group has its own row of this name, so a change here does not reach it.
inline constexpr Prop kMaxOutstandingR2T{
    "MaxOutstandingR2T",
    RO,
    VALUE_INTEGER,
    1,
    255,
    "1",
    "",
    kInternal,
    "This property holds the MaxOutstandingR2T login key: the number of outstanding R2Ts per task."};
// This row is an integer, but the negotiated row of the same name is a string. Code that reads
// both by name must not assume one type.
inline constexpr Prop kFirstBurstLength{
    "FirstBurstLength",
    RO,
    VALUE_INTEGER,
    0,
    8192,
    "8192",
    "",
    kInternal,
    "This property holds the FirstBurstLength login key: the amount of unsolicited data per command, in bytes."};
// The default equals the upper bound. With pages of 4096 bytes, 262144 is 64 whole pages, which
// keeps the multiple-of-page-size rule.
inline constexpr Prop kMaxBurstLength{
    "MaxBurstLength",
    RO,
    VALUE_INTEGER,
    0,
    262144,
    "262144",
    "",
    kInternal,
    "This property holds the MaxBurstLength login key: the amount of data per burst, in bytes; a multiple of the "
    "page size."};
// The upper bound equals the default, so the values in range are 0, 1 and 2 seconds.
inline constexpr Prop kDefaultTime2Wait{
    "DefaultTime2Wait",
    RO,
    VALUE_INTEGER,
    0,
    2,
    "2",
    "",
    kInternal,
    "This property holds the DefaultTime2Wait login key: the seconds to wait before reconnecting after a connection "
    "was lost."};
// The time counts from the end of DefaultTime2Wait, not from the loss. With the defaults 2 and 20,
// a connection can be reassigned until about 22 seconds after it was lost.
inline constexpr Prop kDefaultTime2Retain{
    "DefaultTime2Retain",
    RO,
    VALUE_INTEGER,
    0,
    20,
    "20",
    "",
    kInternal,
    "This property holds the DefaultTime2Retain login key: the seconds during which a connection may still be "
    "reassigned after DefaultTime2Wait."};
// The negotiated group writes its own row with both bounds at 0, so the wider range here applies
// to the initiator's defaults and not to a session.
inline constexpr Prop kErrorRecoveryLevel{
    "ErrorRecoveryLevel",
    RO,
    VALUE_INTEGER,
    0,
    255,
    "0",
    "",
    kInternal,
    "This property holds the ErrorRecoveryLevel login key: 0 recovery by session restart only, 1 by reissuing "
    "commands, data or status, 2 connection recovery."};
// The value is the integer 0 or 1, not a "Yes,No" list as for InitialR2T and ImmediateData, so
// readers must not compare it with "Yes".
inline constexpr Prop kDataPDUInOrder{
    "DataPDUInOrder",
    RO,
    VALUE_INTEGER,
    0,
    1,
    "1",
    "",
    kInternal,
    "This property holds the DataPDUInOrder login key: 1 when the data PDUs within a sequence are in order."};
// This concerns the order of whole sequences, while DataPDUInOrder concerns the PDUs inside one,
// so the two can differ.
inline constexpr Prop kDataSequenceInOrder{
    "DataSequenceInOrder",
    RO,
    VALUE_INTEGER,
    0,
    1,
    "1",
    "",
    kInternal,
    "This property holds the DataSequenceInOrder login key: 1 when data sequences are in order."};
// The bounds of this list row match the text lengths of its choices: "None" has 4 characters and
// "CRC32C" has 6. A longer choice would need a higher upper bound as well as a new entry in the
// list.
inline constexpr Prop kHeaderDigest{
    "HeaderDigest",
    RO,
    VALUE_LIST,
    4,
    6,
    "None",
    "None,CRC32C",
    kInternal,
    "This property holds the HeaderDigest login key: \"CRC32C\" protects PDU headers with a CRC32C digest, \"None\" "
    "sends them without."};
// Header and data digests are separate keys, so one may be "CRC32C" while the other is "None"; the
// rows have equal choices and bounds but cannot be merged.
inline constexpr Prop kDataDigest{
    "DataDigest",
    RO,
    VALUE_LIST,
    4,
    6,
    "None",
    "None,CRC32C",
    kInternal,
    "This property holds the DataDigest login key: \"CRC32C\" protects PDU data segments with a CRC32C digest, "
    "\"None\" sends them without."};

// Digest levels of the configured login options; always derived with a handler.
inline constexpr Prop kHeaderParam{
    "HeaderParam",
    RW,
    VALUE_LIST,
    9,
    10,
    "Prohibited",
    "Prohibited,Preferred",
    nullptr,
    "This property holds the level of the header digest at login: \"Prohibited\" or \"Preferred\". \"Preferred\" is "
    "accepted only when HeaderDigest is not \"None\"."};
// The bounds are again text lengths: "Preferred" has 9 characters, "Prohibited" 10. The default
// "Prohibited" goes with the default digest "None", for which "Preferred" would not be accepted.
inline constexpr Prop kDataParam{
    "DataParam",
    RW,
    VALUE_LIST,
    9,
    10,
    "Prohibited",
    "Prohibited,Preferred",
    nullptr,
    "This property holds the level of the data digest at login: \"Prohibited\" or \"Preferred\". \"Preferred\" is "
    "accepted only when a digest other than \"None\" is configured."};

// ---- CHAP ----
inline constexpr Prop kAuthenticationMethod{
    "AuthenticationMethod",
    RO,
    VALUE_LIST,
    4,
    12,
    "None",
    "None,Mutual CHAP,One-Way CHAP",
    kInternal,
    "This property shows the authentication method: \"None\", \"One-Way CHAP\" or \"Mutual CHAP\"."};
// A CHAP name does not count as a secret: kSecretRows leaves it out, so vexo_is_secret_property
// returns false for it.
inline constexpr Prop kInitiatorCHAPName{
    "InitiatorCHAPName",
    RO,
    VALUE_STRING,
    1,
    256,
    "",
    "",
    kInternal,
    "This property shows the CHAP name that the initiator sends; it is used for Mutual CHAP only."};
// The two secrets hold the secret itself (the IMA plugin and the login code
// read it back); hierarchy/iscsi/secrets.h marks them so that no dump and no
// log line carries their value.
inline constexpr Prop kInitiatorSecret{
    "InitiatorSecret",
    RO,
    VALUE_STRING,
    12,
    34,
    "",
    "",
    kInternal,
    "This property holds the CHAP secret of the initiator for Mutual CHAP: 12 to 16 characters, or \"0x\" followed "
    "by 24 to 32 hex digits."};
// The secret check compares whole names with strcmp, so this row is not mistaken for TargetSecret
// despite the common beginning.
inline constexpr Prop kTargetCHAPName{
    "TargetCHAPName",
    RO,
    VALUE_STRING,
    1,
    256,
    "",
    "",
    kInternal,
    "This property shows the CHAP name of the target; it is needed for One-Way and Mutual CHAP."};
// One pair of bounds covers both forms: 12 to 16 plain characters, or 2 + 24 = 26 to 2 + 32 = 34
// with the "0x" prefix. A length of 20 lies within the bounds but fits neither form, so the bounds
// alone do not prove a secret well formed. kSecretRows points to this row and takes the name from
// it; another secret row has to be entered there too.
inline constexpr Prop kTargetSecret{
    "TargetSecret",
    RO,
    VALUE_STRING,
    12,
    34,
    "",
    "",
    kInternal,
    "This property holds the CHAP secret of the target: 12 to 16 characters, or \"0x\" followed by 24 to 32 hex "
    "digits."};
// The upper bound 11 is the length of "Discouraged", the longest choice. The choices run from no
// CHAP to CHAP only, and the default "Prohibited" matches the default method "None".
inline constexpr Prop kCHAPParam{
    "CHAPParam",
    RO,
    VALUE_LIST,
    4,
    11,
    "Prohibited",
    "Prohibited,Discouraged,Preferred,Required",
    kInternal,
    "This property shows the CHAP level at login: \"Prohibited\" no CHAP, \"Discouraged\" try without CHAP first, "
    "\"Preferred\" try CHAP first, \"Required\" CHAP only."};

}  // namespace vexo::schema::login
