// The four Authentication groups: the CHAP settings configured for the
// initiator, a SendTargets portal and a target, and those a session used.
// The three configurable ones share their ConfigureCHAP and DeleteCHAP rows
// apart from the action object, which is one per path.
#include "hierarchy/iscsi/login_rows.h"

namespace vexo::schema {

using namespace login;

namespace {

// Describes the CHAP settings shown at four places in the iSCSI tree and the commands that change
// them at three. One parameter table and two help texts serve the ConfigureCHAP and DeleteCHAP
// actions of the initiator, the portal and the target; each place adds its own action objects,
// handler name and child array and ends in a Group. The property rows are shared too: with_handler
// ties a row to the handler of the place, and a bare row goes in unchanged. The session group
// takes bare rows and no actions, so it offers no command to change what it shows.
constexpr Param kConfigureCHAPParams[] = {
    {REQ, "AuthenticationMethod", VALUE_LIST, 4, 12, "Mutual CHAP,One-Way CHAP",
     "This parameter is the authentication method: \"One-Way CHAP\" (the target authenticates the initiator) or "
     "\"Mutual CHAP\" (both authenticate each other)."},
    {OPT, "InitiatorCHAPName", VALUE_STRING, 0, 256, "",
     "This parameter is the CHAP name of the initiator, for Mutual CHAP only. Optional."},
    {OPT, "InitiatorSecret", VALUE_STRING, 0, 256, "",
     "This parameter is the CHAP secret of the initiator, for Mutual CHAP only: 12 to 16 characters, or \"0x\" "
     "followed by 24 to 32 hex digits. It must differ from TargetSecret. Optional."},
    {REQ, "TargetCHAPName", VALUE_STRING, 1, 256, "", "This parameter is the CHAP name of the target."},
    {REQ, "TargetSecret", VALUE_STRING, 12, 34, "",
     "This parameter is the CHAP secret of the target: 12 to 16 characters, or \"0x\" followed by 24 to 32 hex "
     "digits."},
    {OPT, "CHAPParam", VALUE_LIST, 4, 11, "Discouraged,Preferred,Required",
     "This parameter is the CHAP level at login: \"Discouraged\", \"Preferred\" or \"Required\". Optional."},
};
// Three groups show this text, which is why it speaks of the owner of the group; wording that fits
// a target would be wrong for the initiator. In the parameter table, the TargetSecret bounds 12
// and 34 cover both notations: 12 is the shortest plain secret, and 34 is "0x" plus 32 hex digits.
constexpr const char* kConfigureCHAPHelp =
    "This command switches CHAP on for the owner of this group with the given method, names, secrets and CHAP level; "
    "the initiator name and secret serve Mutual CHAP only. Examples: OEMVDConfigureCHAP -OEMVDparams "
    "AuthenticationMethod=\"One-Way CHAP\",TargetCHAPName=\"target1\",TargetSecret=\"ExampleSecret1\" and "
    "OEMVDConfigureCHAP -OEMVDparams AuthenticationMethod=\"Mutual CHAP\",InitiatorCHAPName=\"host1\","
    "InitiatorSecret=\"ExampleSecret2\",TargetCHAPName=\"target1\",TargetSecret=\"ExampleSecret1\","
    "CHAPParam=\"Required\"";
// "None" is a state this command restores and not a method ConfigureCHAP offers. Since names and
// secrets are cleared as well, switching CHAP on again means supplying them anew.
constexpr const char* kDeleteCHAPHelp =
    "This command switches CHAP off for the owner of this group: AuthenticationMethod goes back to \"None\" and the "
    "CHAP names and secrets are cleared. Example: OEMVDDeleteCHAP";

}  // namespace

// ---- the initiator's ----
VEXO_ACTION_OBJECT(
    ROOT_Stoneweaver_iSCSIPhysicalHBA_LogicalHBA_InitiatorLoginOptions_Authentication_ConfigureCHAP_action)
VEXO_ACTION_OBJECT(ROOT_Stoneweaver_iSCSIPhysicalHBA_LogicalHBA_InitiatorLoginOptions_Authentication_DeleteCHAP_action)
namespace {
// The visible name, do_ConfigureCHAP, the help and the parameters equal those of the portal and
// target actions. The action object is what tells the three apart, so a copied row must name the
// object of its own path.
const Action kInitiatorConfigureCHAP{
    VEXO_OBJECT(ROOT_Stoneweaver_iSCSIPhysicalHBA_LogicalHBA_InitiatorLoginOptions_Authentication_ConfigureCHAP_action),
    "ConfigureCHAP", "do_ConfigureCHAP", kConfigureCHAPHelp, kConfigureCHAPParams};
const Action kInitiatorDeleteCHAP{
    VEXO_OBJECT(ROOT_Stoneweaver_iSCSIPhysicalHBA_LogicalHBA_InitiatorLoginOptions_Authentication_DeleteCHAP_action),
    "DeleteCHAP",
    "do_DeleteCHAP",
    kDeleteCHAPHelp,
    {}};

// Goes to all six property rows of the table below, so the same shared rows lead to a different
// handler here than under a portal or a target.
constexpr const char* kInitiatorHandler = "handle_authentication_initiator_loginoptions";
const Child kInitiatorAuthenticationChildren[] = {
    with_handler(kAuthenticationMethod, kInitiatorHandler),
    with_handler(kInitiatorCHAPName, kInitiatorHandler),
    with_handler(kInitiatorSecret, kInitiatorHandler),
    with_handler(kTargetCHAPName, kInitiatorHandler),
    with_handler(kTargetSecret, kInitiatorHandler),
    with_handler(kCHAPParam, kInitiatorHandler),
    kInitiatorConfigureCHAP,
    kInitiatorDeleteCHAP,
};
}  // namespace
// With constinit the compiler rejects the definition unless it can be initialised at compile time,
// so code that runs during the start-up of another file cannot find the group unset.
constinit const Group kInitiatorAuthentication{
    "Authentication",
    "This group holds the CHAP settings of the initiator node. Change them with ConfigureCHAP and DeleteCHAP.", nullptr,
    kInitiatorAuthenticationChildren};

// ---- a SendTargets portal's ----
VEXO_ACTION_OBJECT(
    ROOT_Stoneweaver_iSCSIPhysicalHBA_LogicalHBA_Discovery_SendTargetPortal_SendTargetPortalLoginOptions_Authentication_ConfigureCHAP_action)
VEXO_ACTION_OBJECT(
    ROOT_Stoneweaver_iSCSIPhysicalHBA_LogicalHBA_Discovery_SendTargetPortal_SendTargetPortalLoginOptions_Authentication_DeleteCHAP_action)
namespace {
const Action kSendTargetPortalConfigureCHAP{
    VEXO_OBJECT(
        ROOT_Stoneweaver_iSCSIPhysicalHBA_LogicalHBA_Discovery_SendTargetPortal_SendTargetPortalLoginOptions_Authentication_ConfigureCHAP_action),
    "ConfigureCHAP", "do_ConfigureCHAP", kConfigureCHAPHelp, kConfigureCHAPParams};
const Action kSendTargetPortalDeleteCHAP{
    VEXO_OBJECT(
        ROOT_Stoneweaver_iSCSIPhysicalHBA_LogicalHBA_Discovery_SendTargetPortal_SendTargetPortalLoginOptions_Authentication_DeleteCHAP_action),
    "DeleteCHAP",
    "do_DeleteCHAP",
    kDeleteCHAPHelp,
    {}};

constexpr const char* kPortalHandler = "handle_authentication_stploginoptions";
const Child kSendTargetPortalAuthenticationChildren[] = {
    with_handler(kAuthenticationMethod, kPortalHandler),
    with_handler(kInitiatorCHAPName, kPortalHandler),
    with_handler(kInitiatorSecret, kPortalHandler),
    with_handler(kTargetCHAPName, kPortalHandler),
    with_handler(kTargetSecret, kPortalHandler),
    with_handler(kCHAPParam, kPortalHandler),
    kSendTargetPortalConfigureCHAP,
    kSendTargetPortalDeleteCHAP,
};
}  // namespace
// These settings concern discovery sessions. Logging in to a target uses that target's own
// Authentication group, so changing CHAP here is not the way to change it there.
constinit const Group kSendTargetPortalAuthentication{
    "Authentication",
    "This group holds the CHAP settings of the discovery sessions to this portal. Change them with ConfigureCHAP and "
    "DeleteCHAP.",
    nullptr, kSendTargetPortalAuthenticationChildren};

// ---- a target's ----
VEXO_ACTION_OBJECT(
    ROOT_Stoneweaver_iSCSIPhysicalHBA_LogicalHBA_Target_TargetLoginOptions_Authentication_ConfigureCHAP_action)
VEXO_ACTION_OBJECT(
    ROOT_Stoneweaver_iSCSIPhysicalHBA_LogicalHBA_Target_TargetLoginOptions_Authentication_DeleteCHAP_action)
namespace {
// One-Way CHAP needs just the three required parameters: method, target name and target secret.
// The initiator's name and secret serve Mutual CHAP, and the shared table marks them optional so
// that one command covers both methods.
const Action kTargetConfigureCHAP{
    VEXO_OBJECT(
        ROOT_Stoneweaver_iSCSIPhysicalHBA_LogicalHBA_Target_TargetLoginOptions_Authentication_ConfigureCHAP_action),
    "ConfigureCHAP", "do_ConfigureCHAP", kConfigureCHAPHelp, kConfigureCHAPParams};
const Action kTargetDeleteCHAP{
    VEXO_OBJECT(
        ROOT_Stoneweaver_iSCSIPhysicalHBA_LogicalHBA_Target_TargetLoginOptions_Authentication_DeleteCHAP_action),
    "DeleteCHAP",
    "do_DeleteCHAP",
    kDeleteCHAPHelp,
    {}};

// InitiatorSecret and TargetCHAPName answer their cached values here; the
// backend keeps them current.
constexpr const char* kTargetHandler = "handle_authentication_target_loginopts";
// Same six properties in the same order as for the initiator and the portal, but two of them are
// deliberately bare. Wrapping those in with_handler for uniformity would send their reads to
// kTargetHandler instead of answering the cached value.
const Child kTargetAuthenticationChildren[] = {
    with_handler(kAuthenticationMethod, kTargetHandler),
    with_handler(kInitiatorCHAPName, kTargetHandler),
    kInitiatorSecret,
    kTargetCHAPName,
    with_handler(kTargetSecret, kTargetHandler),
    with_handler(kCHAPParam, kTargetHandler),
    kTargetConfigureCHAP,
    kTargetDeleteCHAP,
};
}  // namespace
constinit const Group kTargetAuthentication{
    "Authentication",
    "This group holds the CHAP settings used to log in to this target. Change them with ConfigureCHAP and DeleteCHAP.",
    nullptr, kTargetAuthenticationChildren};

// ---- a session's: no CHAPParam, no actions ----
namespace {
// The rows stand for the values a session was opened with, so they can differ from the target's
// present settings once ConfigureCHAP has been run there after the login.
const Child kSessionAuthenticationChildren[] = {
    kAuthenticationMethod, kInitiatorCHAPName, kInitiatorSecret, kTargetCHAPName, kTargetSecret,
};
}  // namespace
constinit const Group kSessionAuthentication{"Authentication",
                                             "This group shows the CHAP settings the session was opened with.", nullptr,
                                             kSessionAuthenticationChildren};

}  // namespace vexo::schema
