// The port group PortDiscoveryAndConfiguration with its 10GBASE-T group
// BaseT10G, its ChannelManagement group and the Channel kind. The LLDP and
// DCBX subtrees of the port come from dcb_schema.cpp.
#include "hierarchy/controller_tables.h"

namespace vexo::schema {

// Describes one physical port as constant tables, tying each entry to its handler by name instead
// of by a call. Param arrays feed Actions, Actions and Props fill Child arrays, and those arrays
// hang on a Group or a Kind. BaseT10G and ChannelManagement are fixed children of the port, while
// channels attach through the parent pointer and path in kChannel. Commands and properties meet in
// shared results: SelfTest and RunTDR fill read-only BaseT10G properties, and SetPortSpeed is read
// back through Mode, ConfiguredSpeed and DACCableLength. Each action object declared first must
// match the name its Action passes to VEXO_OBJECT.
VEXO_ACTION_OBJECT(ROOT_Stoneweaver_PortDiscoveryAndConfiguration_Beacon_action)
VEXO_ACTION_OBJECT(ROOT_Stoneweaver_PortDiscoveryAndConfiguration_SetPortSpeed_action)
VEXO_ACTION_OBJECT(ROOT_Stoneweaver_PortDiscoveryAndConfiguration_DumpTransceiverData_action)
VEXO_ACTION_OBJECT(ROOT_Stoneweaver_PortDiscoveryAndConfiguration_ErasePortandDiscoveryConfiguration_action)
VEXO_ACTION_OBJECT(ROOT_Stoneweaver_PortDiscoveryAndConfiguration_BaseT10G_SelfTest_action)
VEXO_ACTION_OBJECT(ROOT_Stoneweaver_PortDiscoveryAndConfiguration_BaseT10G_RunTDR_action)
VEXO_ACTION_OBJECT(ROOT_Stoneweaver_PortDiscoveryAndConfiguration_BaseT10G_ClearCounters_action)
VEXO_ACTION_OBJECT(ROOT_Stoneweaver_PortDiscoveryAndConfiguration_ChannelManagement_Channel_ConfigureQoS_action)

namespace {

// Starting value of the channel's MACAddress. Six two-digit groups and five colons make 17
// characters, exactly the 17 to 17 range set on that property; a form without colons would have 12
// and fall outside it.
constexpr const char* kZeroMAC = "00:00:00:00:00:00";
// Value list of FCoELinkSpeed. Commas separate the values, so no value may contain one, while
// spaces and brackets belong to the text. The lengths run from 3 (1Gb) to 13 (less than 1Mb),
// which is the range the property declares, so a longer entry needs a wider range there. The first
// entry is also the starting value of the property and must be spelled the same in both places.
constexpr const char* kLinkSpeeds = "0 (Link Down),less than 1Mb,less than 1Gb,1Gb,10Gb,20Gb,25Gb,40Gb,100Gb";
// One handler name serves the status, temperature, noise, error and counter properties of
// BaseT10G, so the handler has to tell them apart by property. PHYLinkDownReason and NVPValue name
// handlers of their own, and the results of SelfTest and RunTDR carry kInternal instead.
constexpr const char* kBaseT = "handle_10GbaseT_properties";

// ---- BaseT10G ----

#define VEXO_RV20402_NA " The value reads N/A on an Rv20402 adapter."

// For a list value the two numbers bound the length of the text, not the number of choices:
// CrossTalk has 9 characters and fits 0 to 10, PairA has 5 and fits 0 to 6. TargetCable is OPT
// because the need for it depends on TestType, a condition the table has no field for.
// TestType=Noise with SourceCable=PairA is therefore complete, while CrossTalk also needs a second
// pair.
constexpr Param kSelfTestParams[] = {
    {REQ, "TestType", VALUE_LIST, 0, 10, "Noise,NonLinear,CrossTalk",
     "This parameter is the self test to run: Noise, NonLinear or CrossTalk."},
    {REQ, "SourceCable", VALUE_LIST, 0, 6, "PairA,PairB,PairC,PairD", "This parameter is the cable pair tested."},
    {OPT, "TargetCable", VALUE_LIST, 0, 6, "PairA,PairB,PairC,PairD",
     "This parameter is the second cable pair; needed for CrossTalk and ignored otherwise."},
};

// The outcome is read from SelfTestResult after the command, where 0 is success and 1 and 4 are
// failures. That property holds the last run only, so a client testing several pairs in turn must
// read it between runs or lose the earlier results.
const Action kSelfTest{
    VEXO_OBJECT(ROOT_Stoneweaver_PortDiscoveryAndConfiguration_BaseT10G_SelfTest_action), "SelfTest", "do_SelfTest",
    "This command runs the self test of the 10GBASE-T PHY; TargetCable is needed for CrossTalk and ignored otherwise. "
    "The result goes into SelfTestResult. Usage: OEMVDSelfTest -OEMVDparams TestType=\"CrossTalk\", "
    "SourceCable=\"PairA\", TargetCable=\"PairB\"",
    kSelfTestParams};
// No pair is chosen because one run reports on all four. The length estimates depend on the
// propagation speed assumed for the cable: a length of 50 worked out at 72 percent would be about
// 45 at 65 percent (50 * 65 / 72). NVPValue should therefore be set before the run, and the
// estimates read together with NVPUsed, since NVPValue can be changed again afterwards.
const Action kRunTDR{
    VEXO_OBJECT(ROOT_Stoneweaver_PortDiscoveryAndConfiguration_BaseT10G_RunTDR_action),
    "RunTDR",
    "do_RunTDR",
    "This command runs the cable test (TDR); the results go into the pair results, the length estimates and NVPUsed. "
    "Usage: OEMVDRunTDR",
    {}};
// The command is listed on the port whether or not the controller supports it, so its presence
// proves nothing. A client has to read IsClearCountersSupported first and treat both False and N/A
// as a no.
const Action kClearCounters{
    VEXO_OBJECT(ROOT_Stoneweaver_PortDiscoveryAndConfiguration_BaseT10G_ClearCounters_action),
    "ClearCounters",
    "do_ClearCounters",
    "This command resets the PHY counters to 0, where IsClearCountersSupported is True. Usage: OEMVDClearCounters",
    {}};

// Shared tail for the four pair results. Adjacent string literals are joined, so the leading space
// keeps the text apart from the sentence before it. It already ends with VEXO_RV20402_NA, and an
// entry using it must not add that macro again. As an example, PairAResult 2 with
// PairALengthEstimation 30 means an open pair with the break estimated at 30, whereas result 0
// with 30 means a sound pair of that length.
#define VEXO_TDR_CODES                                                                                               \
  " Codes: 0 pair OK with length estimated, 1 pair OK without estimate, 2 open, 3 short, 4 high impedance mismatch " \
  "(over 115 ohm), 5 low impedance mismatch, 6 to 9 connected to pair A to D; for 2 to 5 the distance to the fault " \
  "is estimated." VEXO_RV20402_NA

// Some values need decoding by the reader. In 10GBaseTDiagStatus the length is the top byte, so
// 0x1E000000 shifted right by 24 gives 30. The pair SNR words are centred on 0x8000: subtracting
// it turns 0x8064 into +100 and 0x7F9C into -100, in raw units. Counters split into High and Low
// properties need both halves for the whole value. The actions close the list and must be defined
// above it, because the array names them directly.
const Child kBaseT10GChildren[] = {
    Prop{"10GBaseTDiagStatus", RO, VALUE_STRING, 0, 32, "0", "", kBaseT,
         "This property is the diagnostic status word of the PHY: estimated link length (bits 31:24), link speed and "
         "advertisement bits, master/slave bits, XAUI link, auto-negotiation complete and ability, remote fault, link "
         "up and partner auto-negotiation ability." VEXO_RV20402_NA},
    Prop{"Temperature", RO, VALUE_STRING, 0, 120, "0", "", kBaseT,
         "This property is the temperature of the PHY in degrees Celsius." VEXO_RV20402_NA},
    Prop{"PHYLinkDownReason", RO, VALUE_INTEGER, 0, 5, "0", "", "handle_over_temperature",
         "This property tells why the PHY link is down: 0 none, 1 DCC, 2 FIP, 3 VNIC, 4 pause flood, 5 PHY "
         "thermal." VEXO_RV20402_NA},
    Prop{"PairASNR", RO, VALUE_STRING, 0, 32, "0", "", kBaseT,
         "This property is the signal-to-noise ratio of pair A, in offset two's complement (0x8000 = "
         "0)." VEXO_RV20402_NA},
    Prop{"PairBSNR", RO, VALUE_STRING, 0, 32, "0", "", kBaseT,
         "This property is the signal-to-noise ratio of pair B, in offset two's complement (0x8000 = "
         "0)." VEXO_RV20402_NA},
    Prop{"PairCSNR", RO, VALUE_STRING, 0, 32, "0", "", kBaseT,
         "This property is the signal-to-noise ratio of pair C, in offset two's complement (0x8000 = "
         "0)." VEXO_RV20402_NA},
    Prop{"PairDSNR", RO, VALUE_STRING, 0, 32, "0", "", kBaseT,
         "This property is the signal-to-noise ratio of pair D, in offset two's complement (0x8000 = "
         "0)." VEXO_RV20402_NA},
    Prop{"TimeSinceLinkHigh", RO, VALUE_STRING, 0, 32, "0", "", kBaseT,
         "This property is the high word of the time since link." VEXO_RV20402_NA},
    Prop{"TimeSinceLinkLow", RO, VALUE_STRING, 0, 32, "0", "", kBaseT,
         "This property is the low word of the time since link." VEXO_RV20402_NA},
    Prop{"AverageMSEPairA", RO, VALUE_STRING, 0, 32, "0", "", kBaseT,
         "This property is the average mean-square error of pair A." VEXO_RV20402_NA},
    Prop{"AverageMSEPairB", RO, VALUE_STRING, 0, 32, "0", "", kBaseT,
         "This property is the average mean-square error of pair B." VEXO_RV20402_NA},
    Prop{"AverageMSEPairC", RO, VALUE_STRING, 0, 32, "0", "", kBaseT,
         "This property is the average mean-square error of pair C." VEXO_RV20402_NA},
    Prop{"AverageMSEPairD", RO, VALUE_STRING, 0, 32, "0", "", kBaseT,
         "This property is the average mean-square error of pair D." VEXO_RV20402_NA},
    Prop{"LDPCFrameHigh", RO, VALUE_STRING, 0, 32, "0", "", kBaseT,
         "This property is the high word of the LDPC frame counter." VEXO_RV20402_NA},
    Prop{"LDPCFrameLow", RO, VALUE_STRING, 0, 32, "0", "", kBaseT,
         "This property is the low word of the LDPC frame counter." VEXO_RV20402_NA},
    Prop{"PHYCRC8High", RO, VALUE_STRING, 0, 32, "0", "", kBaseT,
         "This property is the high word of the PHY CRC-8 error counter." VEXO_RV20402_NA},
    Prop{"PHYCRC8Low", RO, VALUE_STRING, 0, 32, "0", "", kBaseT,
         "This property is the low word of the PHY CRC-8 error counter." VEXO_RV20402_NA},
    Prop{"MDIPLLEventCounter", RO, VALUE_STRING, 0, 32, "0", "", kBaseT,
         "This property is the MDI PLL event counter." VEXO_RV20402_NA},
    Prop{"10GEMIEventCounter", RO, VALUE_STRING, 0, 32, "0", "", kBaseT,
         "This property is the 10G EMI event counter." VEXO_RV20402_NA},
    Prop{"PHYFrameCounter", RO, VALUE_STRING, 0, 64, "0", "", kBaseT,
         "This property is the PHY frame counter." VEXO_RV20402_NA},
    Prop{"SelfTestResult", RO, VALUE_INTEGER, 0, 4, "", "", kInternal,
         "This property is the result code of the last SelfTest: 0 success, 1 initialisation failed, 4 "
         "failed." VEXO_RV20402_NA},
    Prop{"PairAResult", RO, VALUE_INTEGER, 0, 3, "0", "", kInternal,
         "This property is the TDR result of pair A, written by RunTDR." VEXO_TDR_CODES},
    Prop{"PairBResult", RO, VALUE_INTEGER, 0, 3, "0", "", kInternal,
         "This property is the TDR result of pair B, written by RunTDR." VEXO_TDR_CODES},
    Prop{"PairCResult", RO, VALUE_INTEGER, 0, 3, "0", "", kInternal,
         "This property is the TDR result of pair C, written by RunTDR." VEXO_TDR_CODES},
    Prop{"PairDResult", RO, VALUE_INTEGER, 0, 3, "0", "", kInternal,
         "This property is the TDR result of pair D, written by RunTDR." VEXO_TDR_CODES},
    Prop{"PairALengthEstimation", RO, VALUE_INTEGER, 0, 100, "0", "", kInternal,
         "This property is the TDR length or distance-to-fault estimate of pair A, written by RunTDR." VEXO_RV20402_NA},
    Prop{"PairBLengthEstimation", RO, VALUE_INTEGER, 0, 100, "0", "", kInternal,
         "This property is the TDR length or distance-to-fault estimate of pair B, written by RunTDR." VEXO_RV20402_NA},
    Prop{"PairCLengthEstimation", RO, VALUE_INTEGER, 0, 100, "0", "", kInternal,
         "This property is the TDR length or distance-to-fault estimate of pair C, written by RunTDR." VEXO_RV20402_NA},
    Prop{"PairDLengthEstimation", RO, VALUE_INTEGER, 0, 100, "0", "", kInternal,
         "This property is the TDR length or distance-to-fault estimate of pair D, written by RunTDR." VEXO_RV20402_NA},
    Prop{"NVPValue", RW, VALUE_STRING, 0, 100, "72", "", "handle_10baseT_nvpvalue",
         "This property is the nominal velocity of propagation of the cable used by the PHY, in "
         "percent." VEXO_RV20402_NA},
    Prop{"NVPUsed", RO, VALUE_INTEGER, 0, 100, "72", "", kInternal,
         "This property is the NVP value in force when the last RunTDR ran." VEXO_RV20402_NA},
    Prop{"IsClearCountersSupported", RO, VALUE_LIST, 4, 5, "False", "True,False", kInternal,
         "This property is True when the ClearCounters command is supported; N/A on controllers other than "
         "Tarquel."},
    kSelfTest,
    kRunTDR,
    kClearCounters,
};
// The nullptr stands where ChannelManagement names its group handler. The children here are a
// fixed set known at build time, so only their values change, whereas the channels of a port are
// rebuilt on a refresh.
const Group kBaseT10G{"BaseT10G",
                      "This group holds the diagnostics, counters, self test and cable test (TDR) of the 10GBASE-T "
                      "PHY of the port. Many values are raw PHY registers; they read N/A on an Rv20402 adapter.",
                      nullptr, kBaseT10GChildren};

// ---- ChannelManagement and Channel ----

const Group kPortChannelManagement{"ChannelManagement",
                                   "This group holds the channels (multichannel functions) of the port; a refresh "
                                   "rebuilds them from the adapter.",
                                   "group_Stoneweaver_PortDiscoveryAndConfiguration_ChannelManagement",
                                   {}};

// The range checks each percentage by itself; no field relates the minimum to the maximum or one
// channel to another. The caller has to do that sum: four channels with a minimum of 25 each use
// up the full 100 percent, so raising one to 40 means taking 15 from the others first.
constexpr Param kConfigureQoSParams[] = {
    {REQ, "MinBandwidth", VALUE_INTEGER, 0, 100, "", "This parameter is the minimum bandwidth in percent."},
    {REQ, "MaxBandwidth", VALUE_INTEGER, 0, 100, "", "This parameter is the maximum bandwidth in percent."},
};

// MinBandWidth and MaxBandWidth are read-only on the channel, so within this kind the limits
// change through this command, and both are required in one call. To alter one limit alone, read
// the other property and pass its value back unchanged.
const Action kConfigureQoS{
    VEXO_OBJECT(ROOT_Stoneweaver_PortDiscoveryAndConfiguration_ChannelManagement_Channel_ConfigureQoS_action),
    "ConfigureQoS", "do_ConfigureQoS",
    "This command sets the bandwidth limits of the channel in percent; the client does the bandwidth arithmetic. "
    "Usage: OEMVDConfigureQoS -OEMVDparams MinBandwidth=\"10\", MaxBandwidth=\"50\"",
    kConfigureQoSParams};

// LogicalLinkState and LPVID are the two writable properties. Several entries have a meaning only
// in one multichannel mode: vNICName and OuterVLANID belong to vNIC1, LogicalLinkState to vNIC2
// and QMC, so a starting value such as Disabled or 0 need not describe the real channel in another
// mode. The VLAN ranges stop at 4094 because 4095 is reserved in the 12-bit VLAN field. The
// properties spell BandWidth with a capital W, unlike the parameters of ConfigureQoS, and names
// must be used exactly as each table has them.
const Child kChannelChildren[] = {
    Prop{"FunctionNumber", RO, VALUE_INTEGER, 0, 8, "0", "", kInternal,
         "This property is the PCI function number of the function of the channel."},
    Prop{"Type", RO, VALUE_STRING, 3, 5, "NIC", "", kInternal,
         "This property is the function type of the channel: NIC, iSCSI, FCOE or NIC+RoCE."},
    Prop{"vNICName", RO, VALUE_STRING, 1, 32, "1", "", "handle_channel_vnic_name",
         "This property is the vNIC name of the function of the channel (vNIC1 mode)."},
    Prop{"LogicalLinkState", RW, VALUE_LIST, 7, 8, "Disabled", "Enabled,Disabled", "handle_LogicalLinkState",
         "This property is the logical link of the channel (vNIC2 and QMC modes)."},
    Prop{"MACAddress", RO, VALUE_STRING, 17, 17, kZeroMAC, "", kInternal,
         "This property is the MAC address of the channel."},
    Prop{"LPVID", RW, VALUE_INTEGER, 0, 4094, "2", "", "handle_LPVID", "This property is the LPVID of the channel."},
    Prop{"OuterVLANID", RO, VALUE_INTEGER, 0, 4094, "0", "", "handle_channel_outer_vlan",
         "This property is the outer VLAN identifier of the channel (vNIC1 mode)."},
    Prop{"MinBandWidth", RO, VALUE_INTEGER, 0, 100, "0", "", "handle_MinBandWidth",
         "This property is the minimum bandwidth of the channel in percent."},
    Prop{"MaxBandWidth", RO, VALUE_INTEGER, 0, 100, "0", "", "handle_MaxBandWidth",
         "This property is the maximum bandwidth of the channel in percent."},
    kConfigureQoS,
};

// ---- the port group ----

constexpr Param kBeaconParams[] = {
    {OPT, "BeaconDuration", VALUE_INTEGER, 0, 255, "", "This parameter is the time of beacon blinking in seconds."},
    {OPT, "StatusDuration", VALUE_INTEGER, 0, 255, "", "This parameter is the time of normal LED display in seconds."},
    {REQ, "BeaconState", VALUE_LIST, 7, 8, "Enabled,Disabled",
     "This parameter switches beaconing on (Enabled) or off (Disabled)."},
};
// A slash joins speeds inside one value and a comma starts the next value, so 10Gb/1Gb is a single
// choice offering two speeds. The list is split over three literals that the compiler joins; the
// comma ending each of the first two is needed, as without it 40Gb/1Gb and 40Gb/10Gb/1Gb would
// fuse into one value. The list covers every interface type together, so a value found in it may
// still not suit the port: 10Gb/1Gb/100Mb, for example, needs Auto-Negotiate on BASET_10GB_TYPE.
constexpr Param kSetPortSpeedParams[] = {
    {OPT, "Speed", VALUE_LIST, 3, 15,
     "10Mb,100Mb,1Gb,10Gb,10Gb/1Gb,10Gb/1Gb/100Mb,1Gb/100Mb,1Gb/100Mb/10Mb,100Mb/10Mb,40Gb,40Gb/10Gb,40Gb/1Gb,"
     "40Gb/10Gb/1Gb,20Gb,20Gb/1Gb,20Gb/10Gb,20Gb/10Gb/1Gb",
     "This parameter is the link speed; optional with Mode Default, which takes the speed from the SEEPROM. "
     "Supported combinations by interface type: Force 10Gb on KX4_10GB_TYPE and SFP_PLUS_10GB_TYPE; Force 1Gb on "
     "KR_10GB_TYPE, KX4_10GB_TYPE and SFP_PLUS_10GB_TYPE; Force 100Mb or 10Mb on 1 Gb port modules; Auto-Negotiate "
     "10Gb or 10Gb/1Gb on KR_10GB_TYPE, KX4_10GB_TYPE and BASET_10GB_TYPE; Auto-Negotiate 1Gb on KR_10GB_TYPE, "
     "KX4_10GB_TYPE, BASET_10GB_TYPE and 1 Gb port modules; Auto-Negotiate 100Mb or 1Gb/100Mb on BASET_10GB_TYPE and "
     "1 Gb port modules; Auto-Negotiate 10Gb/1Gb/100Mb on BASET_10GB_TYPE; Auto-Negotiate 10Mb, 1Gb/100Mb/10Mb or "
     "100Mb/10Mb on 1 Gb port modules."},
    {REQ, "Mode", VALUE_LIST, 5, 15, "Force,Auto-Negotiate,Default",
     "This parameter is the speed mode: Force, Auto-Negotiate or Default."},
    {OPT, "DACCableLength", VALUE_INTEGER, 0, 10, "",
     "This parameter is the DAC cable length in metres; it applies only to DAC cables on SFP_PLUS_10GB_TYPE with "
     "Force."},
};
// Exactly two characters are accepted, with no 0x prefix. A call names one page, so a client that
// wants both the identification data and the thresholds has to issue the command twice, once with
// A0 and once with A2.
constexpr Param kDumpTransceiverParams[] = {
    {REQ, "WireAddress", VALUE_LIST, 2, 2, "A0,A2",
     "This parameter is the 2-wire page: A0 identification and connector data (256 bytes on QSFP+), A2 alarm and "
     "warning thresholds and vendor data (SFF-8472 layout)."},
};

// Only BeaconState is required, so switching off takes BeaconState=Disabled and no durations. The
// example in the text asks for 10 seconds of blinking and 5 seconds of normal display. Where one
// port per controller may beacon, switch it off on the first port before switching it on for the
// next. The property of the same name reports the state and has a third value, Not Supported, that
// the parameter does not take.
const Action kBeacon{VEXO_OBJECT(ROOT_Stoneweaver_PortDiscoveryAndConfiguration_Beacon_action), "Beacon", "do_Beacon",
                     "This command turns beaconing of the port on or off; on SW3 only one port of a controller may "
                     "beacon at a time. Usage: OEMVDBeacon -OEMVDparams BeaconDuration=\"10\", StatusDuration=\"5\", "
                     "BeaconState=\"Enabled\"",
                     kBeaconParams};
// Mode is required even when a speed is given, since it decides how the speed is used: Force fixes
// one speed, while Auto-Negotiate can offer several. Mode=Default alone is a complete call. The
// outcome shows in the read-only properties Mode, ConfiguredSpeed and DACCableLength, which share
// one handler name, so a change to that handler touches all three.
const Action kSetPortSpeed{
    VEXO_OBJECT(ROOT_Stoneweaver_PortDiscoveryAndConfiguration_SetPortSpeed_action), "SetPortSpeed", "do_SetPortSpeed",
    "This command sets the link speed of the port. With Mode Default the speed is optional and comes from the "
    "SEEPROM; the cable length applies only to DAC cables on SFP_PLUS_10GB_TYPE with Force. Usage: OEMVDSetPortSpeed "
    "-OEMVDparams Speed=\"10Gb\", Mode=\"Force\", DACCableLength=\"3\"",
    kSetPortSpeedParams};
// Unlike SelfTest and RunTDR, this command has no matching result property among the port's
// children, so a client cannot fetch the dump later by reading the port group.
const Action kDumpTransceiverData{
    VEXO_OBJECT(ROOT_Stoneweaver_PortDiscoveryAndConfiguration_DumpTransceiverData_action), "DumpTransceiverData",
    "do_DumpTransceiverData",
    "This command dumps a 2-wire page of the transceiver: A0 identification and connector data (256 bytes on QSFP+), "
    "A2 alarm and warning thresholds and vendor data (SFF-8472 layout). Usage: OEMVDDumpTransceiverData -OEMVDparams "
    "WireAddress=\"A0\"",
    kDumpTransceiverParams};
// It takes no parameters and resets DCBX, LLDP and administrator settings together, so a client
// cannot limit it to one of them. Because the reset waits for a reboot, a successful command does
// not mean the defaults are already in use. The unusual spelling Portand recurs in the object
// name, the command name, the handler name and the usage text, and has to stay the same in all of
// them.
const Action kErasePortandDiscoveryConfiguration{
    VEXO_OBJECT(ROOT_Stoneweaver_PortDiscoveryAndConfiguration_ErasePortandDiscoveryConfiguration_action),
    "ErasePortandDiscoveryConfiguration",
    "do_ErasePortandDiscoveryConfiguration",
    "This command resets the discovery configuration of the port (DCBX, LLDP, administrator parameters) to factory "
    "defaults; it takes effect after a reboot. Usage: OEMVDErasePortandDiscoveryConfiguration",
    {}};

// Some values must be read together. While PortState is Disabled the link shows as down, so
// PhysicalLinkStatus says nothing about the cable until the port is enabled. ANSpeedsSupported and
// ForceSpeedsSupported tell which Mode and Speed suit the PHY before SetPortSpeed is called, and 0
// there rules the mode out. PHYType is given in hex although it is an integer from 0 to 255: 0x11
// is 17, and 0xFF is the upper bound. The channels are absent from the list because kChannel
// attaches them to ChannelManagement.
const Child kPortChildren[] = {
    Prop{"PortNumber", RO, VALUE_INTEGER, 0, 3, "0", "", kInternal,
         "This property is the adapter port number of this group."},
    Prop{"PortName", RO, VALUE_STRING, 1, 1, "0", "", kInternal, "This property is the name of the port."},
    Prop{"PortState", RW, VALUE_LIST, 7, 8, "Enabled", "Enabled,Disabled", "handle_PortState",
         "This property enables or disables the port; a disabled port shows link down whatever the real link is."},
    Prop{"PhysicalLinkStatus", RO, VALUE_LIST, 2, 7, "Unknown", "Up,Down,Unknown", "handle_PhysicalLinkStatus",
         "This property tells whether the physical link is up or down."},
    Prop{"PHYType", RO, VALUE_INTEGER, 0, 255, "0x0", "", "handle_PHYType",
         "This property is the PHY type code: 0x0 XAUI, 0x1 AEL_2020, 0x2 LSI_BRCM1 (Tolm pre-production board), 0x3 "
         "LSI_BRCM2 (Tolm production board), 0x4 SOLARFLARE, 0x5 AMCC_QT2025, 0x6 AMCC_QT2225, 0x7 BRCM_5931, 0x8 "
         "SW3_INTERNAL_10GB (internal 10 Gb PHY of SW3), 0x9 SW3_INTERNAL_1GB (internal 1 Gb PHY of SW3), 0xA "
         "TN_2022, 0xB MARVELL_88E1340, 0xC MARVELL_88E1322, 0xD TN_8022, 0xE MARVELL_88E1145, 0x10 BRCM_5482, 0x11 "
         "BRCM_84848 (10GBASE-T), 0x12 AQUANTIA_1103 (10GBASE-T), 0x13 MARVEL_88E1514, 0x20 PHY_TYPE_INTERNAL "
         "(internal controller PHY), 0xFF PHY_TYPE_NOT_SUPPORTED (no PHY on the board)."},
    Prop{"InterfaceType", RO, VALUE_STRING, 2, 26, "Unknown", "", kInternal,
         "This property is the interface (module) type of the port: CX4_10GB_TYPE, XFP_10GB_TYPE, SFP_1GB_TYPE, "
         "SFP_PLUS_10GB_TYPE, KR_10GB_TYPE, KX4_10GB_TYPE, BASET_10GB_TYPE, BASET_1000_TYPE, BASEX_1000_TYPE or "
         "SGMII_TYPE."},
    Prop{"BeaconState", RO, VALUE_LIST, 7, 13, "Disabled", "Enabled,Disabled,Not Supported", "handle_BeaconState",
         "This property tells whether beaconing (activity and link LEDs blinking together to locate the port) is on."},
    Prop{"TXThrottle", RW, VALUE_STRING, 1, 2, "2", "", "handle_TXThrottle",
         "This property sets the reaction to received PFC pause frames for FCoE traffic: 1 slow, 2 fast."},
    kPortChannelManagement,
    kBaseT10G,
    Prop{"FCoEWWPN", RO, VALUE_STRING, 0, 16, "0", "", "handle_FCoEWWPN",
         "This property is the FCoE world-wide port name of the port."},
    Prop{"Mode", RO, VALUE_LIST, 5, 15, "Default", "Force,Auto-Negotiate,Default", "handle_get_link_speed_properties",
         "This property is the speed mode last set by SetPortSpeed; Default takes the speed from the SEEPROM of the "
         "adapter. N/A on SW2."},
    Prop{"ConfiguredSpeed", RO, VALUE_LIST, 3, 20, "0",
         "All Supported Speeds,10Mb,100Mb,1Gb,10Gb,10Gb/1Gb,10Gb/1Gb/100Mb,1Gb/100Mb,1Gb/100Mb/10Mb,100Mb/10Mb,40Gb",
         "handle_get_link_speed_properties",
         "This property is the speed applied by the last SetPortSpeed; 0 means all supported speeds. N/A on SW2."},
    Prop{"DACCableLength", RO, VALUE_STRING, 0, 10, "0", "", "handle_get_link_speed_properties",
         "This property is the DAC cable length in metres. N/A on SW2."},
    Prop{"ANSpeedsSupported", RO, VALUE_LIST, 3, 10, "0", "0,10Mb,100Mb,1Gb,10Gb", kInternal,
         "This property lists the speeds that auto-negotiation supports on this port, alone or combined; 0 means the "
         "mode is not supported on this PHY."},
    Prop{"ForceSpeedsSupported", RO, VALUE_LIST, 3, 10, "0", "0,10Mb,100Mb,1Gb,10Gb", kInternal,
         "This property lists the speeds that can be forced, one at a time; 0 means the mode is not supported on this "
         "PHY."},
    Prop{"TxFlowControl", RW, VALUE_LIST, 7, 8, "N/A", "Enabled,Disabled", "handle_flow_control_properties",
         "This property enables the sending of flow-control frames."},
    Prop{"RxFlowControl", RW, VALUE_LIST, 7, 8, "N/A", "Enabled,Disabled", "handle_flow_control_properties",
         "This property enables the reaction to received flow-control frames."},
    Prop{"FCoELinkSpeed", RO, VALUE_LIST, 3, 13, "0 (Link Down)", kLinkSpeeds, "handle_FCoELinkSpeed",
         "This property is the link speed of the FCoE function of the port."},
    kBeacon,
    kSetPortSpeed,
    kDumpTransceiverData,
    kErasePortandDiscoveryConfiguration,
    kLLDP,
    kDCBX,
};

}  // namespace

// The port group shares the node_handle of the function group that carries
// its port: its creator hangs that same record on it after the build, without
// a copy. The builder never owns or frees a node_handle, so nothing here
// changes; the backend must free each record once, through the function
// groups, and must clear the port group's handle before any code deletes or
// purges a port group on its own (purge_nodes_within releases the handle of
// every instance it deletes).
const Kind kPortDiscoveryAndConfiguration{"initialize_PortDiscoveryAndConfiguration",
                                          "PortDiscoveryAndConfiguration",
                                          "This group is one physical port of the controller: identity, state, PHY, "
                                          "speed, flow control, FCoE values and beaconing, with its LLDP and DCBX "
                                          "subtrees.",
                                          4,
                                          &kStoneweaver,
                                          "",
                                          nullptr,
                                          kPortChildren};
// The string ChannelManagement is a path below the parent and must equal the name in
// kPortChannelManagement, whose own child list is empty. Renaming that group without changing this
// string would leave the channels without the place they name. The parent is the port kind and not
// the controller, so each channel belongs to one port.
const Kind kChannel{"initialize_Channel",
                    "Channel",
                    "This group is one channel of the port: the function, its type, link state, MAC address, VLAN and "
                    "bandwidth.",
                    16,
                    &kPortDiscoveryAndConfiguration,
                    "ChannelManagement",
                    nullptr,
                    kChannelChildren};

}  // namespace vexo::schema
