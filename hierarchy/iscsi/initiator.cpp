// The initiator group LogicalHBA0 of an iSCSI function: its iSCSI name and
// alias, default and configured login options, QoS limits, MIB statistics,
// the discovery settings and the actions that add and delete targets.
#include "hierarchy/iscsi/iscsi_schema.h"

namespace vexo::schema {

namespace {

// ---- InitiatoriSCSIName ----
const Child kInitiatoriSCSINameChildren[] = {
    Prop{"InitiatoriSCSIName", RW, VALUE_STRING, 1, 223, "iqn.vd", "", "handle_name_params",
         "This property holds the iSCSI qualified name of the initiator node, by which targets know it, 1 to 223 "
         "characters. Example value: iqn.2001-05.com.example:host1"},
    Prop{"InitiatorAlias", RW, VALUE_STRING, 0, 31, "vd", "", "handle_name_params",
         "This property holds a user-friendly alias of the initiator node, up to 31 characters; it may be empty. "
         "Example value: host1-port0"},
};
// Both rows share the handler "handle_name_params", so a change to that handler affects the name
// and the alias together. The bounds of a string row count characters:
// iqn.2001-05.com.example:host1 is 29 long and fits 1 to 223. The lower bounds differ because the
// name must not be empty, while the alias may be.
const Group kInitiatoriSCSIName{"InitiatoriSCSIName",
                                "This group holds the iSCSI name and alias of the initiator node.", nullptr,
                                kInitiatoriSCSINameChildren};

// ---- iSCSIQoS ----
const Child kiSCSIQoSChildren[] = {
    Prop{"MinBitsPerSecond", RO, VALUE_INTEGER, 0, 1000, "0", "", "handle_iscsi_bandwidth_softcap",
         "This property shows the minimum iSCSI throughput in units of 100 Mbit/s."},
    Prop{"MaxBitsPerSecond", RO, VALUE_INTEGER, 0, 1000, "0", "", "handle_iscsi_bandwidth_softcap",
         "This property shows the maximum iSCSI throughput in units of 100 Mbit/s."},
    Prop{"MaxBytesPerSecond", RW, VALUE_INTEGER, 0, 1280, "0", "", "handle_MaxBytesPerSecond",
         "This property holds the maximum iSCSI throughput in units of 1 MB/s, from 0 to 1280; 0 means no limit."},
    Prop{"MaxIosPerSecond", RW, VALUE_INTEGER, 0, 250, "0", "", "handle_MaxIosPerSecond",
         "This property holds the maximum number of iSCSI I/O operations per second in units of 1024, from 0 to 250; "
         "0 means no limit."},
};
// The units differ between rows, so the raw numbers can't be compared. An upper bound of 1000 in
// units of 100 Mbit/s is 100 Gbit/s; 1280 in units of 1 MB/s is 10240 Mbit/s, roughly 10 Gbit/s;
// 250 in units of 1024 is 256000 operations per second. The two bit-rate rows are read-only and
// share one handler, while each writable limit has a handler of its own.
const Group kiSCSIQoS{"iSCSIQoS",
                      "This group holds the quality-of-service limits of iSCSI traffic in this domain; 0 in any of "
                      "them means no limit was set and all bandwidth is available.",
                      nullptr, kiSCSIQoSChildren};

// ---- iSCSIStatistics ----
constexpr const char* kNodeAttr = "handle_NodeAttr_properties";
// Handlers are given as text, so the compiler can't catch a misspelled name. Keeping each shared
// name in one constant leaves a single place to change. This one serves the session rows, both the
// plain ones and the text counters.
constexpr const char* kInstanceStat = "handle_intrInstStat_properties";
// Serves the login and logout counters as well as the four rows that describe the last failed
// login.
constexpr const char* kLoginStat = "handle_intrLoginStat_properties";
// The MIB counters kept as text; their bounds (4..0) are only reported.
constexpr Prop counter(const char* name, const char* handler, const char* help) {
  // Everything but the name, handler and help is fixed here, so the counters can't drift apart in
  // access, type or default. With a minimum of 4 above a maximum of 0, no text length satisfies
  // both bounds, and a length check that used them would reject every value. The handler stays a
  // parameter because session counters and login counters use different ones.
  return Prop{name, RO, VALUE_STRING, 4, 0, "4", "", handler, help};
}
// Rows are bound to a handler one by one, not by their position: the portal rows at the end use
// the same handler as the node rows at the top. A new row therefore needs the handler that fills
// its kind of data, whichever rows stand next to it.
const Child kiSCSIStatisticsChildren[] = {
    Prop{"NodeRoles", RO, VALUE_STRING, 1, 255, "1", "", kNodeAttr,
         "This property shows the role of the node (initiator)."},
    Prop{"PortalCount", RO, VALUE_INTEGER, 1, 5, "1", "", kNodeAttr,
         "This property shows the number of portal rows of this iSCSI instance."},
    Prop{"NodeCount", RO, VALUE_INTEGER, 1, 5, "1", "", kNodeAttr,
         "This property shows the number of node rows of this iSCSI instance."},
    Prop{"SessionCount", RO, VALUE_INTEGER, 1, 5, "1", "", kInstanceStat,
         "This property shows the number of session rows of this iSCSI instance."},
    Prop{"SessionFailureCount", RO, VALUE_INTEGER, 1, 255, "1", "", kInstanceStat,
         "This property shows how many times a session of this instance failed."},
    Prop{"LastSessionFailureType", RO, VALUE_STRING, 1, 255, "1", "", kInstanceStat,
         "This property shows the kind of the last session failure."},
    Prop{"LastSessionRmtNodeName", RO, VALUE_STRING, 1, 224, "iqn.vd", "", kInstanceStat,
         "This property shows the iSCSI name of the remote node of the last failed session."},
    counter("SessionDigestErrors", kInstanceStat,
            "This property shows how many sessions failed on a header or data digest error."),
    counter("SessionConnectionTimeout", kInstanceStat,
            "This property shows how many sessions failed on a sequence time-out."),
    counter("SessionFormatErrors", kInstanceStat,
            "This property shows how many sessions failed on a PDU format error."),
    counter("LoginFailures", kLoginStat, "This property shows the number of failed logins of this initiator."),
    Prop{"LastFailureTime", RO, VALUE_STRING, 0, 32, "0", "", kLoginStat,
         "This property shows the time of the last failed login; 0 when no login failed."},
    Prop{"LastFailureType", RO, VALUE_STRING, 0, 0, "0", "", kLoginStat,
         "This property shows the kind of the last login failure."},
    Prop{"LastTgtFailureName", RO, VALUE_STRING, 1, 224, "iqn.vd", "", kLoginStat,
         "This property shows the iSCSI name of the target of the last failed login."},
    Prop{"LastTgtFailureAddr", RO, VALUE_STRING, 0, 0, "0", "", kLoginStat,
         "This property shows the address of the target of the last failed login."},
    counter("LoginAcceptRsps", kLoginStat,
            "This property shows the number of login responses that accepted the login."),
    counter("LoginOtherFailRsps", kLoginStat,
            "This property shows the number of login responses with a status that no other counter covers."),
    counter("LoginRedirectRsps", kLoginStat,
            "This property shows the number of login responses of the redirection status class."),
    counter("LoginAuthFailRsps", kLoginStat,
            "This property shows the number of login responses with status 0x201, authentication failed."),
    counter("LoginAuthFails", kLoginStat,
            "This property shows the number of logins aborted because the target failed authentication."),
    counter("LoginNegoFails", kLoginStat,
            "This property shows the number of logins aborted because negotiation failed."),
    counter("LogoutNormals", kLoginStat,
            "This property shows the number of logout requests with the reason \"normal\"."),
    counter("LogoutOthers", kLoginStat, "This property shows the number of logout requests with any other reason."),
    Prop{"PortRowStatus", RO, VALUE_STRING, 0, 3, "2", "", kNodeAttr,
         "This property shows the row status of the portal row."},
    Prop{"PortalRole", RO, VALUE_STRING, 1, 2, "1", "", kNodeAttr,
         "This property shows the role of the portal (target or initiator portal)."},
    Prop{"PortalProtocol", RO, VALUE_STRING, 1, 2, "1", "", kNodeAttr,
         "This property shows the transport protocol of the portal."},
    Prop{"PortalTag", RO, VALUE_STRING, 1, 65535, "1", "", kNodeAttr,
         "This property shows the aggregation tag of the portal used as initiator."},
};
// Two login counters are easy to confuse. LoginAuthFailRsps counts responses in which the target
// refused the initiator (status 0x201), while LoginAuthFails counts logins the initiator gave up
// because the target could not prove itself. A status such as 0x202 has no row of its own, so by
// these descriptions it belongs to LoginOtherFailRsps.
const Group kiSCSIStatistics{"iSCSIStatistics",
                             "This group shows the initiator's iSCSI MIB statistics: node, portal, instance, "
                             "session-failure and login counters. The property names follow the MIB objects.",
                             nullptr, kiSCSIStatisticsChildren};

}  // namespace

// ---- Discovery ----
VEXO_ACTION_OBJECT(ROOT_Stoneweaver_iSCSIPhysicalHBA_LogicalHBA_Discovery_AddSendTargetPortal_action)
VEXO_ACTION_OBJECT(ROOT_Stoneweaver_iSCSIPhysicalHBA_LogicalHBA_Discovery_DeleteSendTargetPortal_action)
VEXO_ACTION_OBJECT(ROOT_Stoneweaver_iSCSIPhysicalHBA_LogicalHBA_Discovery_RefreshAvailableTargets_action)
namespace {
// Both parameters are required, so the port has to be given even when it is the usual 3260. The
// lower bound of 1024 leaves out the system ports, including 860, which is also assigned to iSCSI.
// The address row has 0 and 0 as bounds because its type describes the format.
constexpr Param kAddSendTargetPortalParams[] = {
    {REQ, "IPAddress", VALUE_IPADDR, 0, 0, "",
     "This parameter is the IPv4 address of the portal, for example 192.0.2.50."},
    {REQ, "PortNumber", VALUE_INTEGER, 1024, 65535, "",
     "This parameter is the TCP port of the portal, from 1024 to 65535, for example 3260."},
};
// A portal is picked by its instance number, not by its address and port. The range 0 to 127 gives
// 128 possible numbers, half as many as for Target.
constexpr Param kDeleteSendTargetPortalParams[] = {
    {REQ, "InstanceNumber", VALUE_INTEGER, 0, 127, "",
     "This parameter is the instance number of the SendTargetPortal to delete, from 0 to 127."},
};
// The identifier inside VEXO_OBJECT must match the one given to VEXO_ACTION_OBJECT above. Those
// lines stand between two anonymous namespaces, so what they declare belongs to vexo::schema
// itself; moved inside, it would become local to this source file.
const Action kAddSendTargetPortal{
    VEXO_OBJECT(ROOT_Stoneweaver_iSCSIPhysicalHBA_LogicalHBA_Discovery_AddSendTargetPortal_action),
    "AddSendTargetPortal", "do_AddSendTargetPortal",
    "This command creates a SendTargets portal (SendTargetPortal<n>); start discovery on it with its DiscoverTargets "
    "command. Example: OEMVDAddSendTargetPortal -OEMVDparams IPAddress=\"192.0.2.50\",PortNumber=\"3260\"",
    kAddSendTargetPortalParams};
// The number to pass is the <n> of the instance name: SendTargetPortal0 is deleted with
// InstanceNumber="0".
const Action kDeleteSendTargetPortal{
    VEXO_OBJECT(ROOT_Stoneweaver_iSCSIPhysicalHBA_LogicalHBA_Discovery_DeleteSendTargetPortal_action),
    "DeleteSendTargetPortal", "do_DeleteSendTargetPortal",
    "This command deletes the SendTargets portal shown as SendTargetPortal<n>. Example: OEMVDDeleteSendTargetPortal "
    "-OEMVDparams InstanceNumber=\"0\"",
    kDeleteSendTargetPortalParams};
// The empty braces mean the action takes no parameters, which is why its example has no
// -OEMVDparams part. The scan works on portals that already exist, so at least one has to be added
// first for it to find anything.
const Action kRefreshAvailableTargets{
    VEXO_OBJECT(ROOT_Stoneweaver_iSCSIPhysicalHBA_LogicalHBA_Discovery_RefreshAvailableTargets_action),
    "RefreshAvailableTargets",
    "do_RefreshAvailableTargets",
    "This command scans the SendTargets portals again and adds the targets discovered since the last scan. Example: "
    "OEMVDRefreshAvailableTargets",
    {}};
// The actions must be defined above this array, since it names them directly. The
// SendTargetPortal<n> instances they work on are not entries here.
const Child kDiscoveryChildren[] = {kAddSendTargetPortal, kDeleteSendTargetPortal, kRefreshAvailableTargets};
// Unlike the other groups defined here, which pass nullptr as the third value, this one passes a
// name, again as text that the compiler can't check.
const Group kDiscovery{"Discovery",
                       "This group holds the discovery settings of the initiator node: the SendTargets portals and "
                       "the actions on them.",
                       "group_Discovery", kDiscoveryChildren};
}  // namespace

// ---- LogicalHBA ----
VEXO_ACTION_OBJECT(ROOT_Stoneweaver_iSCSIPhysicalHBA_LogicalHBA_AddTarget_action)
VEXO_ACTION_OBJECT(ROOT_Stoneweaver_iSCSIPhysicalHBA_LogicalHBA_DeleteTarget_action)
namespace {
// The last text before the help lists the allowed values, and for BootTarget the bounds 4 and 5
// are the lengths of "True" and "False". The PortNumber row has no field that holds 3260: the
// fallback is stated only in the help here and in that of AddTarget, so both texts must follow if
// it changes.
constexpr Param kAddTargetParams[] = {
    {REQ, "TargetName", VALUE_STRING, 6, 223, "",
     "This parameter is the fully qualified iSCSI name of the target, 6 to 223 characters, for example "
     "iqn.2001-05.com.example:disk1."},
    {REQ, "IPAddress", VALUE_IPADDR, 0, 0, "",
     "This parameter is the IPv4 address of the target's portal, for example 192.0.2.10."},
    {OPT, "PortNumber", VALUE_INTEGER, 1024, 65535, "",
     "This parameter is the TCP port of the target's portal, from 1024 to 65535 (3260 when left out). Optional."},
    {OPT, "BootTarget", VALUE_LIST, 4, 5, "True,False",
     "This parameter tells whether the target is a boot target (\"True\" or \"False\"). Optional."},
};
// The instance numbers of Target run from 0 to 255.
constexpr Param kDeleteTargetParams[] = {
    {REQ, "InstanceNumber", VALUE_INTEGER, 0, 255, "",
     "This parameter is the instance number of the Target to delete, from 0 to 255."},
};
// The shortest valid call gives only TargetName and IPAddress, the two required parameters. The
// sample name is 29 characters long, within 6 to 223.
const Action kAddTarget{
    VEXO_OBJECT(ROOT_Stoneweaver_iSCSIPhysicalHBA_LogicalHBA_AddTarget_action), "AddTarget", "do_AddTarget",
    "This command adds a static target. The target is not logged in; run Login on the new Target<n> next. Port 3260 "
    "is used when no port is given. Example: OEMVDAddTarget -OEMVDparams "
    "TargetName=\"iqn.2001-05.com.example:disk1\",IPAddress=\"192.0.2.10\",PortNumber=\"3260\",BootTarget=\"False\"",
    kAddTargetParams};
// Only the instance number selects the target; its name and address play no part in the call.
const Action kDeleteTarget{
    VEXO_OBJECT(ROOT_Stoneweaver_iSCSIPhysicalHBA_LogicalHBA_DeleteTarget_action), "DeleteTarget", "do_DeleteTarget",
    "This command deletes the target shown as Target<n>. Example: OEMVDDeleteTarget -OEMVDparams "
    "InstanceNumber=\"0\"",
    kDeleteTargetParams};

// Properties, groups and actions share one array because each converts to Child. IfName passes
// kInternal where Enabled names a handler. As with BootTarget, the bounds 4 and 5 of Enabled are
// the lengths of its two allowed words, so a longer word added to the list would need a higher
// upper bound.
const Child kLogicalHBAChildren[] = {
    Prop{"Enabled", RW, VALUE_LIST, 4, 5, "False", "False,True", "handle_iSCSIPhysicalHBA_LogicalHBA_Enabled",
         "This property tells whether iSCSI is enabled on this initiator (\"True\" or \"False\")."},
    Prop{"IfName", RO, VALUE_STRING, 1, 32, "vmhba", "", kInternal,
         "This property shows the host adapter name of the initiator, for example vmhba33."},
    kInitiatoriSCSIName,
    kInitiatorDefaultLoginOptions,
    kInitiatorLoginOptions,
    kiSCSIQoS,
    kiSCSIStatistics,
    kDiscovery,
    kAddTarget,
    kDeleteTarget,
};
}  // namespace

// parent: an iSCSIPhysicalHBA instance, 1 slot (always LogicalHBA0)
constinit const Kind kLogicalHBA{
    "initialize_LogicalHBA",
    "LogicalHBA",
    "This group represents the port of the controller acting as an iSCSI initiator: its iSCSI name, login options, "
    "CHAP settings, QoS limits, statistics, discovery settings and targets.",
    1,
    &kiSCSIPhysicalHBA,
    "",
    nullptr,
    kLogicalHBAChildren};

}  // namespace vexo::schema
