// The controller group Stoneweaver<n> and its own static subgroups: FRUVPD,
// ChannelManagement, NICCIM, Personality, OEM, FATData and Diagnostics. The
// other static subgroups come from profile_schema.cpp and
// firmware_log_schema.cpp.
#include "hierarchy/controller_tables.h"

namespace vexo::schema {

// Describes one controller to the management tree as constant data: its properties, actions and
// subgroups with their types, limits, defaults and help texts. The tables grow from the leaves up:
// parameter arrays feed actions, actions and properties fill child arrays, child arrays complete
// groups, and kStoneweaver at the end ties them together. No device work happens here; handlers
// are named by strings such as "do_SetPersonality", so the compiler cannot catch a misspelt one.
// Each action object named first comes back in the VEXO_OBJECT of exactly one action, so both
// places must change together.
VEXO_ACTION_OBJECT(ROOT_Stoneweaver_RetrieveMarrowlinkCoreDump_action)
VEXO_ACTION_OBJECT(ROOT_Stoneweaver_RetrieveFwCliData_action)
VEXO_ACTION_OBJECT(ROOT_Stoneweaver_UpgradeFlashROM_action)
VEXO_ACTION_OBJECT(ROOT_Stoneweaver_ResetFactoryDefaults_action)
VEXO_ACTION_OBJECT(ROOT_Stoneweaver_EraseAllConfiguration_action)
VEXO_ACTION_OBJECT(ROOT_Stoneweaver_ChannelManagement_ConfigureChannelManagement_action)
VEXO_ACTION_OBJECT(ROOT_Stoneweaver_Personality_SetPersonality_action)
VEXO_ACTION_OBJECT(ROOT_Stoneweaver_FATData_RetrieveFATData_action)
VEXO_ACTION_OBJECT(ROOT_Stoneweaver_FATData_ClearFATData_action)
VEXO_ACTION_OBJECT(ROOT_Stoneweaver_Diagnostics_HostToDDRDMATest_action)
VEXO_ACTION_OBJECT(ROOT_Stoneweaver_Diagnostics_EnterLoopBackMode_action)
VEXO_ACTION_OBJECT(ROOT_Stoneweaver_Diagnostics_ExitLoopBackMode_action)
VEXO_ACTION_OBJECT(ROOT_Stoneweaver_Diagnostics_NetworkLoopBackTest_action)

namespace {

// Shared by the ChannelType parameter and by the current and configured type properties, so the
// types that can be chosen and those that can be reported stay one list. SupportedMCTypes keeps a
// longer list of its own.
constexpr const char* kMCTypes = "QMC,vNIC1,vNIC2,UFP,NPAR";
// One list serves both EnterLoopBackMode and NetworkLoopBackTest, so a mode that can be entered
// can also be named for the test. MacLoopBack has 11 characters and OnePortLoopBack has 15, which
// gives the limits 11 and 15 where the list is used; a shorter or longer mode name needs those
// limits changed too.
constexpr const char* kLoopbackTypes = "MacLoopBack,PhyLoopBack,OnePortLoopBack,TwoPortLoopBack";

// ---- actions of the controller group ----

constexpr Param kCoreDumpParams[] = {
    {REQ, "CoreDumpFileName", VALUE_STRING, 3, 255, "",
     "This parameter is the path of the file that receives the core dump of the controller."},
    {OPT, "CoreDumpString", VALUE_LIST, 4, 9, "live,Dead,Test,Test live,Test Dead",
     "This parameter selects the kind of core dump: live, Dead, Test, Test live or Test Dead. Without it the dump is "
     "taken as live."},
};
// For strings the two numbers are lengths, so "help" with 4 characters lies within 2 to 255, while
// a command of one character falls below the lower limit.
constexpr Param kFwCliParams[] = {
    {REQ, "CliOutputFileName", VALUE_STRING, 3, 255, "",
     "This parameter is the path of the file that receives the output of the firmware command line."},
    {REQ, "FWCliString", VALUE_STRING, 2, 255, "", "This parameter is the firmware command line to run."},
};
// The limits 3 to 255 apply to the length of the path, not to the size of the image behind it.
constexpr Param kUpgradeParams[] = {
    {REQ, "UFIFileName", VALUE_STRING, 3, 255, "", "This parameter is the path of the firmware image file (UFI)."},
};
// For an integer the two numbers bound the value itself, not its length. Zero has to stay inside
// the range because it is the explicit way to pick the active profile, with the same meaning as
// leaving the parameter out.
constexpr Param kResetFactoryParams[] = {
    {OPT, "ProfileId", VALUE_INTEGER, 0, 256, "",
     "This parameter is the identifier of the profile whose settings are restored; 0 or no value selects the active "
     "profile."},
};

// The list behind CoreDumpString is split at commas, not at spaces: "Test live" is one entry of 9
// characters and sets the upper limit, while "live" with 4 sets the lower. The usage text repeats
// the parameter names by hand, so renaming a parameter means editing this text as well.
const Action kRetrieveMarrowlinkCoreDump{
    VEXO_OBJECT(ROOT_Stoneweaver_RetrieveMarrowlinkCoreDump_action), "RetrieveMarrowlinkCoreDump",
    "do_RetrieveMarrowlinkCoreDump",
    "This command writes the core dump of the controller into the named file. Without CoreDumpString the dump is taken "
    "as live. Usage: OEMVDRetrieveMarrowlinkCoreDump -OEMVDparams CoreDumpFileName=\"/var/log/coredump.bin\", "
    "CoreDumpString=\"live\"",
    kCoreDumpParams};
// The output goes to a file because a command can print more than the 256 bytes that a property
// value holds. Both parameters are required, so there is no default command and no default file.
const Action kRetrieveFwCliData{
    VEXO_OBJECT(ROOT_Stoneweaver_RetrieveFwCliData_action), "RetrieveFwCliData", "do_RetrieveFwCliData",
    "This command runs a firmware command line on the controller and writes its output into the named file. Usage: "
    "OEMVDRetrieveFwCliData -OEMVDparams CliOutputFileName=\"/var/log/fwcli.txt\", FWCliString=\"help\"",
    kFwCliParams};
// Between this action and the restart the two firmware properties of the controller can differ:
// FirmwareVersionOnFlash describes the image in flash, while ActiveFirmwareVersion still describes
// the one that is running.
const Action kUpgradeFlashROM{
    VEXO_OBJECT(ROOT_Stoneweaver_UpgradeFlashROM_action), "UpgradeFlashROM", "do_UpgradeFlashROM",
    "This command writes the firmware image file (UFI) at the given path into the flash of the adapter. The new "
    "firmware becomes active after a system restart. Usage: OEMVDUpgradeFlashROM -OEMVDparams "
    "UFIFileName=\"/tmp/firmware.ufi\"",
    kUpgradeParams};
// Narrower than EraseAllConfiguration: it touches the saved resource settings of a single profile.
// Restoring a profile that is not selected shows no effect until a reset happens with that profile
// selected.
const Action kResetFactoryDefaults{
    VEXO_OBJECT(ROOT_Stoneweaver_ResetFactoryDefaults_action), "ResetFactoryDefaults", "do_ResetFactoryDefaults",
    "This command restores the saved resource settings of one profile to their factory values; 0 or no ProfileId "
    "selects the active profile. The change takes effect at the next reset while that profile is selected. Usage: "
    "OEMVDResetFactoryDefaults -OEMVDparams ProfileId=\"0\"",
    kResetFactoryParams};
// The empty braces give this action no parameters, which is why its usage line has no -OEMVDparams
// part. Nothing narrows its scope, so a caller who wants to restore one profile must use
// ResetFactoryDefaults instead.
const Action kEraseAllConfiguration{
    VEXO_OBJECT(ROOT_Stoneweaver_EraseAllConfiguration_action),
    "EraseAllConfiguration",
    "do_EraseAllConfiguration",
    "This command resets every setting of the controller to its factory value. A reboot is needed. Usage: "
    "OEMVDEraseAllConfiguration",
    {}};

// ---- FRUVPD ----

constexpr const char* kFruSegmentHelp = "This property is a further segment of the FRU VPD as a hex dump.";
// Only FRUVPDData0 names a read handler; the later segments carry kInternal and show what the last
// read of segment 0 left in them. A caller therefore has to read FRUVPDData0 first and the others
// after it, or it sees default or older text. The number in each name gives the place of the
// segment in the dump.
const Child kFRUVPDChildren[] = {
    Prop{"FRUVPDData0", RO, VALUE_STRING, 0, 256, "", "", "handle_fru_vpd_data",
         "This property is the first segment of the FRU VPD as a hex dump. Reading it reads the VPD from the adapter "
         "and refills every segment."},
    Prop{"FRUVPDData1", RO, VALUE_STRING, 0, 256, "", "", kInternal, kFruSegmentHelp},
    Prop{"FRUVPDData2", RO, VALUE_STRING, 0, 256, "", "", kInternal, kFruSegmentHelp},
    Prop{"FRUVPDData3", RO, VALUE_STRING, 0, 256, "", "", kInternal, kFruSegmentHelp},
    Prop{"FRUVPDData4", RO, VALUE_STRING, 0, 256, "", "", kInternal, kFruSegmentHelp},
    Prop{"FRUVPDData5", RO, VALUE_STRING, 0, 256, "", "", kInternal, kFruSegmentHelp},
    Prop{"FRUVPDData6", RO, VALUE_STRING, 0, 256, "", "", kInternal, kFruSegmentHelp},
    Prop{"FRUVPDData7", RO, VALUE_STRING, 0, 256, "", "", kInternal, kFruSegmentHelp},
    Prop{"FRUVPDData8", RO, VALUE_STRING, 0, 256, "", "", kInternal, kFruSegmentHelp},
    Prop{"FRUVPDData9", RO, VALUE_STRING, 0, 256, "", "", kInternal, kFruSegmentHelp},
    Prop{"FRUVPDData10", RO, VALUE_STRING, 0, 256, "", "", kInternal, kFruSegmentHelp},
};
// Eleven segments of at most 256 characters give room for 11 x 256 = 2816 characters of dump. A
// hex dump spends at least two characters on a byte, so that covers 1408 bytes of VPD at most. A
// further segment needs both a new entry in the child array and a handler that fills it.
const Group kFRUVPD{"FRUVPD",
                    "This group holds the FRU vital product data of the adapter, split into segments because a "
                    "property value holds at most 256 bytes.",
                    nullptr, kFRUVPDChildren};

// ---- ChannelManagement ----

constexpr Param kConfigureChannelParams[] = {
    {REQ, "ChannelState", VALUE_LIST, 7, 8, "Enabled,Disabled",
     "This parameter switches multichannel on (Enabled) or off (Disabled)."},
    {OPT, "ChannelType", VALUE_LIST, 3, 4, kMCTypes,
     "This parameter is the multichannel type to use: QMC, vNIC1, vNIC2, UFP or NPAR."},
};

// ChannelState is required and ChannelType optional, so a call that switches multichannel off can
// leave the type out. The limits 7 and 8 of ChannelState are the lengths of Enabled and Disabled.
const Action kConfigureChannelManagement{
    VEXO_OBJECT(ROOT_Stoneweaver_ChannelManagement_ConfigureChannelManagement_action), "ConfigureChannelManagement",
    "do_ConfigureChannelManagement",
    "This command switches multichannel on or off and chooses its type. Generation-3 controllers only; refused on "
    "Tarquel. Usage: OEMVDConfigureChannelManagement -OEMVDparams ChannelState=\"Enabled\", ChannelType=\"UFP\"",
    kConfigureChannelParams};

// SupportedMCTypes adds KDFlex, KDQMC and KDFlexQBG to the types in kMCTypes, so it can report
// types that ConfigureChannelManagement does not offer. The current and the configured type share
// one handler, so a change to it affects both. The default N/A is not a list entry; it stands for
// the absence of a type.
const Child kChannelManagementChildren[] = {
    Prop{"SupportedMCTypes", RO, VALUE_LIST, 3, 7, "N/A", "QMC,vNIC1,vNIC2,UFP,NPAR,KDFlex,KDQMC,KDFlexQBG",
         "handle_SupportedMCTypes", "This property lists the multichannel types the controller supports."},
    Prop{"CurrentManagementType", RO, VALUE_LIST, 3, 4, "N/A", kMCTypes, "handle_ChannelManagement_details",
         "This property is the multichannel type in force; N/A when none is enabled. Generation-3 adapters only."},
    Prop{"ConfiguredManagementType", RO, VALUE_LIST, 3, 4, "N/A", kMCTypes, "handle_ChannelManagement_details",
         "This property is the multichannel type configured for the next start. Generation-3 adapters only."},
    kConfigureChannelManagement,
};
// The action sits beside the properties that show its effect. ConfiguredManagementType is the one
// to compare with the request, since CurrentManagementType describes the running state and can
// differ from it until the next start.
const Group kChannelManagement{"ChannelManagement",
                               "This group holds the multichannel configuration of the controller.", nullptr,
                               kChannelManagementChildren};

// ---- NICCIM ----

const Child kNICCIMChildren[] = {
    Prop{"PortControllerName", RO, VALUE_STRING, 0, 128, "", "", "handle_PortControllerName",
         "This property is the label by which the port controller is known."},
    Prop{"ControllerType", RO, VALUE_STRING, 0, 32, "", "", "handle_ControllerType",
         "This property is the type or model of the port controller."},
    Prop{"ProtocolSupported", RO, VALUE_STRING, 0, 32, "", "", "handle_ProtocolSupported",
         "This property is the protocol the controller uses towards its devices."},
    Prop{"MaxSupportedController", RO, VALUE_INTEGER, 0, 8, "0", "", "handle_MaxSupportedController",
         "This property is the maximum number of directly addressable entities the controller supports."},
};
// This group is read-only and has no actions. Every lower limit is 0, so an empty string or a zero
// count is within range, and callers should be ready for both. The limit 8 of
// MaxSupportedController bounds a number, while 128 and 32 bound text lengths.
const Group kNICCIM{"NICCIM", "This group holds the NIC properties of the adapter as a port controller.", nullptr,
                    kNICCIMChildren};

// ---- Personality ----

constexpr Param kSetPersonalityParams[] = {
    {REQ, "NewPersonality", VALUE_LIST, 3, 5, "NIC,iSCSI,FCoE",
     "This parameter is the personality to run after the next reboot: NIC, iSCSI or FCoE."},
};

// NewPersonality accepts three of the four values CurrentPersonality can show: Illegal describes a
// state that can be found but not requested. The limits 3 and 5 are the lengths of NIC and iSCSI.
const Action kSetPersonality{
    VEXO_OBJECT(ROOT_Stoneweaver_Personality_SetPersonality_action), "SetPersonality", "do_SetPersonality",
    "This command changes the personality of the adapter for the next reboot, where the OEM permits it. Usage: "
    "OEMVDSetPersonality -OEMVDparams NewPersonality=\"iSCSI\"",
    kSetPersonalityParams};

// AvailablePersonalities is a plain string rather than a list value because it can hold several
// names at once. Its upper limit is the length of the longest combination: NIC/iSCSI/FCoE takes 3
// + 1 + 5 + 1 + 4 = 14 characters, so a further personality would need a larger limit.
const Child kPersonalityChildren[] = {
    Prop{"CurrentPersonality", RO, VALUE_LIST, 3, 7, "iSCSI", "NIC,iSCSI,FCoE,Illegal", kInternal,
         "This property is the personality now running: NIC when all enabled functions are NIC functions; iSCSI or "
         "FCoE when one function per port runs that storage protocol and the others run NIC."},
    Prop{"AvailablePersonalities", RO, VALUE_STRING, 3, 14, "NIC", "", kInternal,
         "This property lists the personalities the adapter can run, joined by '/' (for example NIC/iSCSI/FCoE)."},
    Prop{"ConfiguredPersonality", RO, VALUE_LIST, 3, 6, "NIC", "NIC,iSCSI,FCoE", "handle_ConfiguredPersonality",
         "This property is the personality the adapter will run after the next reboot."},
    kSetPersonality,
};
// After SetPersonality the result is to be read from ConfiguredPersonality; CurrentPersonality
// keeps describing the running mix until the reboot. Of the three properties, only
// ConfiguredPersonality names a handler of its own.
const Group kPersonality{"Personality", "This group holds the personality (protocol mix) of the adapter.", nullptr,
                         kPersonalityChildren};

// ---- OEM ----

const Child kOEMChildren[] = {
    Prop{"QuorixSerialNumber", RO, VALUE_STRING, 1, 12, "Unknown", "", kInternal,
         "This property is the serial number given by the adapter manufacturer."},
    Prop{"OEMSerialNumber", RO, VALUE_STRING, 1, 24, "Unknown", "", kInternal,
         "This property is the serial number given by the OEM."},
    Prop{"PersonalityManagementWord", RO, VALUE_INTEGER, 0, 2147483647, "0", "", kInternal,
         "This property is the word that sets which protocols (NIC, TOE, iSCSI, FCoE) may be configured on the "
         "adapter."},
};
// All three properties are read-only and marked kInternal, so the group names no handler. Both
// serial numbers start as "Unknown", which tells a missing number from an empty one. The upper
// limit of PersonalityManagementWord, 2147483647, is the largest signed 32-bit value.
const Group kOEM{"OEM", "This group holds the OEM data of the adapter.", nullptr, kOEMChildren};

// ---- FATData ----

constexpr Param kRetrieveFATParams[] = {
    {REQ, "FATFileName", VALUE_STRING, 3, 255, "",
     "This parameter is the path of the file that receives the failure analysis data."},
};

// The file is written only when there is failure data, so a caller should read FATDataValid first
// and not take a missing file for a path error.
const Action kRetrieveFATData{
    VEXO_OBJECT(ROOT_Stoneweaver_FATData_RetrieveFATData_action), "RetrieveFATData", "do_RetrieveFATData",
    "This command writes the failure analysis data of the controller into the named file, when there is any. Usage: "
    "OEMVDRetrieveFATData -OEMVDparams FATFileName=\"/var/log/fat.bin\"",
    kRetrieveFATParams};
// Run this after RetrieveFATData, not before: once the data is erased there is nothing left to
// write to a file. It takes no parameters, hence the empty braces.
const Action kClearFATData{VEXO_OBJECT(ROOT_Stoneweaver_FATData_ClearFATData_action),
                           "ClearFATData",
                           "do_ClearFATData",
                           "This command erases the failure analysis data of the controller, if any. Usage: "
                           "OEMVDClearFATData",
                           {}};

// The entries stand in the order of use: check whether there is data, save it, then clear it.
const Child kFATDataChildren[] = {
    Prop{"FATDataValid", RO, VALUE_LIST, 2, 3, "Yes", "Yes,No", "handle_FATDataValid",
         "This property tells whether failure analysis data is present."},
    kRetrieveFATData,
    kClearFATData,
};
// Because the data sits in non-volatile memory, it outlives a restart. A Yes in FATDataValid can
// therefore come from a failure before the present start and does not prove that the controller is
// failing now.
const Group kFATData{"FATData",
                     "This group holds the failure analysis data (FAT) that the controller keeps in its non-volatile "
                     "memory after a controller failure. It can be written to a file for analysis by technical "
                     "support.",
                     nullptr, kFATDataChildren};

// ---- Diagnostics ----

#define VEXO_LOOPBACK_RULES                                                                                     \
  " For MacLoopBack and PhyLoopBack the destination port must equal the source port. MacLoopBack connects the " \
  "transmit output of the MAC to its receive input without the PHY; PhyLoopBack does the same inside the PHY; " \
  "OnePortLoopBack goes out through one external port and needs a loopback cable on port 0 or port 1; "         \
  "TwoPortLoopBack goes out of one port and into the other and needs a cable across ports 0 and 1."

// Eight bytes in hexadecimal make 16 digits, which is the upper length limit of Pattern. The lower
// limit of ByteCount, 64, is room for eight copies of such a pattern. For the two integers the
// limits bound the value itself.
constexpr Param kDMATestParams[] = {
    {REQ, "Pattern", VALUE_STRING, 3, 16, "", "This parameter is an 8-byte data pattern in hexadecimal."},
    {REQ, "ByteCount", VALUE_INTEGER, 64, 4096, "", "This parameter is the number of bytes to copy in each loop."},
    {REQ, "LoopCount", VALUE_INTEGER, 1, 4096, "", "This parameter is the number of loops to run."},
};
// The ranges allow source and destination to be chosen independently, from 0 to 3. The rule that
// MacLoopBack and PhyLoopBack need equal ports joins two parameters, which one table row cannot
// express, so here it stands only in the help text.
constexpr Param kEnterLoopbackParams[] = {
    {REQ, "SourcePortNumber", VALUE_INTEGER, 0, 3, "", "This parameter is the port that sends."},
    {REQ, "DestinationPortNumber", VALUE_INTEGER, 0, 3, "",
     "This parameter is the port that receives; for MacLoopBack and PhyLoopBack it must equal the source port."},
    {REQ, "LoopbackType", VALUE_LIST, 11, 15, kLoopbackTypes,
     "This parameter is the loopback mode: MacLoopBack, PhyLoopBack, OnePortLoopBack or TwoPortLoopBack."},
};
// No LoopbackType is asked for: leaving loopback is described by the ports alone, so a caller need
// not remember the mode but must remember both port numbers.
constexpr Param kExitLoopbackParams[] = {
    {REQ, "SourcePortNumber", VALUE_INTEGER, 0, 3, "", "This parameter is the port that sends."},
    {REQ, "DestinationPortNumber", VALUE_INTEGER, 0, 3, "", "This parameter is the port that receives."},
};
// One row holds one range, so ByteCount carries the widest, 1500 to 8192. For MacLoopBack a value
// such as 5000 passes this range yet exceeds the usable 4056; that bound, like the MTU, depends on
// other data and stands here only in the text.
constexpr Param kNetworkLoopbackParams[] = {
    {REQ, "Pattern", VALUE_STRING, 3, 16, "", "This parameter is an 8-byte data pattern in hexadecimal."},
    {REQ, "ByteCount", VALUE_INTEGER, 1500, 8192, "",
     "This parameter is the number of bytes sent in each loop. It must not exceed the MTU of the port; for "
     "MacLoopBack the usable range is 1500 to 4056, for PHY and external loopbacks 1500 to 8192."},
    {REQ, "LoopCount", VALUE_INTEGER, 1, 4096, "", "This parameter is the number of loops to run."},
    {REQ, "SourcePortNumber", VALUE_INTEGER, 0, 3, "", "This parameter is the port that sends."},
    {REQ, "DestinationPortNumber", VALUE_INTEGER, 0, 3, "",
     "This parameter is the port that receives; for MacLoopBack and PhyLoopBack it must equal the source port."},
    {REQ, "LoopbackType", VALUE_LIST, 11, 15, kLoopbackTypes,
     "This parameter is the loopback mode: MacLoopBack, PhyLoopBack, OnePortLoopBack or TwoPortLoopBack."},
};

// This test needs no port and no loopback mode, so it stands outside the sequence of enter, test
// and exit. With the usage example, each loop moves 1024 bytes, or 128 copies of the 8-byte
// pattern, and ten loops copy 10240 bytes in each direction.
const Action kHostToDDRDMATest{
    VEXO_OBJECT(ROOT_Stoneweaver_Diagnostics_HostToDDRDMATest_action), "HostToDDRDMATest", "do_HostToDDRDMATest",
    "This command copies ByteCount bytes of the pattern from host memory to the DDR memory of the adapter and back by "
    "DMA, LoopCount times, and compares the data. The results appear in the properties of this group. Usage: "
    "OEMVDHostToDDRDMATest -OEMVDparams Pattern=\"A5A5A5A5A5A5A5A5\", ByteCount=\"1024\", LoopCount=\"10\"",
    kDMATestParams};
// VEXO_LOOPBACK_RULES has to be a macro: the compiler joins neighbouring string literals, but
// cannot join a literal with a const char* constant. The macro text begins with a space and ends
// without one, so the literal that follows must bring its own, as " Usage" does.
const Action kEnterLoopBackMode{
    VEXO_OBJECT(ROOT_Stoneweaver_Diagnostics_EnterLoopBackMode_action), "EnterLoopBackMode", "do_EnterLoopBackMode",
    "This command puts a port into the given loopback mode: the first step of a loopback test, which runs "
    "EnterLoopBackMode, NetworkLoopBackTest, ExitLoopBackMode." VEXO_LOOPBACK_RULES
    " Usage: OEMVDEnterLoopBackMode -OEMVDparams SourcePortNumber=\"0\", DestinationPortNumber=\"0\", "
    "LoopbackType=\"MacLoopBack\"",
    kEnterLoopbackParams};
// Needed after a test that failed as well as after one that passed, since the loopback mode is
// ended by this action and not by NetworkLoopBackTest. The ports should be the ones given to
// EnterLoopBackMode.
const Action kExitLoopBackMode{
    VEXO_OBJECT(ROOT_Stoneweaver_Diagnostics_ExitLoopBackMode_action), "ExitLoopBackMode", "do_ExitLoopBackMode",
    "This command clears the loopback mode of a port: the last step of a loopback test." VEXO_LOOPBACK_RULES
    " Usage: OEMVDExitLoopBackMode "
    "-OEMVDparams SourcePortNumber=\"0\", DestinationPortNumber=\"0\"",
    kExitLoopbackParams};
// Takes the ports and the mode again although EnterLoopBackMode already received them, so a caller
// must pass the same values in both calls. At the upper limits one run sends 8192 x 4096 =
// 33554432 bytes, which matters for how long the call can take.
const Action kNetworkLoopBackTest{
    VEXO_OBJECT(ROOT_Stoneweaver_Diagnostics_NetworkLoopBackTest_action), "NetworkLoopBackTest",
    "do_NetworkLoopBackTest",
    "This command sends the pattern through the loopback LoopCount times and checks that it comes back unchanged. "
    "ByteCount must not exceed the MTU of the port; for MacLoopBack the usable range is 1500 to 4056, for PHY and "
    "external loopbacks 1500 to 8192. The sequence is EnterLoopBackMode, NetworkLoopBackTest, "
    "ExitLoopBackMode." VEXO_LOOPBACK_RULES
    " Usage: "
    "OEMVDNetworkLoopBackTest -OEMVDparams Pattern=\"A5A5A5A5A5A5A5A5\", ByteCount=\"1500\", LoopCount=\"10\", "
    "SourcePortNumber=\"0\", DestinationPortNumber=\"0\", LoopbackType=\"MacLoopBack\"",
    kNetworkLoopbackParams};

// The three properties whose names end in Cycles hold milliseconds, not numbers of loops; for a
// number of loops read TotalCompleteCount. DataMiscompareCount counts loops, so its limit 4096
// matches the largest LoopCount, and raising one means raising the other. The time limit of
// 2147483647 ms is a little under 25 days.
const Child kDiagnosticsChildren[] = {
    Prop{"TotalTestCycles", RO, VALUE_INTEGER, 0, 2147483647, "0", "", kInternal,
         "This property is the total time in milliseconds taken by all loops (LoopCount) of the last test."},
    Prop{"TotalCompleteCycles", RO, VALUE_INTEGER, 0, 2147483647, "0", "", kInternal,
         "This property is the time in milliseconds taken by the loops of the last test that completed successfully."},
    Prop{"TotalErrorCycles", RO, VALUE_INTEGER, 0, 2147483647, "0", "", kInternal,
         "This property is the time in milliseconds taken by the loops of the last test that ended in error."},
    Prop{"SendErrorCount", RO, VALUE_INTEGER, 0, 4096, "0", "", kInternal,
         "This property is the number of send errors of the last test."},
    Prop{"ReceiveErrorCount", RO, VALUE_INTEGER, 0, 4096, "0", "", kInternal,
         "This property is the number of receive errors of the last test."},
    Prop{"DataMiscompareCount", RO, VALUE_INTEGER, 0, 4096, "0", "", kInternal,
         "This property is the number of loops of the last test whose data came back different."},
    Prop{"TotalCompleteCount", RO, VALUE_INTEGER, 0, 2147483647, "0", "", kInternal,
         "This property is the number of loops of the last test that completed successfully."},
    Prop{"IsLoopbackSupported", RO, VALUE_LIST, 4, 5, "True", "True,False", kInternal,
         "This property tells whether the loopback test is supported."},
    kHostToDDRDMATest,
    kEnterLoopBackMode,
    kExitLoopBackMode,
    kNetworkLoopBackTest,
};
// Both tests report into the same properties, so results must be read before the next test starts
// or they are replaced. Nothing in the group records which of the two tests the values came from;
// the caller has to remember it.
const Group kDiagnostics{"Diagnostics",
                         "This group holds the diagnostic actions of the adapter. Its properties hold the results of "
                         "the most recent NetworkLoopBackTest or HostToDDRDMATest.",
                         nullptr, kDiagnosticsChildren};

// ---- the controller group ----

constexpr const char* kSwVersions = "handle_sw_controller_properties";
// Names the handler shared by the optional boot image versions, the two PHY properties and
// IPLFileName. The constant keeps the spelling the same in all of them, which matters because a
// handler is known only by its string.
constexpr const char* kSwAdditional = "handle_sw_controller_additional_properties";

// This array fixes what a controller instance contains, and a group or action defined above has no
// place in the tree until it is listed here. AdvancedMode and FFVName are the only writable
// properties in these tables. FirmwareStatus uses the kSwVersions handler although it is a state
// and not a version, so a change to that handler affects it too. IPLFileName belongs with the
// kSwAdditional properties but stands after the temperature.
const Child kStoneweaverChildren[] = {
    Prop{"AdvancedMode", RW, VALUE_LIST, 7, 8, "Enabled", "Enabled,Disabled", "handle_AdvancedMode",
         "This property is the advanced mode of the adapter: Enabled or Disabled. Meaningful on generation-3 adapters "
         "only, N/A on others."},
    Prop{"ControllerStatus", RO, VALUE_LIST, 4, 5, "Alive", "Alive,Dead", "handle_ControllerStatus",
         "This property tells whether the controller responds (Alive) or not (Dead)."},
    kLinkReconfiguration,
    kFRUVPD,
    kChannelManagement,
    Prop{"Manufacturer", RO, VALUE_STRING, 1, 32, "0", "", kInternal,
         "This property is the manufacturer of the controller."},
    Prop{"ModelNumber", RO, VALUE_STRING, 1, 32, "1", "", kInternal, "This property is the model number."},
    Prop{"Description", RO, VALUE_STRING, 1, 64, "0", "", kInternal,
         "This property is the description of the controller."},
    Prop{"SerialNumber", RO, VALUE_STRING, 1, 32, "1", "", kInternal,
         "This property is the serial number, usually one of the MAC addresses of the adapter."},
    Prop{"Capabilities", RO, VALUE_STRING, 1, 128, "Unknown", "", kInternal,
         "This property tells which of NIC, TOE, iSCSI initiator and target, FCoE initiator and target are enabled, "
         "as recorded in the serial EEPROM of the adapter."},
    Prop{"ActiveFirmwareVersion", RO, VALUE_STRING, 5, 32, "5", "", kSwVersions,
         "This property is the firmware version now running."},
    Prop{"FirmwareVersionOnFlash", RO, VALUE_STRING, 5, 32, "5", "", kSwVersions,
         "This property is the firmware version in flash; it becomes active at the next restart."},
    Prop{"BIOSVersion", RO, VALUE_STRING, 5, 32, "5", "", kSwVersions,
         "This property is the boot BIOS version now running."},
    Prop{"BootCodeVersion", RO, VALUE_STRING, 5, 32, "5", "", kSwVersions,
         "This property is the boot code version now running."},
    Prop{"FirmwareStatus", RO, VALUE_LIST, 6, 8, "Unknown", "Working,Degraded,Critical,Failed,Unknown", kSwVersions,
         "This property is the state of the firmware: Working when it operates properly, else Degraded, Critical, "
         "Failed or Unknown."},
    Prop{"FCoEUniversalVersion", RO, VALUE_STRING, 0, 32, "0", "", kSwAdditional,
         "This property is the version of the FCoE universal boot image."},
    Prop{"FCoEx86BIOSVersion", RO, VALUE_STRING, 0, 32, "", "", kSwAdditional,
         "This property is the version of the FCoE x86 BIOS."},
    Prop{"FCoEEFIVersion", RO, VALUE_STRING, 0, 32, "", "", kSwAdditional,
         "This property is the version of the FCoE EFI driver."},
    Prop{"FCoEFCODEVersion", RO, VALUE_STRING, 0, 32, "0", "", kSwAdditional,
         "This property is the version of the FCoE FCode."},
    Prop{"UEFIBIOSVersion", RO, VALUE_STRING, 0, 32, "", "", kSwAdditional,
         "This property is the version of the UEFI BIOS."},
    Prop{"UEFINICVersion", RO, VALUE_STRING, 0, 32, "0", "", kSwAdditional,
         "This property is the version of the UEFI NIC driver."},
    Prop{"UEFIFCODEVersion", RO, VALUE_STRING, 0, 32, "0", "", kSwAdditional,
         "This property is the version of the UEFI FCode."},
    Prop{"UEFISCSIVersion", RO, VALUE_STRING, 0, 32, "0", "", kSwAdditional,
         "This property is the version of the UEFI SCSI driver."},
    Prop{"PHYFirmwareVersion", RO, VALUE_STRING, 0, 32, "0", "", kSwAdditional,
         "This property is the firmware version of the PHY."},
    Prop{"PHYConfigurationId", RO, VALUE_STRING, 0, 32, "0", "", kSwAdditional,
         "This property is the configuration identifier (CRC) of the PHY."},
    Prop{"StoneweaverOnDieTemperature", RO, VALUE_INTEGER, 45, 125, "45", "", "handle_sw_temperature",
         "This property is the on-chip temperature of the controller in degrees Celsius, to the nearest degree."},
    Prop{"IPLFileName", RO, VALUE_STRING, 0, 32, "0", "", kSwAdditional,
         "This property is the name of the initial program load file. Model Rv21402 only; N/A on model Rv20402."},
    Prop{"PCIExpressLinkSpeed", RO, VALUE_STRING, 0, 5, "0", "", "handle_PCIExpressLinkSpeed",
         "This property is the current PCI Express link speed."},
    Prop{"PCIExpressBusWidth", RO, VALUE_STRING, 0, 5, "0", "", "handle_PCIExpressBusWidth",
         "This property is the current PCI Express link width."},
    Prop{"FFVName", RW, VALUE_STRING, 4, 32, "0", "", "handle_FFVName",
         "This property is the FFV name of the adapter, 4 to 32 characters."},
    kProfileManagement,
    kNICCIM,
    kRetrieveMarrowlinkCoreDump,
    kRetrieveFwCliData,
    kUpgradeFlashROM,
    kResetFactoryDefaults,
    kEraseAllConfiguration,
    kPersonality,
    kOEM,
    kNCSI,
    kExtFATData,
    kEventLog,
    kFATData,
    kDiagnostics,
};

}  // namespace

// Unlike the tables above, this object lies outside the unnamed namespace so that other source
// files can refer to it. In C++ a const object at namespace scope stays private to its file unless
// an earlier declaration makes it extern, so the definition depends on the included header for
// that. A controller is a Kind and not a Group because a host can have several, each with the
// whole subtree of kStoneweaverChildren.
const Kind kStoneweaver{"initialize_Stoneweaver",
                        "Stoneweaver",
                        "This group is one controller of the adapter family in this host.",
                        16,
                        nullptr,
                        "",
                        nullptr,
                        kStoneweaverChildren};

}  // namespace vexo::schema
