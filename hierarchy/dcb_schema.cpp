// Data-center bridging of a port: the static LLDP and DCBX subtrees (port
// variables, statistics, PFC, priority groups, application TLVs, QCN) and the
// PG and ApplicationTLV kinds of the three settings groups.
#include "hierarchy/controller_tables.h"

namespace vexo::schema {

// Builds the LLDP and DCBX part of a port's management tree as constant tables of properties,
// command parameters, actions, groups and repeated instances. Rows carry their handler names as
// text, and small constexpr builders fill in the fields that similar rows have in common. The tree
// grows from the bottom up: properties and actions go into Child arrays, arrays into groups, and
// groups into further arrays, until kLLDP and kDCBX stand at the top. The kinds at the end then
// place PG and ApplicationTLV instances under those groups by a path in text, so group names and
// paths have to agree.
VEXO_ACTION_OBJECT(
    ROOT_Stoneweaver_PortDiscoveryAndConfiguration_DCBX_PriorityGroups_AdministratorPGSetting_PG_ConfigurePGSettings_action)
VEXO_ACTION_OBJECT(
    ROOT_Stoneweaver_PortDiscoveryAndConfiguration_DCBX_ApplicationTLVGroups_AdministratorTLVSetting_AddApplicationTLV_action)
VEXO_ACTION_OBJECT(
    ROOT_Stoneweaver_PortDiscoveryAndConfiguration_DCBX_ApplicationTLVGroups_AdministratorTLVSetting_DeleteApplicationTLV_action)

namespace {

// A Yes/No flag.
constexpr Prop yes_no(const char* name, u32 access, const char* def, const char* handler, const char* help) {
  // For a list the two numbers are the lengths of the shortest and longest option, not a count of
  // options: "No" has 2 characters and "Yes" has 3. Options are separated by commas, so an option
  // cannot contain one.
  return {name, access, VALUE_LIST, 2, 3, def, "Yes,No", handler, help};
}
// An operational mode.
constexpr Prop true_false(const char* name, const char* def, const char* handler, const char* help) {
  // Access is fixed to RO, so this builder cannot describe a writable row, while yes_no takes the
  // access as an argument because the same flag is RW in an administrator group and RO in a peer
  // group. The bounds 4 and 5 are the lengths of "True" and "False".
  return {name, RO, VALUE_LIST, 4, 5, def, "True,False", handler, help};
}
// A priority bitmap text of 1 to 4 characters.
constexpr Prop bitmap(const char* name, u32 access, const char* handler, const char* help) {
  // For text the bounds count characters, not priorities. The default "0" is the shortest form
  // with 1 character and "0xFF" the longest with 4; "0x100" would have 5 and fall outside.
  return {name, access, VALUE_STRING, 1, 4, "0", "", handler, help};
}
// The row comes in by value, so the edit touches a copy and the shared constant keeps its own
// help. Name, access, bounds, default, options and handler carry over unchanged.
constexpr Prop with_help(Prop p, const char* help) {
  p.help = help;
  return p;
}

// This has to be a macro: the compiler joins adjacent string literals, but not a literal and a
// const char* constant. The leading space is needed because the text is glued straight onto the
// end of a sentence. As an example of the form, 0x18 is 16 + 8, so bits 4 and 3 are set and
// priorities 3 and 4 are meant.
#define VEXO_BITMAP_FORM \
  " A text of 1 to 4 characters holding a number; bit p stands for priority p, so 0xFF is all eight."

// ---- LLDP ----

constexpr const char* kLLDP_ = "handle_LLDP_properties";

// The rows from here to kTTL serve both the local and the peer group, the latter through
// with_help. A change of bound, option or handler therefore reaches both groups, while a change of
// help stays local. The underscore in kLLDP_ matters too: the header declares kLLDP in the
// enclosing namespace, and a second kLLDP in here would make that name ambiguous.
constexpr Prop kChassisId{"ChassisId", RO,     VALUE_STRING,
                          0,           255,    "Unknown",
                          "",          kLLDP_, "This property is the chassis identifier of the port."};
// The position of an option is its subtype number, so MAC Address, in fourth place, is subtype 4.
// Inserting or moving an option would break the order the help text promises. "Unknown" comes
// after the seven subtypes and is the default.
constexpr Prop kChassisType{
    "ChassisType",
    RO,
    VALUE_LIST,
    7,
    17,
    "Unknown",
    "Chasis Component,Interface Alias,Port Component,MAC Address,Network Address,Interface Name,Locally Assigned,"
    "Unknown",
    kLLDP_,
    "This property is the chassis identifier subtype of the port, in IEEE 802.1AB subtype order 1 to 7."};
constexpr Prop kPortId{
    "PortId", RO, VALUE_STRING, 0, 255, "Unknown", "", kLLDP_, "This property is the port identifier of the port."};
// This list looks like the one of kChassisType but is numbered differently: MAC Address is subtype
// 3 here and 4 there, so the two cannot share one option text. The bounds are again option
// lengths, 7 for "Unknown" and 16 for "Agent Circuit Id".
constexpr Prop kPortType{
    "PortType",
    RO,
    VALUE_LIST,
    7,
    16,
    "Unknown",
    "Interface Alias,Port Component,MAC Address,Network Address,Interface Name,Agent Circuit Id,Locally Assigned,"
    "Unknown",
    kLLDP_,
    "This property is the port identifier subtype of the port, in IEEE 802.1AB subtype order 1 to 7."};
constexpr Prop kPortDescription{"PortDescription",
                                RO,
                                VALUE_STRING,
                                0,
                                255,
                                "Unknown",
                                "",
                                kLLDP_,
                                "This property is the port description the port sends."};
constexpr Prop kSystemName{
    "SystemName", RO, VALUE_STRING, 0, 255, "Unknown", "", kLLDP_, "This property is the system name the port sends."};
constexpr Prop kSystemDescription{"SystemDescription",
                                  RO,
                                  VALUE_STRING,
                                  0,
                                  255,
                                  "Unknown",
                                  "",
                                  kLLDP_,
                                  "This property is the system description the port sends."};
// Capabilities are bits, not numbered subtypes, so several can hold at once: bits 2 and 4 (0x14)
// mean Bridge and Router, counting from Other as bit 0. "Unknown" stands ninth and has no bit in
// that order. The bounds come from "WLAN" (4 characters) and "Telephone" (9).
constexpr Prop kSystemCapabilities{"SystemCapabilities",
                                   RO,
                                   VALUE_LIST,
                                   4,
                                   9,
                                   "Unknown",
                                   "Other,Repeater,Bridge,WLAN,Router,Telephone,Docsis,Station,Unknown",
                                   kLLDP_,
                                   "This property lists the system capabilities the port sends, in IEEE 802.1AB bit "
                                   "order."};
// For an integer the bounds limit the value itself, unlike text and list rows, where they count
// characters. The default is still written as text.
constexpr Prop kTTL{
    "TTL", RO, VALUE_INTEGER, 0, 255, "0", "", kLLDP_, "This property is the LLDP time to live the port sends."};

// The switches differ only in name and help: all are writable, start as "Enabled" and use the same
// handler as the read-only LLDP rows. Within that handler's rows it is the property name that
// tells a switch from a status value.
constexpr Prop tlv_switch(const char* name, const char* help) {
  // 7 and 8 are the lengths of "Enabled" and "Disabled".
  return {name, RW, VALUE_LIST, 7, 8, "Enabled", "Enabled,Disabled", kLLDP_, help};
}

// The six switches come first and the nine status rows follow. By their help texts the four TLV
// switches depend on TxState: with TxState "Disabled", a TLV switch left at "Enabled" sends
// nothing.
const Child kLocalConfigurationChildren[] = {
    tlv_switch("TxState", "This property enables the sending of LLDP frames; DCBX needs it Enabled."),
    tlv_switch("RxState", "This property enables the receiving of LLDP frames; DCBX needs it Enabled."),
    tlv_switch("PortDescriptionTLV",
               "This property enables sending the Port Description TLV (when TxState is Enabled)."),
    tlv_switch("SystemDescriptionTLV",
               "This property enables sending the System Description TLV (when TxState is Enabled)."),
    tlv_switch("SystemNameTLV", "This property enables sending the System Name TLV (when TxState is Enabled)."),
    tlv_switch("SystemCapabilitiesTLV",
               "This property enables sending the System Capabilities TLV (when TxState is Enabled)."),
    kChassisId,
    kChassisType,
    kPortId,
    kPortType,
    kPortDescription,
    kSystemName,
    kSystemDescription,
    kSystemCapabilities,
    kTTL,
};
// These nine rows have the same names and the same handler as the status rows of
// LocalConfiguration, so only the enclosing group tells whose value is meant. The switches have no
// counterpart here, since the port cannot set them for its partner. A status row added to the
// local array does not appear here by itself.
const Child kPeerConfigurationChildren[] = {
    with_help(kChassisId, "This property is the chassis identifier of the link partner."),
    with_help(kChassisType,
              "This property is the chassis identifier subtype of the link partner, in IEEE 802.1AB subtype order 1 "
              "to 7."),
    with_help(kPortId, "This property is the port identifier of the link partner."),
    with_help(kPortType,
              "This property is the port identifier subtype of the link partner, in IEEE 802.1AB subtype order 1 to "
              "7."),
    with_help(kPortDescription, "This property is the port description of the link partner."),
    with_help(kSystemName, "This property is the system name of the link partner."),
    with_help(kSystemDescription, "This property is the system description of the link partner."),
    with_help(kSystemCapabilities,
              "This property lists the system capabilities of the link partner, in IEEE 802.1AB bit order."),
    with_help(kTTL, "This property is the LLDP time to live of the link partner."),
};

// The upper bound 2147483647 is 2^31 - 1, the largest signed 32-bit value. The handler is an
// argument because the LLDP counters, the DCBX counters and the DCBX sequence numbers each name a
// different one. With access fixed to RO, no counter can be reset by writing to it.
constexpr Prop counter(const char* name, const char* handler, const char* help) {
  return {name, RO, VALUE_INTEGER, 0, 2147483647, "0", "", handler, help};
}

// The same five names return in kDCBXStatisticsChildren with other handlers, so a counter name is
// unique only within its group.
const Child kLLDPStatisticsChildren[] = {
    counter("TxPacketCount", "handle_lldp_stats_props", "This property is the number of LLDP frames sent."),
    counter("RxPacketCount", "handle_lldp_stats_props", "This property is the number of LLDP frames received."),
    counter("UnrecognizedTLVs", "handle_lldp_stats_props", "This property is the number of unrecognised TLVs."),
    counter("NumPacketsDropped", "handle_lldp_stats_props", "This property is the number of LLDP frames dropped."),
    counter("OrganizationalTLVCount", "handle_lldp_stats_props",
            "This property is the number of organisation-specific TLVs received."),
};

// The child array is passed without a count, so no number has to be kept in step when a row is
// added or removed.
const Group kLocalConfiguration{"LocalConfiguration", "This group holds what this port transmits by LLDP.", nullptr,
                                kLocalConfigurationChildren};
const Group kPeerConfiguration{"PeerConfiguration", "This group holds what the link partner transmitted by LLDP.",
                               nullptr, kPeerConfigurationChildren};
const Group kLLDPStatistics{"LLDPStatistics", "This group holds the LLDP counters of the port.", nullptr,
                            kLLDPStatisticsChildren};
// The groups must be defined above this array. Their names have to be known here, and objects of
// one source file that need initialising at run time are set up in the order of their definitions.
const Child kLLDPChildren[] = {kLocalConfiguration, kPeerConfiguration, kLLDPStatistics};

// ---- DCBXPortVars and DCBXStatistics ----

constexpr const char* kPortVars = "handle_dcbx_port_vars";

// Rows written out in a Child array need the explicit Prop, since a bare brace list would be taken
// as the initialiser of a Child. The two writable rows, DCBXState and DCBXMode, name handlers of
// their own; the read-only ones share kPortVars. The bounds 3 and 9 of DCBXMode are the lengths of
// "CEE" and "Auto-IEEE".
const Child kDCBXPortVarsChildren[] = {
    Prop{"OperatingVersion", RO, VALUE_INTEGER, 0, 3, "0", "", kPortVars,
         "This property is the DCBX protocol version in use, the highest both partners support."},
    Prop{"MaxVersion", RO, VALUE_INTEGER, 0, 3, "0", "", kPortVars,
         "This property is the highest DCBX version this port supports."},
    Prop{"DCBXState", RW, VALUE_LIST, 7, 8, "Enabled", "Enabled,Disabled", "handle_DCBXState",
         "This property switches DCBX on or off on the port."},
    Prop{"DCBXMode", RW, VALUE_LIST, 3, 9, "Auto-IEEE", "CEE,CIN,Auto-CEE,Auto-IEEE", "handle_DCBXMode",
         "This property is the DCBX flavour spoken with the switch: CIN (Cisco/Intel/Nuovo), CEE, or automatic CEE "
         "or IEEE. Auto-IEEE is the default."},
    counter("SequenceNumber", kPortVars, "This property is the own DCBX sequence number."),
    counter("AckNumber", kPortVars, "This property is the own DCBX acknowledgement number."),
    counter("PeerSequenceNumber", kPortVars, "This property is the DCBX sequence number of the peer."),
    counter("PeerAckNumber", kPortVars, "This property is the DCBX acknowledgement number of the peer."),
    counter("PFCFeatureSequenceNumber", kPortVars, "This property is the sequence number of the PFC feature."),
    counter("PGFeatureSequenceNumber", kPortVars,
            "This property is the sequence number of the priority-group feature."),
    counter("AppFeatureSequenceNumber", kPortVars, "This property is the sequence number of the application feature."),
};

// Two of the counters, UnrecognizedTLVs and OrganizationalTLVCount, carry kInternal where the
// others name handle_dcbx_stats_props. Renaming that handler therefore concerns three rows here,
// not five.
const Child kDCBXStatisticsChildren[] = {
    counter("TxPacketCount", "handle_dcbx_stats_props", "This property is the number of DCBX frames sent."),
    counter("RxPacketCount", "handle_dcbx_stats_props", "This property is the number of DCBX frames received."),
    counter("UnrecognizedTLVs", kInternal, "This property is the number of unrecognised DCBX TLVs."),
    counter("NumPacketsDropped", "handle_dcbx_stats_props", "This property is the number of DCBX frames dropped."),
    counter("OrganizationalTLVCount", kInternal, "This property is the number of other organisation-specific TLVs."),
};

// ---- PFC ----

constexpr const char* kPfc = "handle_pfc_feature_vars";

// With the defaults the port advertises its PFC setting and accepts that of the switch, but has
// PFC itself off and no priority selected. The priority-group and application TLV features differ
// in this point: their Enabled flag starts as "Yes".
const Child kAdministratorPFCChildren[] = {
    yes_no("Advertise", RW, "Yes", kPfc,
           "This property advertises the PFC setting and processes received PFC TLVs; with No nothing is advertised "
           "and received ones are ignored."),
    yes_no("Enabled", RW, "No", kPfc, "This property enables PFC on the adapter."),
    bitmap("PriorityBitMap", RW, kPfc,
           "This property is the bitmap of the priorities with PFC enabled." VEXO_BITMAP_FORM),
    yes_no("Willing", RW, "Yes", kPfc, "This property accepts the PFC settings the switch sends."),
};
// These rows reuse names of the administrator group with the same handler, but with RO throughout,
// because they report what the other side announced.
const Child kPeerPFCChildren[] = {
    yes_no("Advertise", RO, "Yes", kPfc, "This property tells whether the peer advertises its PFC setting."),
    yes_no("Enabled", RO, "Yes", kPfc, "This property tells whether PFC is enabled on the peer."),
    yes_no("Error", RO, "Yes", kPfc, "This property tells whether an error occurred in the sync."),
    bitmap("PriorityBitMap", RO, kPfc, "This property is the bitmap of the priorities with PFC enabled on the peer."),
    yes_no("Willing", RO, "Yes", kPfc, "This property tells whether the peer accepts the settings of the adapter."),
};
// This is the outcome of the negotiation, so the inputs Advertise, Enabled and Willing are absent,
// and Synced and OperationalMode take their place. The bitmap may differ from the administrator's:
// a willing port set to 0x08 (priority 3) can show 0x10 (priority 4) here after taking over the
// setting of the switch.
const Child kOperationalPFCChildren[] = {
    yes_no("Error", RO, "Yes", kPfc, "This property tells whether an error occurred in the sync."),
    true_false("OperationalMode", "True", kPfc, "This property tells whether PFC operates on the adapter."),
    bitmap("PriorityBitMap", RO, kPfc, "This property is the bitmap of the priorities with PFC in force."),
    yes_no("Synced", RO, "Yes", kPfc, "This property tells whether the settings are in sync with the peer."),
};

const Group kAdministratorPFCSetting{"AdministratorPFCSetting",
                                     "This group holds the PFC settings the administrator sets.", nullptr,
                                     kAdministratorPFCChildren};
const Group kPeerPFCSetting{"PeerPFCSetting", "This group holds the PFC settings the DCBX peer (switch) advertised.",
                            nullptr, kPeerPFCChildren};
// Mind the spelling: the operational group names end in "Settings", the administrator and peer
// ones in "Setting". The same holds for QCN, priority groups and application TLVs.
const Group kOperationalPFCSettings{"OperationalPFCSettings",
                                    "This group holds the PFC settings in force after negotiation.", nullptr,
                                    kOperationalPFCChildren};
const Child kPFCChildren[] = {kAdministratorPFCSetting, kPeerPFCSetting, kOperationalPFCSettings};
const Group kPFC{"PFC",
                 "This group holds priority-based flow control (IEEE 802.1Qbb): no-drop delivery for chosen "
                 "priorities. The negotiation depends on the Willing, Advertise and Enabled flags.",
                 nullptr, kPFCChildren};

// ---- QCN ----

constexpr const char* kQcn = "handle_update_qcn_props";

// CNPVBitMap is the one read-only row among the administrator's QCN settings. It follows the RoCE
// priority, so it is shown here but not set here, unlike PriorityBitMap in the PFC group.
const Child kAdministratorQCNChildren[] = {
    yes_no("Advertise", RW, "Yes", kQcn, "This property advertises the QCN setting."),
    yes_no("Enabled", RW, "No", kQcn, "This property enables QCN on the adapter."),
    bitmap("CNPVBitMap", RO, kQcn,
           "This property is the bitmap of the congestion-notification priority values (CNPV): a set bit enables CNPV "
           "for that priority; it matches the RoCE priority." VEXO_BITMAP_FORM),
    yes_no("Willing", RW, "Yes", kQcn, "This property accepts the QCN settings the switch sends."),
};
// Compared with the PFC peer rows there is one more, ReadyBitMap. CNPVBitMap says which priorities
// are congestion-notification ones, ReadyBitMap which of them the peer reports as available, so
// the two bitmaps need not be equal.
const Child kPeerQCNChildren[] = {
    yes_no("Advertise", RO, "Yes", kQcn, "This property tells whether the peer advertises its QCN setting."),
    yes_no("Enabled", RO, "Yes", kQcn, "This property tells whether QCN is enabled on the peer."),
    yes_no("Error", RO, "Yes", kQcn, "This property tells whether an error occurred in the sync."),
    bitmap("CNPVBitMap", RO, kQcn, "This property is the CNPV bitmap of the peer."),
    yes_no("Willing", RO, "Yes", kQcn, "This property tells whether the peer accepts the settings of the adapter."),
    bitmap("ReadyBitMap", RO, kQcn,
           "This property is the bitmap of the congestion-notification-domain priorities the peer advertises as "
           "available."),
};
// Follows the operational PFC rows, with both QCN bitmaps in place of the single PFC one.
const Child kOperationalQCNChildren[] = {
    yes_no("Error", RO, "Yes", kQcn, "This property tells whether an error occurred in the sync."),
    true_false("OperationalMode", "N/A", kQcn, "This property tells whether QCN operates on the adapter."),
    bitmap("CNPVBitMap", RO, kQcn, "This property is the CNPV bitmap in force."),
    yes_no("Synced", RO, "Yes", kQcn, "This property tells whether the settings are in sync with the peer."),
    bitmap("ReadyBitMap", RO, kQcn, "This property is the bitmap of the ready priorities in force."),
};

const Group kAdministratorQCNSetting{"AdministratorQCNSetting",
                                     "This group holds the QCN settings the administrator sets.", nullptr,
                                     kAdministratorQCNChildren};
const Group kPeerQCNSetting{"PeerQCNSetting", "This group holds the QCN settings the DCBX peer (switch) advertised.",
                            nullptr, kPeerQCNChildren};
const Group kOperationalQCNSettings{"OperationalQCNSettings",
                                    "This group holds the QCN settings in force after negotiation.", nullptr,
                                    kOperationalQCNChildren};
const Child kQCNChildren[] = {kAdministratorQCNSetting, kPeerQCNSetting, kOperationalQCNSettings};
const Group kQCN{"QCN",
                 "This group holds congestion notification (IEEE 802.1Qau): end-to-end congestion management across "
                 "the layer-2 domain.",
                 nullptr, kQCNChildren};

// ---- PriorityGroups ----

constexpr const char* kPg = "handle_pg_feature_vars";
constexpr const char* kPg15 = "handle_pg15_membership";

// Serves the peer and operational groups only. The administrator group needs a writable row and
// spells it out in kAdministratorPGChildren. The row names kPg15, a handler apart from the kPg of
// its neighbours.
constexpr Prop kPG15Membership{"PG15PriorityMemberShip",
                               RO,
                               VALUE_STRING,
                               0,
                               7,
                               "0",
                               "",
                               kPg15,
                               "This property is the priority membership of priority group 15, which holds the RoCE "
                               "priority (0 to 7)."};
// All three settings groups use this row, and it stays RO even for the administrator, because it
// reports a capability and not a setting. The bounds apply to the number itself.
constexpr Prop kNumPGSupported{"NumPGSupported",
                               RO,
                               VALUE_INTEGER,
                               2,
                               5,
                               "2",
                               "",
                               kPg,
                               "This property is the number of priority groups supported."};

// The first row repeats kPG15Membership field for field except for the access, which is RW here. A
// new bound, default or help has to be entered in both places, or the administrator group will
// differ from the other two. Membership of the numbered groups is not set here but through
// ConfigurePGSettings on the PG instance.
const Child kAdministratorPGChildren[] = {
    Prop{"PG15PriorityMemberShip", RW, VALUE_STRING, 0, 7, "0", "", kPg15,
         "This property is the priority membership of priority group 15, which holds the RoCE priority (0 to 7)."},
    yes_no("Advertise", RW, "Yes", kPg, "This property advertises the PG settings and processes received PG TLVs."),
    yes_no("Enabled", RW, "Yes", kPg, "This property switches the PG feature on."),
    yes_no("Willing", RW, "Yes", kPg,
           "This property accepts the PG settings of the switch; with No the settings of the administrator apply "
           "locally."),
    kNumPGSupported,
};
const Child kPeerPGChildren[] = {
    kPG15Membership,
    yes_no("Advertise", RO, "Yes", kPg, "This property tells whether the peer advertises its PG settings."),
    yes_no("Enabled", RO, "Yes", kPg, "This property tells whether the PG feature is on at the peer."),
    yes_no("Error", RO, "Yes", kPg, "This property tells whether the sync met an error."),
    yes_no("Willing", RO, "Yes", kPg, "This property tells whether the peer accepts the settings of the adapter."),
    kNumPGSupported,
};
// As with PFC, the operational side drops Advertise, Enabled and Willing and adds OperationalMode
// and Synced. The bandwidth and membership in force are found in the PG instances below this
// group.
const Child kOperationalPGChildren[] = {
    kPG15Membership,
    yes_no("Error", RO, "Yes", kPg, "This property tells whether the sync met an error."),
    true_false("OperationalMode", "True", kPg, "This property tells whether the PG feature operates."),
    yes_no("Synced", RO, "Yes", kPg, "This property tells whether the settings are in sync with the peer."),
    kNumPGSupported,
};

// Joined to four help texts below as a literal, hence a macro with a leading space.
#define VEXO_PG_SHARE " Bandwidth is shared in percent, 100 in all, among up to 8 priority groups."
const Group kAdministratorPGSetting{
    "AdministratorPGSetting", "This group holds the priority-group settings set by the administrator." VEXO_PG_SHARE,
    nullptr, kAdministratorPGChildren};
const Group kPeerPGSetting{"PeerPGSetting",
                           "This group holds the priority-group settings advertised by the peer." VEXO_PG_SHARE,
                           nullptr, kPeerPGChildren};
const Group kOperationalPGSettings{"OperationalPGSettings",
                                   "This group holds the priority-group settings in force." VEXO_PG_SHARE, nullptr,
                                   kOperationalPGChildren};
const Child kPriorityGroupsChildren[] = {kAdministratorPGSetting, kPeerPGSetting, kOperationalPGSettings};
const Group kPriorityGroups{"PriorityGroups",
                            "This group holds the DCB priority groups (bandwidth sharing among traffic classes) in "
                            "their administrator, peer and operational settings." VEXO_PG_SHARE,
                            nullptr, kPriorityGroupsChildren};

// PG instances: the same two properties in all three kinds; only the
// administrator kind has the wider Bandwidth bound and the action.
constexpr const char* kBwg = "handle_bwg_props";
// Used by the peer and operational kinds. The administrator kind has its own Bandwidth row, since
// 0 to 100 has no room for the value 255.
constexpr Prop kPGBandwidth{
    "Bandwidth", RO,   VALUE_INTEGER,
    0,           100,  "0",
    "",          kBwg, "This property is the percent of the link bandwidth given to this priority group."};
// All three PG kinds share this row. It is RO even for the administrator, where a membership
// change can take priorities away from other groups and so goes through the action.
constexpr Prop kPGMembership{"PriorityMembership",
                             RO,
                             VALUE_STRING,
                             0,
                             7,
                             "0",
                             "",
                             kBwg,
                             "This property is the bitmap of the priorities (bit p = priority p) that belong to this "
                             "group; a priority belongs to at most one group, and a group without priorities has 0."};

// Both parameters are required, so one call sets membership and bandwidth together and neither can
// be left as it was. The Bandwidth bounds match the administrator's Bandwidth property, so a value
// accepted here, 255 included, can also be shown there. The limit of 100 percent concerns the sum
// over the groups and cannot be expressed by these bounds.
constexpr Param kConfigurePGParams[] = {
    {REQ, "PriorityMembership", VALUE_STRING, 0, 7, "",
     "This parameter is the bitmap text of the priorities (bit p = priority p) that form this priority group."},
    {REQ, "Bandwidth", VALUE_INTEGER, 0, 255, "",
     "This parameter is the percent of the link bandwidth for this priority group; 255 means no limit."},
};

// Worked through with the usage line: 0x18 selects priorities 3 and 4 at 40 percent. If another
// group held 0xFF before, it is left with 0xE7. If the remaining groups already add up to 70
// percent, the total would be 110 and the command is refused. The object named in VEXO_OBJECT is
// spelled exactly as in the VEXO_ACTION_OBJECT line at the top, so a rename has to touch both.
const Action kConfigurePGSettings{
    VEXO_OBJECT(
        ROOT_Stoneweaver_PortDiscoveryAndConfiguration_DCBX_PriorityGroups_AdministratorPGSetting_PG_ConfigurePGSettings_action),
    "ConfigurePGSettings", "do_ConfigurePGSettings",
    "This command sets the membership and bandwidth of this priority group. The priorities given leave every other "
    "group of the same settings group, and priorities left in no group fall to priority group 15; 255 means no "
    "bandwidth limit, and a total above 100 percent is refused. Usage: OEMVDConfigurePGSettings -OEMVDparams "
    "PriorityMembership=\"0x18\", Bandwidth=\"40\"",
    kConfigurePGParams};

// Both properties are RO, which leaves the action as the way to change an instance. Bandwidth is
// written out here because of its upper bound of 255, which must stay equal to that of the
// action's parameter.
const Child kAdministratorPGInstanceChildren[] = {
    Prop{"Bandwidth", RO, VALUE_INTEGER, 0, 255, "0", "", kBwg,
         "This property is the percent of the link bandwidth given to this priority group; 255 means no bandwidth "
         "limit."},
    kPGMembership,
    kConfigurePGSettings,
};
const Child kPGInstanceChildren[] = {kPGBandwidth, kPGMembership};

// ---- ApplicationTLVGroups ----

constexpr const char* kApp = "handle_app_feature_vars";

// The selector decides how ProtocolID is read. iSCSI takes selector 1 with TCP port 3260; FCoE
// takes selector 0 with Ethertype 0x8906, which is 35078. OUI is the only optional parameter, and
// its limit of 8 characters fits "0x" and six hexadecimal digits.
constexpr Param kAddApplicationTLVParams[] = {
    {REQ, "ProtocolSelector", VALUE_INTEGER, 0, 1, "",
     "This parameter is the selector field: 0 Ethertype (FCoE, RoCE), 1 TCP port (iSCSI)."},
    {REQ, "ProtocolID", VALUE_INTEGER, 0, 99999, "",
     "This parameter is the 16-bit protocol identifier: the TCP port for selector 1, the Ethertype for selector 0."},
    {REQ, "PriorityBitMap", VALUE_STRING, 1, 4, "",
     "This parameter is the bitmap of the priorities that carry the protocol." VEXO_BITMAP_FORM},
    {OPT, "OUI", VALUE_STRING, 1, 8, "", "This parameter is the OUI used in the DCBX protocol."},
};
// The range 0 to 14 gives 15 instance numbers, which agrees with the 15 in the ApplicationTLV
// kinds. If that number changes, this bound has to follow.
constexpr Param kDeleteApplicationTLVParams[] = {
    {REQ, "InstanceNumber", VALUE_INTEGER, 0, 14, "",
     "This parameter is the instance number n of the ApplicationTLV group to remove."},
};

// This action belongs to the static settings group and not to an instance, because the entry does
// not exist before the call. ConfigurePGSettings is the opposite case and sits on the PG instance
// it changes. The usage line announces iSCSI (TCP port 3260) on priority 4, as 0x10 is bit 4.
const Action kAddApplicationTLV{
    VEXO_OBJECT(
        ROOT_Stoneweaver_PortDiscoveryAndConfiguration_DCBX_ApplicationTLVGroups_AdministratorTLVSetting_AddApplicationTLV_action),
    "AddApplicationTLV", "do_AddApplicationTLV",
    "This command adds an application entry to the administrator DCBX configuration of the port and creates its "
    "ApplicationTLV group; at most 15 entries. Usage: OEMVDAddApplicationTLV -OEMVDparams ProtocolSelector=\"1\", "
    "ProtocolID=\"3260\", PriorityBitMap=\"0x10\", OUI=\"0x001b21\"",
    kAddApplicationTLVParams};
// Like the add command it sits on the settings group, so the entry to remove has to be named by
// its number.
const Action kDeleteApplicationTLV{
    VEXO_OBJECT(
        ROOT_Stoneweaver_PortDiscoveryAndConfiguration_DCBX_ApplicationTLVGroups_AdministratorTLVSetting_DeleteApplicationTLV_action),
    "DeleteApplicationTLV", "do_DeleteApplicationTLV",
    "This command removes the application entry of the group ApplicationTLVn (n = InstanceNumber) and deletes that "
    "group. Usage: OEMVDDeleteApplicationTLV -OEMVDparams InstanceNumber=\"1\"",
    kDeleteApplicationTLVParams};

// Child arrays may mix properties and actions, as here. The two actions appear in this array only,
// so entries of the peer and operational groups cannot be added or removed by command.
const Child kAdministratorTLVChildren[] = {
    yes_no("Advertise", RW, "Yes", kApp, "This property advertises the application TLVs and processes received ones."),
    yes_no("Enabled", RW, "Yes", kApp, "This property switches the application TLV feature on."),
    yes_no("Willing", RW, "Yes", kApp,
           "This property accepts the application TLVs of the switch; with No the entries of the administrator apply "
           "locally."),
    kAddApplicationTLV,
    kDeleteApplicationTLV,
};
const Child kPeerTLVChildren[] = {
    yes_no("Advertise", RO, "Yes", kApp, "This property tells whether the peer advertises its application TLVs."),
    yes_no("Enabled", RO, "Yes", kApp, "This property tells whether the application TLV feature is on at the peer."),
    yes_no("Error", RO, "Yes", kApp, "This property tells whether the sync met an error."),
    yes_no("Willing", RO, "Yes", kApp, "This property tells whether the peer accepts the entries of the adapter."),
};
// The same pattern as the operational PFC rows, but without a bitmap: each application entry
// carries its own priorities in its ApplicationTLV instance.
const Child kOperationalTLVChildren[] = {
    yes_no("Error", RO, "Yes", kApp, "This property tells whether the sync met an error."),
    true_false("OperationalMode", "True", kApp, "This property tells whether the application TLV feature operates."),
    yes_no("Synced", RO, "Yes", kApp, "This property tells whether the entries are in sync with the peer."),
};

// This group and the two after it give a "group_..." name as third field, where the other groups
// here pass nullptr. Each name consists of "group_" and the group's own name, so a rename concerns
// both strings.
const Group kAdministratorTLVSetting{"AdministratorTLVSetting",
                                     "This group holds the application TLVs of the administrator: upper-layer "
                                     "protocols announced with their priorities.",
                                     "group_AdministratorTLVSetting", kAdministratorTLVChildren};
const Group kPeerTLVSetting{"PeerTLVSetting", "This group holds the application TLVs advertised by the peer.",
                            "group_PeerTLVSetting", kPeerTLVChildren};
const Group kOperationalTLVSettings{"OperationalTLVSettings", "This group holds the application TLVs in force.",
                                    "group_OperationalTLVSettings", kOperationalTLVChildren};
const Child kApplicationTLVGroupsChildren[] = {kAdministratorTLVSetting, kPeerTLVSetting, kOperationalTLVSettings};
const Group kApplicationTLVGroups{"ApplicationTLVGroups",
                                  "This group holds the DCBX application TLVs (upper-layer protocols announced with "
                                  "their priorities) in their administrator, peer and operational settings.",
                                  nullptr, kApplicationTLVGroupsChildren};

// ApplicationTLV instances: the same four properties in all three kinds;
// PriorityBitMap is writable in the administrator kind only.
constexpr const char* kAppTlv = "handle_apptlv_feature_vars";
// The default "0x001b21" has exactly 8 characters and so fills the upper bound; a longer notation,
// for example with separators, would not fit.
constexpr Prop kTLVOUI{"OUI",
                       RO,
                       VALUE_STRING,
                       1,
                       8,
                       "0x001b21",
                       "",
                       kAppTlv,
                       "This property is the OUI used in the DCBX protocol; the default is the OUI the protocol "
                       "specifies."};
// Kept RO as the common form; the administrator kind derives its writable version from this
// constant, so bounds and help are stated once.
constexpr Prop kTLVPriorityBitMap =
    bitmap("PriorityBitMap", RO, kAppTlv,
           "This property is the bitmap of the priorities that carry this protocol." VEXO_BITMAP_FORM);
// The value has a meaning only together with ProtocolSelector: 3260 is iSCSI under selector 1, but
// would be read as an Ethertype under selector 0. The Ethertypes named in the help are 35078,
// 35092 and 35093 in decimal.
constexpr Prop kTLVProtocolID{"ProtocolID",
                              RO,
                              VALUE_INTEGER,
                              0,
                              99999,
                              "0",
                              "",
                              kAppTlv,
                              "This property is the 16-bit protocol identifier: the TCP port for selector 1 (iSCSI); "
                              "the Ethertype for selector 0 (0x8906 or 0x8914 for FCoE, 0x8915 for RoCE)."};
constexpr Prop kTLVProtocolSelector{"ProtocolSelector",
                                    RO,
                                    VALUE_INTEGER,
                                    0,
                                    1,
                                    "0",
                                    "",
                                    kAppTlv,
                                    "This property is the selector field: 0 Ethertype (FCoE, RoCE), 1 TCP port "
                                    "(iSCSI)."};

// Works like with_help: the argument is a copy, so kTLVPriorityBitMap itself remains RO for the
// other two kinds.
constexpr Prop writable(Prop p) {
  p.access = RW;
  return p;
}

// Only the priorities of an existing entry can be edited in place. OUI, ProtocolID and
// ProtocolSelector stay RO, so announcing another protocol means deleting the entry and adding a
// new one.
const Child kAdministratorTLVInstanceChildren[] = {kTLVOUI, writable(kTLVPriorityBitMap), kTLVProtocolID,
                                                   kTLVProtocolSelector};
const Child kTLVInstanceChildren[] = {kTLVOUI, kTLVPriorityBitMap, kTLVProtocolID, kTLVProtocolSelector};

// ---- DCBX ----

const Group kDCBXPortVars{"DCBXPortVars", "This group holds the protocol state of DCBX on the port.", nullptr,
                          kDCBXPortVarsChildren};
const Group kDCBXStatistics{"DCBXStatistics", "This group holds the DCBX counters of the port.", nullptr,
                            kDCBXStatisticsChildren};
// The order of this array is independent of the order of definition above: QCN is defined before
// the priority groups but listed last. Each group only has to be defined before this line.
const Child kDCBXChildren[] = {kDCBXPortVars, kDCBXStatistics, kPFC, kPriorityGroups, kApplicationTLVGroups, kQCN};

// Shared by the three PG kinds, so the wording must suit administrator, peer and operational
// instances alike; the parent group tells them apart.
constexpr const char* kPGHelp = "This group is priority group n (n = its instance number) of the DCBX configuration.";
constexpr const char* kTLVHelp =
    "This group is application entry n (n = its instance number) of the DCBX configuration of the port.";

}  // namespace

// kLLDP and kDCBX must stay outside the unnamed namespace. A const object has internal linkage by
// default, and it is the extern declaration in the included header that makes these two visible to
// other files. Moved inside, they would be different objects and users of the header would fail to
// link.
const Group kLLDP{"LLDP",
                  "This group holds the IEEE 802.1AB link-layer discovery (LLDP) state of the port; for DCBX to work "
                  "both TxState and RxState must be Enabled.",
                  nullptr, kLLDPChildren};
const Group kDCBX{"DCBX",
                  "This group holds the DCB capability exchange (DCBX) with the directly connected peer: port "
                  "variables, statistics, PFC, priority groups, application TLVs and QCN.",
                  nullptr, kDCBXChildren};

// The path is text and must repeat the names of the static groups exactly, starting at "DCBX"
// below the port; the compiler does not notice when a group is renamed and the path is not. The
// first string is built from the last path part and the instance name. Only the address of
// kPortDiscoveryAndConfiguration is taken, so the order in which static objects are initialised
// does not matter. The 8 agrees with the "up to 8 priority groups" of the help texts.
const Kind kAdministratorPG{"initialize_AdministratorPGSetting_PG",
                            "PG",
                            kPGHelp,
                            8,
                            &kPortDiscoveryAndConfiguration,
                            "DCBX/PriorityGroups/AdministratorPGSetting",
                            nullptr,
                            kAdministratorPGInstanceChildren};
// Uses the plain PG rows, without the action and with Bandwidth up to 100. The instance name "PG"
// is the same in all three kinds, so only the path keeps them apart.
const Kind kPeerPG{"initialize_PeerPGSetting_PG",
                   "PG",
                   kPGHelp,
                   8,
                   &kPortDiscoveryAndConfiguration,
                   "DCBX/PriorityGroups/PeerPGSetting",
                   nullptr,
                   kPGInstanceChildren};
// Note the final "s" of "OperationalPGSettings", both in the path and in the first string; the
// peer and administrator paths have none.
const Kind kOperationalPG{"initialize_OperationalPGSettings_PG",
                          "PG",
                          kPGHelp,
                          8,
                          &kPortDiscoveryAndConfiguration,
                          "DCBX/PriorityGroups/OperationalPGSettings",
                          nullptr,
                          kPGInstanceChildren};
// The 15 is tied to two other places: the InstanceNumber range 0 to 14 of DeleteApplicationTLV and
// the "at most 15 entries" in the help of AddApplicationTLV. The child array is the one with the
// writable PriorityBitMap.
const Kind kAdministratorApplicationTLV{"initialize_AdministratorTLVSetting_ApplicationTLV",
                                        "ApplicationTLV",
                                        kTLVHelp,
                                        15,
                                        &kPortDiscoveryAndConfiguration,
                                        "DCBX/ApplicationTLVGroups/AdministratorTLVSetting",
                                        nullptr,
                                        kAdministratorTLVInstanceChildren};
// Shares kTLVInstanceChildren with the operational kind, so a row added there appears in both,
// while the administrator kind needs the same addition in its own array.
const Kind kPeerApplicationTLV{"initialize_PeerTLVSetting_ApplicationTLV",
                               "ApplicationTLV",
                               kTLVHelp,
                               15,
                               &kPortDiscoveryAndConfiguration,
                               "DCBX/ApplicationTLVGroups/PeerTLVSetting",
                               nullptr,
                               kTLVInstanceChildren};
// Like every kind here, it needs its extern declaration from the kind list in the header. Without
// that the const definition would be local to this file and could not be linked from others.
const Kind kOperationalApplicationTLV{"initialize_OperationalTLVSettings_ApplicationTLV",
                                      "ApplicationTLV",
                                      kTLVHelp,
                                      15,
                                      &kPortDiscoveryAndConfiguration,
                                      "DCBX/ApplicationTLVGroups/OperationalTLVSettings",
                                      nullptr,
                                      kTLVInstanceChildren};

}  // namespace vexo::schema
