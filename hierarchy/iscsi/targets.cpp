// Where the initiator looks for targets and the targets it knows:
// SendTargetPortal<n> below Discovery, Target<n> below LogicalHBA0 with the
// actions that log in and out and manage its portals, and TargetPortal<n>
// below a target.
#include "hierarchy/iscsi/iscsi_schema.h"

namespace vexo::schema {

// ---- SendTargetPortal ----
VEXO_ACTION_OBJECT(ROOT_Stoneweaver_iSCSIPhysicalHBA_LogicalHBA_Discovery_SendTargetPortal_DiscoverTargets_action)
namespace {
// For VALUE_STRING the two numbers are the shortest and longest text, here 0 to 255 characters,
// while for VALUE_INTEGER they are the smallest and largest value. OPT marks a parameter the
// caller may leave out, REQ one that has to be given.
constexpr Param kDiscoverTargetsParams[] = {
    {OPT, "TargetName", VALUE_STRING, 0, 255, "",
     "This parameter is the iSCSI name of one target whose address alone is discovered, for example "
     "iqn.2001-05.com.example:disk1. Optional: without it every target of the portal is discovered."},
};
// VEXO_OBJECT takes the same name that VEXO_ACTION_OBJECT was given above, so the two have to
// change together. The strings after it are the command name and its handler name; callers put
// OEMVD in front of the command name, as the usage example shows.
const Action kDiscoverTargets{
    VEXO_OBJECT(ROOT_Stoneweaver_iSCSIPhysicalHBA_LogicalHBA_Discovery_SendTargetPortal_DiscoverTargets_action),
    "DiscoverTargets", "do_DiscoverTargets",
    "This command opens a discovery session to the portal; each target it reports becomes a Target<n> that can be "
    "logged in like a static one. Example: OEMVDDiscoverTargets -OEMVDparams "
    "TargetName=\"iqn.2001-05.com.example:disk1\"",
    kDiscoverTargetsParams};
// The portal rows are RO because a portal is described here, not edited. The MAC row uses 17 for
// both bounds since six hex pairs and five colons make 12 + 5 = 17 characters.
const Child kSendTargetPortalChildren[] = {
    kSendTargetPortalLoginOptions,
    Prop{"IPAddress", RO, VALUE_IPADDR, 0, 0, "0.0.0.0", "", kInternal,
         "This property shows the IPv4 address of the portal."},
    Prop{"PortNumber", RO, VALUE_INTEGER, 1024, 65535, "3260", "", kInternal,
         "This property shows the TCP port of the portal."},
    Prop{"PortMacAddress", RO, VALUE_STRING, 17, 17, "00:00:00:00:00:00", "", kInternal,
         "This property shows the MAC address of the adapter port on which the portal was added."},
    kDiscoverTargets,
};
}  // namespace

// parent: the Discovery group of a LogicalHBA instance, 128 slots
constinit const Kind kSendTargetPortal{
    "initialize_SendTargetPortal",
    "SendTargetPortal",
    "This group represents one SendTargets portal used to discover targets, with the login options and CHAP settings "
    "of the discovery sessions opened to it.",
    128,
    &kLogicalHBA,
    "Discovery",
    nullptr,
    kSendTargetPortalChildren};

// ---- Target ----
VEXO_ACTION_OBJECT(ROOT_Stoneweaver_iSCSIPhysicalHBA_LogicalHBA_Target_Login_action)
VEXO_ACTION_OBJECT(ROOT_Stoneweaver_iSCSIPhysicalHBA_LogicalHBA_Target_DeleteTargetPortal_action)
VEXO_ACTION_OBJECT(ROOT_Stoneweaver_iSCSIPhysicalHBA_LogicalHBA_Target_AddTargetPortal_action)
VEXO_ACTION_OBJECT(ROOT_Stoneweaver_iSCSIPhysicalHBA_LogicalHBA_Target_Logout_action)
VEXO_ACTION_OBJECT(ROOT_Stoneweaver_iSCSIPhysicalHBA_LogicalHBA_Target_ReScanLUNS_action)
namespace {
// Every row is OPT, so a plain Login without parameters is valid. For VALUE_LIST the bounds are
// the lengths of the shortest and longest choice: "True" has 4 characters and "False" has 5. The
// name starts at 1 because a caller who wants the usual initiator name leaves the row out, and 223
// is the longest name iSCSI allows.
constexpr Param kLoginParams[] = {
    {OPT, "IPAddress", VALUE_IPADDR, 0, 0, "",
     "This parameter is the IPv4 address of the portal to log in through; the first TargetPortal when left out. "
     "Optional."},
    {OPT, "PortNumber", VALUE_INTEGER, 1024, 65535, "",
     "This parameter is the TCP port of the portal, from 1024 to 65535; the first TargetPortal when left out. "
     "Optional."},
    {OPT, "SessionInitiatorName", VALUE_STRING, 1, 223, "",
     "This parameter is an initiator name for this session in place of InitiatoriSCSIName, for example "
     "iqn.2001-05.com.example:host1. Optional."},
    {OPT, "ISIDQualifier", VALUE_INTEGER, 0, 65535, "",
     "This parameter is the ISID qualifier of the session, from 0 to 65535, in place of the one the system picks. "
     "Optional."},
    {OPT, "BootTarget", VALUE_LIST, 4, 5, "True,False",
     "This parameter tells whether the session is a boot session (\"True\" or \"False\"). Optional."},
};
// The range 0 to 63 mirrors the 64 slots of kTargetPortal below; if that slot count changes, this
// range and its help text have to follow.
constexpr Param kDeleteTargetPortalParams[] = {
    {OPT, "InstanceNumber", VALUE_INTEGER, 0, 63, "",
     "This parameter is the instance number of the TargetPortal to delete, from 0 to 63."},
};
// The address is REQ because nothing else could identify the new portal. The port range starts at
// 1024, while kTargetPortalChildren shows ports from 1, so the range for entering a port is
// narrower than the one for showing it.
constexpr Param kAddTargetPortalParams[] = {
    {REQ, "IPAddress", VALUE_IPADDR, 0, 0, "",
     "This parameter is the IPv4 address of the portal, for example 192.0.2.11."},
    {OPT, "PortNumber", VALUE_INTEGER, 1024, 65535, "",
     "This parameter is the TCP port of the portal, from 1024 to 65535. Optional."},
};
// This has the same name and range as the parameter of DeleteTargetPortal but counts another kind
// of instance: 0 means Session0 here and TargetPortal0 there.
constexpr Param kLogoutParams[] = {
    {OPT, "InstanceNumber", VALUE_INTEGER, 0, 63, "",
     "This parameter is the instance number of the Session to log out, from 0 to 63."},
};
// Login picks its portal by address and port, whereas Logout and DeleteTargetPortal work by
// instance number. A caller therefore has to read which Session<n> a login produced before it can
// log that session out.
const Action kLogin{
    VEXO_OBJECT(ROOT_Stoneweaver_iSCSIPhysicalHBA_LogicalHBA_Target_Login_action), "Login", "do_Login",
    "This command logs in to the target with its current login options and adds the resulting Session<n>. Without an "
    "address and port the first TargetPortal is used. Examples: OEMVDLogin and OEMVDLogin -OEMVDparams "
    "IPAddress=\"192.0.2.10\",PortNumber=\"3260\",SessionInitiatorName=\"iqn.2001-05.com.example:host1\","
    "ISIDQualifier=\"1\",BootTarget=\"False\"",
    kLoginParams};
// The order matters when a portal is retired: sessions running through it have to be logged out
// first, since the command is refused while one still uses it.
const Action kDeleteTargetPortal{
    VEXO_OBJECT(ROOT_Stoneweaver_iSCSIPhysicalHBA_LogicalHBA_Target_DeleteTargetPortal_action), "DeleteTargetPortal",
    "do_DeleteTargetPortal",
    "This command deletes the portal shown as TargetPortal<n>; it is refused while a session uses the portal. "
    "Example: OEMVDDeleteTargetPortal -OEMVDparams InstanceNumber=\"1\"",
    kDeleteTargetPortalParams};
// The new portal becomes one more instance of kTargetPortal below this target, so it needs a free
// one among that kind's 64 slots.
const Action kAddTargetPortal{
    VEXO_OBJECT(ROOT_Stoneweaver_iSCSIPhysicalHBA_LogicalHBA_Target_AddTargetPortal_action), "AddTargetPortal",
    "do_AddTargetPortal",
    "This command adds a portal with the given address and port to the target (TargetPortal<n>). Example: "
    "OEMVDAddTargetPortal -OEMVDparams IPAddress=\"192.0.2.11\",PortNumber=\"3260\"",
    kAddTargetPortalParams};
// By the help texts, a session opened with BootTarget="True" cannot be ended here, and so the
// portal it uses cannot be deleted through DeleteTargetPortal either.
const Action kLogout{VEXO_OBJECT(ROOT_Stoneweaver_iSCSIPhysicalHBA_LogicalHBA_Target_Logout_action), "Logout",
                     "do_Logout",
                     "This command logs out the session shown as Session<n>; a boot session cannot be logged out. "
                     "Example: OEMVDLogout -OEMVDparams InstanceNumber=\"0\"",
                     kLogoutParams};
// The empty braces are the parameter list: the rescan covers the whole target and cannot be
// narrowed to one LUN. Because the LUN<n> groups are rebuilt, callers should read them again
// afterwards.
const Action kReScanLUNS{VEXO_OBJECT(ROOT_Stoneweaver_iSCSIPhysicalHBA_LogicalHBA_Target_ReScanLUNS_action),
                         "ReScanLUNS",
                         "do_ReScanLUNS",
                         "This command asks the target for its LUNs again and rebuilds the LUN<n> groups. Example: "
                         "OEMVDReScanLUNS",
                         {}};

// These are the fixed children of each target; portals, sessions and LUNs are kinds of their own
// and do not belong in this array. ETO is the one RW row, and other changes go through the
// actions. The bounds of TargetType follow its list, "Static" with 6 characters and "Discovered"
// with 10, so a new choice may need new bounds.
const Child kTargetChildren[] = {
    kTargetLoginOptions,
    Prop{"TargetISCSIName", RO, VALUE_STRING, 6, 223, "6", "", kInternal,
         "This property shows the iSCSI name of the target, for example iqn.2001-05.com.example:disk1."},
    Prop{"TargetAlias", RO, VALUE_STRING, 0, 0, "", "", "handle_TargetAlias",
         "This property shows the alias the target reports for itself."},
    Prop{"ETO", RW, VALUE_INTEGER, 0, 3600, "30", "", "handle_Target_ETO",
         "This property holds the extended time-out (ETO) of the target in seconds, from 0 to 3600: the driver holds "
         "I/O this long after the target stops answering."},
    Prop{"TargetType", RO, VALUE_LIST, 6, 10, "Static", "Static,Discovered", "handle_target_type",
         "This property shows \"Static\" for a target added by hand or restored, and \"Discovered\" for a target "
         "found by discovery."},
    kLogin,
    kDeleteTargetPortal,
    kAddTargetPortal,
    kLogout,
    kReScanLUNS,
};
}  // namespace

// parent: a LogicalHBA instance, 256 slots; TargetPortal, Session and LUN
// instances follow the fixed children, each kind where its first one was added.
constinit const Kind kTarget{
    "initialize_Target",
    "Target",
    "This group represents one iSCSI target known to the initiator, added by hand (static) or discovered, with its "
    "login options, portals, sessions and LUNs.",
    256,
    &kLogicalHBA,
    "",
    "group_Target",
    kTargetChildren};

// ---- TargetPortal ----
namespace {
// All rows are RO and there are no actions here: a portal is added and deleted through the actions
// of its target, which refer to it by instance number.
const Child kTargetPortalChildren[] = {
    Prop{"TargetIPAddress", RO, VALUE_IPADDR, 0, 0, "0.0.0.0", "", kInternal,
         "This property shows the IPv4 address of the portal."},
    Prop{"TargetPortNumber", RO, VALUE_INTEGER, 1, 65535, "1036", "", kInternal,
         "This property shows the TCP port of the portal."},
    Prop{"PortalGroupTag", RO, VALUE_INTEGER, 0, 255, "0", "", kInternal,
         "This property shows the portal group tag of the portal."},
};
}  // namespace

// parent: a Target instance, 64 slots
constinit const Kind kTargetPortal{
    "initialize_TargetPortal",
    "TargetPortal",
    "This group represents one portal (address and TCP port) through which the target is reached.",
    64,
    &kTarget,
    "",
    nullptr,
    kTargetPortalChildren};

}  // namespace vexo::schema
