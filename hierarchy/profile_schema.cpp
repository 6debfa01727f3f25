// Link reconfiguration and profile management of a controller: the static
// groups LinkReconfiguration and ProfileManagement (with ActiveProfile and
// ConfiguredProfile) and the kinds LinkConfig, Profile, Protocol and the Port
// and Function kinds of the active and the configured profile.
#include "hierarchy/controller_tables.h"

namespace vexo::schema {

// Lays out, as constant tables, what a controller runs now beside what it will run after a
// restart. Props and Actions fill Child arrays, the arrays fill nested Groups, and the Kinds
// attach repeated instances by parent pointer and path. Everything under ActiveProfile is
// read-only; edits go to ConfiguredProfile, are stored with SaveProfile where protocols changed,
// and take effect after a reboot. Link configuration works the same way with an active and a
// configured identifier. Each action object declared first is used by exactly one Action below.
VEXO_ACTION_OBJECT(ROOT_Stoneweaver_LinkReconfiguration_SetLinkConfigFactoryDefaults_action)
VEXO_ACTION_OBJECT(ROOT_Stoneweaver_LinkReconfiguration_SetLinkConfigID_action)
VEXO_ACTION_OBJECT(ROOT_Stoneweaver_ProfileManagement_SetProfileId_action)
VEXO_ACTION_OBJECT(ROOT_Stoneweaver_ProfileManagement_SaveProfile_action)
VEXO_ACTION_OBJECT(ROOT_Stoneweaver_ProfileManagement_SetFactoryDefaults_action)
VEXO_ACTION_OBJECT(ROOT_Stoneweaver_ProfileManagement_ConfiguredProfile_SetMaxFunctionNumber_action)

namespace {

// The unnamed namespace gives this file its own constant, apart from the one of the same name in
// port_schema.cpp. Compiling both files as one unit would make it a redefinition. Its 17
// characters meet the 17 to 17 range of the MACAddress properties.
constexpr const char* kZeroMAC = "00:00:00:00:00:00";

// ---- LinkReconfiguration ----

constexpr Param kSetLinkConfigIDParams[] = {
    {REQ, "LinkConfigID", VALUE_INTEGER, 0, 32, "",
     "This parameter is the identifier of the link configuration to activate (LinkConfigID of a LinkConfig group)."},
};

// This covers the link configuration alone; the profile and port configuration have a separate
// command, SetFactoryDefaults, under ProfileManagement.
const Action kSetLinkConfigFactoryDefaults{
    VEXO_OBJECT(ROOT_Stoneweaver_LinkReconfiguration_SetLinkConfigFactoryDefaults_action),
    "SetLinkConfigFactoryDefaults",
    "do_SetLinkConfigFactoryDefaults",
    "This command returns the adapter to its factory link configuration. Usage: OEMVDSetLinkConfigFactoryDefaults",
    {}};
// The choice is only pending at first. After LinkConfigID=1 on an adapter running configuration 2,
// ConfiguredLinkConfigID is 1 while ActiveLinkConfigID stays 2 until the power cycle or
// fundamental reset.
const Action kSetLinkConfigID{
    VEXO_OBJECT(ROOT_Stoneweaver_LinkReconfiguration_SetLinkConfigID_action), "SetLinkConfigID", "do_SetLinkConfigID",
    "This command chooses the link configuration that becomes active at the next power cycle or PCI fundamental "
    "reset. Usage: OEMVDSetLinkConfigID -OEMVDparams LinkConfigID=\"1\"",
    kSetLinkConfigIDParams};

// Two different identifiers mean that a change is waiting for a reset. Both reading 0 means the
// device cannot reconfigure its links, not that a configuration numbered 0 was chosen.
const Child kLinkReconfigurationChildren[] = {
    Prop{"ActiveLinkConfigID", RO, VALUE_INTEGER, 0, 32, "0", "", kInternal,
         "This property is the link configuration now active on the device; 0 where the device cannot reconfigure "
         "its links. Tarquel adapters only, N/A on the others."},
    Prop{"ConfiguredLinkConfigID", RO, VALUE_INTEGER, 0, 32, "0", "", "handle_ConfiguredLinkConfigID",
         "This property is the link configuration that takes effect at the next device reset; 0 where the device "
         "cannot reconfigure its links. Tarquel adapters only, N/A on the others."},
    kSetLinkConfigFactoryDefaults,
    kSetLinkConfigID,
};

// LinkConfigID is the number to pass to SetLinkConfigID. It is vendor-specific, so clients must
// take it from this property and not from the position of the group among its siblings.
const Child kLinkConfigChildren[] = {
    Prop{"LinkConfigID", RO, VALUE_INTEGER, 0, 32, "0", "", kInternal,
         "This property is the vendor-specific number that identifies the link configuration."},
    Prop{"LinkConfigDescription", RO, VALUE_STRING, 1, 32, "", "", kInternal,
         "This property describes the ports of the link configuration (for example 4 x 10 Gbps SFP+), in at most 31 "
         "ASCII characters."},
};

// ---- ActiveProfile ----

const Child kActiveProfileChildren[] = {
    Prop{"ProfileId", RO, VALUE_INTEGER, 0, 32, "0", "", kInternal,
         "This property is the identifier of the active profile."},
};
// The name is one part of the path ProfileManagement/ActiveProfile by which kActiveProfilePort
// finds its place, so both must change together. The ports are not listed in the child array for
// that reason.
const Group kActiveProfile{"ActiveProfile", "This group holds the profile now active on the adapter.", nullptr,
                           kActiveProfileChildren};

// The counts are upper limits, not the number of functions present, which are the Function groups
// below the port. MaxNICPFCount starts at 1 where the other limits may be 0, so a port with no
// storage or RoCE functions still has room for a NIC function.
const Child kActivePortChildren[] = {
    Prop{"MCType", RO, VALUE_LIST, 3, 7, "None", "QMC,vNIC1,vNIC2,UFP,NPAR,KDFlex,KDQMC,KDFlexQBG,None", kInternal,
         "This property is the multichannel type of the port."},
    Prop{"MaxStoragePFCount", RO, VALUE_INTEGER, 0, 8, "0", "", kInternal,
         "This property is the largest number of storage PCI functions on the port."},
    Prop{"MaxNICPFCount", RO, VALUE_INTEGER, 1, 64, "1", "", kInternal,
         "This property is the largest number of NIC PCI functions on the port."},
    Prop{"MaxRoCEPFCount", RO, VALUE_INTEGER, 0, 64, "0", "", kInternal,
         "This property is the largest number of RoCE PCI functions on the port."},
    Prop{"MaxiSCSIPFCount", RO, VALUE_INTEGER, 0, 64, "0", "", kInternal,
         "This property is the largest number of iSCSI PCI functions on the port."},
    Prop{"MaxFCoEPFCount", RO, VALUE_INTEGER, 0, 64, "0", "", kInternal,
         "This property is the largest number of FCoE PCI functions on the port."},
};

// SRIOVState has a different handler here than in the configured profile because the two can
// disagree: once SR-IOV is switched on there, this one remains Disabled until the reboot.
const Child kActiveFunctionChildren[] = {
    Prop{"Protocol", RO, VALUE_STRING, 0, 8, "NIC", "", kInternal, "This property is the protocol of the function."},
    Prop{"FunctionNumber", RO, VALUE_INTEGER, 0, 64, "0", "", kInternal,
         "This property is the PCI function number of the function."},
    Prop{"MACAddress", RO, VALUE_STRING, 17, 17, kZeroMAC, "", kInternal,
         "This property is the MAC address of the function."},
    Prop{"SRIOVState", RO, VALUE_LIST, 7, 8, "Disabled", "Enabled,Disabled", "handle_AProf_SRIOVState",
         "This property tells whether SR-IOV is enabled on the function (N/A where it does not apply)."},
};

// ---- ConfiguredProfile ----

constexpr Param kSetMaxFunctionNumberParams[] = {
    {OPT, "FunctionNumber", VALUE_INTEGER, 0, 15, "",
     "This parameter is the highest PCI function number to configure."},
};

// The number is the highest index, not a count. PCI functions are numbered from 0, so 7 allows
// functions 0 to 7, eight in all. Check SettableMaxFunctionNumber before calling.
const Action kSetMaxFunctionNumber{
    VEXO_OBJECT(ROOT_Stoneweaver_ProfileManagement_ConfiguredProfile_SetMaxFunctionNumber_action),
    "SetMaxFunctionNumber", "do_SetMaxFunctionNumber",
    "This command sets the configured highest PCI function number, where SettableMaxFunctionNumber is Yes. Usage: "
    "OEMVDSetMaxFunctionNumber -OEMVDparams FunctionNumber=\"7\"",
    kSetMaxFunctionNumberParams};

// MaxFunctionNumber is read-only and changes through SetMaxFunctionNumber, whereas ProfileId can
// be written directly. IPLMaxFunctionNumber tells how high the initial program load can go, so
// read it before choosing a new maximum.
const Child kConfiguredProfileChildren[] = {
    Prop{"IPLMaxFunctionNumber", RO, VALUE_INTEGER, 0, 15, "0", "", "handle_IPLMaxFunctionNumber",
         "This property is the highest PCI function number the initial program load supports."},
    Prop{"SettableMaxFunctionNumber", RO, VALUE_LIST, 2, 3, "No", "Yes,No", "handle_SettableMaxFunctionNumber",
         "This property tells whether MaxFunctionNumber may be changed."},
    Prop{"MaxFunctionNumber", RO, VALUE_INTEGER, 0, 15, "0", "", "handle_MaxFunctionNumber",
         "This property is the configured highest PCI function number."},
    Prop{"ProfileId", RW, VALUE_INTEGER, 0, 32, "0", "", "handle_ConfiguredProfile_ProfileId",
         "This property is the identifier of the profile configured for the next reboot."},
    kSetMaxFunctionNumber,
};
// Like its active counterpart, the group is found by name: kConfiguredProfilePort refers to it as
// ProfileManagement/ConfiguredProfile.
const Group kConfiguredProfile{"ConfiguredProfile",
                               "This group holds the profile configured for the next reboot, editable per port and "
                               "function.",
                               nullptr, kConfiguredProfileChildren};

// The list holds the same names as the active MCType but with KDQMC and KDFlex swapped, so the two
// properties must be compared by text and never by position in the list.
const Child kConfiguredPortChildren[] = {
    Prop{"MCType", RW, VALUE_LIST, 3, 7, "None", "QMC,vNIC1,vNIC2,UFP,NPAR,KDQMC,KDFlex,KDFlexQBG,None",
         "handle_ConfiguredProfile_Port_MCType", "This property is the multichannel type configured for the port."},
};

// Protocol is a plain string without a value list, so the table limits only its length; the
// permitted names come from AvailableProtocols. To move a function from NIC to iSCSI, check that
// iSCSI is listed there, write Protocol, call SaveProfile and reboot. Protocol and SRIOVState are
// the writable entries.
const Child kConfiguredFunctionChildren[] = {
    Prop{"Protocol", RW, VALUE_STRING, 0, 8, "NIC", "", "handle_ConfiguredProfile_Port_Function_Protocol",
         "This property is the protocol configured for the function, at most 8 characters (see AvailableProtocols)."},
    Prop{"State", RO, VALUE_LIST, 0, 8, "Disabled", "Enabled,Disabled", kInternal,
         "This property tells whether the protocol of the function is enabled."},
    Prop{"FunctionNumber", RO, VALUE_INTEGER, 0, 64, "0", "", kInternal,
         "This property is the PCI function number of the function."},
    Prop{"MACAddress", RO, VALUE_STRING, 17, 17, kZeroMAC, "",
         "handle_ProfileManagement_ConfiguredProfile_Port_Function_MACAddress",
         "This property is the MAC address of the function."},
    Prop{"SRIOVState", RW, VALUE_LIST, 7, 8, "Disabled", "Enabled,Disabled", "handle_CProf_SRIOVState",
         "This property is the SR-IOV setting of the function for the next reboot."},
    Prop{"AvailableProtocols", RO, VALUE_LIST, 3, 5, "NIC", "NIC,RoCE,FCoE,iSCSI,None", "handle_AvailableProtocols",
         "This property lists the protocols the function may be given."},
};

// ---- ProfileManagement ----

constexpr Param kSetProfileIdParams[] = {
    {REQ, "ProfileId", VALUE_INTEGER, 1, 256, "",
     "This parameter is the identifier of the profile (ProfileId of a Profile group) to run after the next reboot."},
};

// The range begins at 1, so the 0 that the ProfileId properties start with is not a valid choice.
// Being in range is not enough either: the number has to be the ProfileId of a Profile group on
// this adapter.
const Action kSetProfileId{
    VEXO_OBJECT(ROOT_Stoneweaver_ProfileManagement_SetProfileId_action), "SetProfileId", "do_SetProfileId",
    "This command chooses the profile the adapter runs after the next reboot. Usage: OEMVDSetProfileId -OEMVDparams "
    "ProfileId=\"2\"",
    kSetProfileIdParams};
// One call stores the whole configured profile, so it belongs after the last Protocol change on
// the last port. It has no parameters because the new values are already in the properties.
const Action kSaveProfile{
    VEXO_OBJECT(ROOT_Stoneweaver_ProfileManagement_SaveProfile_action),
    "SaveProfile",
    "do_SaveProfile",
    "This command stores the configured profile after the Protocol properties of the functions of its ports have "
    "been changed. Usage: OEMVDSaveProfile",
    {}};
// It resets the port configuration along with the profile, so it reaches further than choosing
// another profile with SetProfileId. The link configuration has its own reset command.
const Action kSetFactoryDefaults{
    VEXO_OBJECT(ROOT_Stoneweaver_ProfileManagement_SetFactoryDefaults_action),
    "SetFactoryDefaults",
    "do_SetFactoryDefaults",
    "This command returns the adapter to its factory profile and port configuration. Usage: OEMVDSetFactoryDefaults",
    {}};

// RebootRequired is worth reading after SaveProfile, to learn whether the stored changes are still
// waiting. The offered profiles are missing from the list because kProfile attaches them to this
// group.
const Child kProfileManagementChildren[] = {
    Prop{"RebootRequired", RO, VALUE_LIST, 0, 3, "No", "Yes,No", "handle_RebootRequired",
         "This property tells whether saved changes need a reboot to take effect."},
    Prop{"MaxFunctionsPerPort", RO, VALUE_INTEGER, 2, 8, "2", "", "handle_MaxFunctionsPerPort",
         "This property is the largest number of PCI functions a port may have."},
    kActiveProfile,
    kConfiguredProfile,
    kSetProfileId,
    kSaveProfile,
    kSetFactoryDefaults,
};

// ---- Profile and Protocol ----

const Child kProfileChildren[] = {
    Prop{"ProfileId", RO, VALUE_INTEGER, 0, 256, "0", "", kInternal, "This property is the identifier of the profile."},
    Prop{"ProfileDescription", RO, VALUE_STRING, 1, 128, "", "", kInternal,
         "This property is the description of the profile."},
};

// FunctionCount starts at 1, so a protocol without functions is left out instead of shown with 0.
// A profile with four NIC and two iSCSI functions has two such groups, with counts 4 and 2.
const Child kProtocolChildren[] = {
    Prop{"ProtocolName", RO, VALUE_STRING, 0, 8, "NIC", "", kInternal, "This property is the name of the protocol."},
    Prop{"FunctionCount", RO, VALUE_INTEGER, 1, 64, "", "", kInternal,
         "This property is the number of functions the profile gives this protocol."},
};

}  // namespace

// It stands outside the unnamed namespace, unlike the groups nested in this file. As a const
// object it still has internal linkage unless an extern declaration comes before it, so the header
// must declare it for other files to use it.
const Group kLinkReconfiguration{"LinkReconfiguration",
                                 "This group holds the link reconfiguration details of the adapter: the link "
                                 "configuration in force, the one for the next reset, and every one the adapter "
                                 "offers.",
                                 nullptr, kLinkReconfigurationChildren};
// The same linkage rule applies here. ActiveProfile and ConfiguredProfile come in through the
// child array, so they need no outside name.
const Group kProfileManagement{"ProfileManagement",
                               "This group holds the profile management of the adapter: the active profile, the "
                               "configured profile and the profiles the adapter offers.",
                               nullptr, kProfileManagementChildren};

// The path must equal the name given to kLinkReconfiguration; the instances appear beside its two
// identifiers and two commands.
const Kind kLinkConfig{"initialize_LinkConfig",
                       "LinkConfig",
                       "This group is one link configuration that the adapter supports.",
                       32,
                       &kStoneweaver,
                       "LinkReconfiguration",
                       nullptr,
                       kLinkConfigChildren};
// The instances sit directly in ProfileManagement, next to ActiveProfile and ConfiguredProfile,
// and are the catalogue from which SetProfileId chooses.
const Kind kProfile{"initialize_Profile",
                    "Profile",
                    "This group is one profile the adapter offers.",
                    100,
                    &kStoneweaver,
                    "ProfileManagement",
                    nullptr,
                    kProfileChildren};
// The parent is kProfile, so the protocols of one profile stay apart from those of another, even
// when both offer NIC.
const Kind kProfileProtocol{"initialize_Profile_Protocol",
                            "Protocol",
                            "This group is one protocol the profile provides.",
                            8,
                            &kProfile,
                            "",
                            nullptr,
                            kProtocolChildren};
// The slash steps through two nested groups, first ProfileManagement and then ActiveProfile. The
// group name Port is used again for the configured profile, so only the path and the initialize
// name tell the two kinds apart.
const Kind kActiveProfilePort{"initialize_ActiveProfile_Port",
                              "Port",
                              "This group is one port of the active profile.",
                              4,
                              &kStoneweaver,
                              "ProfileManagement/ActiveProfile",
                              nullptr,
                              kActivePortChildren};
// Naming kActiveProfilePort as the parent places each function under its port, which is how a
// reader learns the port of a function, as the function has no property for it.
const Kind kActiveProfilePortFunction{"initialize_ActiveProfile_Port_Function",
                                      "Function",
                                      "This group is one PCI function of the active profile.",
                                      64,
                                      &kActiveProfilePort,
                                      "",
                                      nullptr,
                                      kActiveFunctionChildren};
// It shares its group name with the active port but has its own child array, since here MCType is
// writable and the function limits are absent.
const Kind kConfiguredProfilePort{"initialize_ConfiguredProfile_Port",
                                  "Port",
                                  "This group is one port of the configured profile.",
                                  4,
                                  &kStoneweaver,
                                  "ProfileManagement/ConfiguredProfile",
                                  nullptr,
                                  kConfiguredPortChildren};
// The parent must remain kConfiguredProfilePort: with the active port as parent, the writable
// Protocol and SRIOVState would appear under the profile that is otherwise read-only.
const Kind kConfiguredProfilePortFunction{"initialize_ConfiguredProfile_Port_Function",
                                          "Function",
                                          "This group is one PCI function of the configured profile.",
                                          64,
                                          &kConfiguredProfilePort,
                                          "",
                                          nullptr,
                                          kConfiguredFunctionChildren};

}  // namespace vexo::schema
