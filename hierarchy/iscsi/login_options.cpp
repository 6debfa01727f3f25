// The login-option groups: the initiator's fixed defaults, the options
// configured for the initiator, a SendTargets portal and a target (each with
// its own handler), and what a session or connection was opened and
// negotiated with.
#include "hierarchy/iscsi/login_rows.h"

namespace vexo::schema {

using namespace login;

namespace {

// Each shared row stands here underived, so it stays read-only with the kInternal handler. An edit
// to such a row in the login namespace therefore also reaches the other groups that list it.
// MaxRecvDataSegmentLength is written in place because the shared rows have none; its default of
// 65536 is also its upper bound.
const Child kInitiatorDefaultLoginOptionsChildren[] = {
    kInitialR2T,
    kImmediateData,
    kMaxConnections,
    kMaxOutstandingR2T,
    kFirstBurstLength,
    kMaxBurstLength,
    kDefaultTime2Wait,
    kDefaultTime2Retain,
    kErrorRecoveryLevel,
    kDataPDUInOrder,
    kDataSequenceInOrder,
    kHeaderDigest,
    kDataDigest,
    Prop{"MaxRecvDataSegmentLength", RO, VALUE_INTEGER, 0, 65536, "65536", "", kInternal,
         "This property holds the MaxRecvDataSegmentLength login key: the largest data segment the initiator "
         "receives, in bytes; a multiple of the page size."},
};

// The configured options: InitialR2T stays read-only, the rest is writable.
constexpr const char* kInitiatorHandler = "handle_initiator_loginoptions";
// with_handler and writable take the row by value, so the shared row stays read-only for the other
// tables: HeaderDigest is RW here and still RO among the defaults. HeaderParam and DataParam are
// RW already and lack only a handler. kInitiatorAuthentication has to stay a direct child, since
// vexo_is_secret_property looks for exactly that chain below a kLogicalHBA instance.
const Child kInitiatorLoginOptionsChildren[] = {
    with_handler(kInitialR2T, kInitiatorHandler),
    writable(kImmediateData, kInitiatorHandler),
    writable(kHeaderDigest, kInitiatorHandler),
    writable(kDataDigest, kInitiatorHandler),
    with_handler(kHeaderParam, kInitiatorHandler),
    with_handler(kDataParam, kInitiatorHandler),
    kInitiatorAuthentication,
};

// The handler is named by a string, so the compiler does not notice a misspelling; one constant
// for the six derived rows leaves a single place to check.
constexpr const char* kPortalHandler = "handle_stploginoptions";
// Nothing derives this list from the initiator's, so an option meant for initiator, portal and
// target has to be added to all three.
const Child kSendTargetPortalLoginOptionsChildren[] = {
    with_handler(kInitialR2T, kPortalHandler),
    writable(kImmediateData, kPortalHandler),
    writable(kHeaderDigest, kPortalHandler),
    writable(kDataDigest, kPortalHandler),
    with_handler(kHeaderParam, kPortalHandler),
    with_handler(kDataParam, kPortalHandler),
    kSendTargetPortalAuthentication,
};

constexpr const char* kTargetHandler = "handle_target_loginoptions";
// kSecretPlaces pairs kTargetAuthentication with this group below kTarget. One more group level in
// between would break the parent chain, and the target's secrets would no longer be recognised.
const Child kTargetLoginOptionsChildren[] = {
    with_handler(kInitialR2T, kTargetHandler),
    writable(kImmediateData, kTargetHandler),
    writable(kHeaderDigest, kTargetHandler),
    writable(kDataDigest, kTargetHandler),
    with_handler(kHeaderParam, kTargetHandler),
    with_handler(kDataParam, kTargetHandler),
    kTargetAuthentication,
};

// The rows are not passed through writable, because a session only records what it was opened
// with. HeaderParam and DataParam are left out: they are RW rows without a handler of their own.
const Child kSessionLoginOptionsChildren[] = {
    kInitialR2T, kImmediateData, kHeaderDigest, kDataDigest, kSessionAuthentication,
};

// Same names as the initiator's defaults; three of them differ in type or bounds.
const Child kSessionNegotiatedLoginOptionsChildren[] = {
    kInitialR2T,
    kImmediateData,
    kMaxConnections,
    Prop{"MaxOutstandingR2T", RO, VALUE_INTEGER, 1, 0, "1", "", kInternal,
         "This property shows the negotiated MaxOutstandingR2T login key: the number of outstanding R2Ts per task."},
    Prop{"FirstBurstLength", RO, VALUE_STRING, 0, 10, "8192", "", kInternal,
         "This property shows the negotiated FirstBurstLength login key in bytes; it does not matter when InitialR2T "
         "is \"Yes\" and ImmediateData \"No\"."},
    kMaxBurstLength,
    kDefaultTime2Wait,
    kDefaultTime2Retain,
    Prop{"ErrorRecoveryLevel", RO, VALUE_INTEGER, 0, 0, "0", "", kInternal,
         "This property shows the negotiated ErrorRecoveryLevel login key."},
    kDataPDUInOrder,
    kDataSequenceInOrder,
};

// AuthenticationMethod stands directly in this list, without an Authentication group around it.
// The bounds of TCPMSS are the outer ends of its two ranges, 1436 to 1460 and 8224 to 8248, as a
// row holds one pair only.
const Child kConnectionNegotiatedLoginOptionsChildren[] = {
    kAuthenticationMethod,
    kHeaderDigest,
    kDataDigest,
    Prop{"MaxSendDataSegmentLength", RO, VALUE_INTEGER, 512, 16384, "16384", "", kInternal,
         "This property shows the negotiated MaxSendDataSegmentLength: the largest data segment the target receives, "
         "in bytes."},
    Prop{"TCPMSS", RO, VALUE_INTEGER, 1436, 8248, "1460", "", kInternal,
         "This property shows the TCP maximum segment size in bytes: 1436 to 1460 without jumbo frames, 8224 to 8248 "
         "with them."},
};

}  // namespace

// The extern declaration in iscsi_schema.h gives this const object external linkage; without it
// the group would be local to this file. constinit makes the compiler refuse an initializer that
// would have to run at start-up.
constinit const Group kInitiatorDefaultLoginOptions{
    "InitiatorDefaultLoginOptions",
    "This group shows the initiator's default iSCSI login keys (RFC 3720 names). They are fixed and always hold the "
    "values shown.",
    nullptr, kInitiatorDefaultLoginOptionsChildren};
// The secret check compares node names with the name stored in this record, so it follows a
// renaming here.
constinit const Group kInitiatorLoginOptions{
    "InitiatorLoginOptions",
    "This group holds the login options configured for the initiator node; its Authentication group holds the "
    "initiator's CHAP settings.",
    nullptr, kInitiatorLoginOptionsChildren};
// The group must hang directly below the portal instance, where kSecretPlaces expects it.
constinit const Group kSendTargetPortalLoginOptions{
    "SendTargetPortalLoginOptions",
    "This group holds the login options of the discovery sessions to this portal; its Authentication group holds "
    "their CHAP settings.",
    nullptr, kSendTargetPortalLoginOptionsChildren};
constinit const Group kTargetLoginOptions{
    "TargetLoginOptions",
    "This group holds the login options used to log in to this target; its Authentication group holds the CHAP "
    "settings.",
    nullptr, kTargetLoginOptionsChildren};
// Although nothing here can be written, the Authentication group below still holds secrets, so
// kSecretPlaces lists this group too.
constinit const Group kSessionLoginOptions{"SessionLoginOptions",
                                           "This group shows the login options the session was opened with.", nullptr,
                                           kSessionLoginOptionsChildren};
constinit const Group kSessionNegotiatedLoginOptions{
    "SessionNegotiatedLoginOptions",
    "This group shows the session-wide login keys as negotiated when the session was created.", nullptr,
    kSessionNegotiatedLoginOptionsChildren};
constinit const Group kConnectionNegotiatedLoginOptions{
    "ConnectionNegotiatedLoginOptions",
    "This group shows the connection-level login keys as negotiated when the connection was created.", nullptr,
    kConnectionNegotiatedLoginOptionsChildren};

}  // namespace vexo::schema
