// The NIC side of a controller: NICPhysicalHBA (one NIC PCI function, with
// VPD, vNIC, NetworkBootConfiguration, CIM, PCI and Driver) and NICLogicalHBA
// (one SR-IOV virtual function of it).
#include "hierarchy/controller_tables.h"

namespace vexo::schema {

// Each action needs its object named here, outside the unnamed namespace, and the identical name
// in the VEXO_OBJECT of its Action row. The name spells the path through the tree:
// DumpNICPCIConfigRegion sits in the PCI group of NICPhysicalHBA, so both parts come before it.
// Moving an action to another group means changing the name in both places.
VEXO_ACTION_OBJECT(ROOT_Stoneweaver_NICPhysicalHBA_EraseNICConfiguration_action)
VEXO_ACTION_OBJECT(ROOT_Stoneweaver_NICPhysicalHBA_NetworkBootConfiguration_SetNetworkBoot_action)
VEXO_ACTION_OBJECT(ROOT_Stoneweaver_NICPhysicalHBA_NetworkBootConfiguration_ConfigureVLAN_action)
VEXO_ACTION_OBJECT(ROOT_Stoneweaver_NICPhysicalHBA_PCI_DumpNICPCIConfigRegion_action)

namespace {

// This is the starting value of the MAC rows in this file. It is a full 17-character address
// because those rows set both length bounds to 17, which an empty text would not meet.
constexpr const char* kZeroMAC = "00:00:00:00:00:00";

// ---- VPD ----

constexpr const char* kVpdHelp =
    "This property is one segment of the VPD of the controller as a hex dump; the VPD is split because one value "
    "holds at most 256 bytes.";
// Nine segments of at most 256 characters give room for 9 * 256 = 2304 characters. The lower bound
// is 0, so a segment past the end of the data can stay empty. The rows share one help text, and
// only the digit in the name tells a reader the order in which to join them.
const Child kVPDChildren[] = {
    Prop{"VPDData0", RO, VALUE_STRING, 0, 256, "", "", kInternal, kVpdHelp},
    Prop{"VPDData1", RO, VALUE_STRING, 0, 256, "", "", kInternal, kVpdHelp},
    Prop{"VPDData2", RO, VALUE_STRING, 0, 256, "", "", kInternal, kVpdHelp},
    Prop{"VPDData3", RO, VALUE_STRING, 0, 256, "", "", kInternal, kVpdHelp},
    Prop{"VPDData4", RO, VALUE_STRING, 0, 256, "", "", kInternal, kVpdHelp},
    Prop{"VPDData5", RO, VALUE_STRING, 0, 256, "", "", kInternal, kVpdHelp},
    Prop{"VPDData6", RO, VALUE_STRING, 0, 256, "", "", kInternal, kVpdHelp},
    Prop{"VPDData7", RO, VALUE_STRING, 0, 256, "", "", kInternal, kVpdHelp},
    Prop{"VPDData8", RO, VALUE_STRING, 0, 256, "", "", kInternal, kVpdHelp},
};
// A Group has no parent and no slot count, unlike a Kind: it exists once per function and gets its
// place by being listed in kNICPhysicalHBAChildren.
const Group kVPD{"VPD", "This group holds the vital product data of the controller as hex-dump segments.", nullptr,
                 kVPDChildren};

// ---- vNIC ----

const Child kvNICChildren[] = {
    Prop{"vNICEnabled", RO, VALUE_LIST, 4, 5, "False", "True,Flase", "handle_nic_vnic_name_props",
         "This property tells whether this vNIC is enabled (True or False)."},
    Prop{"vNICName", RO, VALUE_STRING, 1, 32, "1", "", "handle_nic_vnic_name_props",
         "This property is the name of the vNIC."},
    Prop{"OuterVLANID", RO, VALUE_INTEGER, 0, 4094, "0", "", "handle_nic_vnic_stats",
         "This property is the outer VLAN identifier of the vNIC."},
    Prop{"MinBandwidth", RO, VALUE_INTEGER, 0, 1000, "0", "", "handle_nic_vnic_stats",
         "This property is the minimum bandwidth of the vNIC in units of 10 Mb/s (100 = 1 Gb/s)."},
    Prop{"MaxBandwidth", RO, VALUE_INTEGER, 10, 1000, "0", "", "handle_nic_vnic_stats",
         "This property is the maximum bandwidth of the vNIC in units of 10 Mb/s (100 = 1 Gb/s)."},
};
// The rows of this group are all RO. Two handler names serve five rows, one for the enabled state
// and the name, the other for the VLAN and both bandwidths, so a change to either handler affects
// several properties. The bandwidths count steps of 10 Mb/s: the upper bound 1000 is 10 Gb/s.
const Group kvNIC{"vNIC", "This group holds the virtual-NIC (multichannel) settings of the function.", nullptr,
                  kvNICChildren};

// ---- NetworkBootConfiguration ----

constexpr Param kSetNetworkBootParams[] = {
    {REQ, "NetworkBootState", VALUE_LIST, 7, 8, "Enabled,Disabled",
     "This parameter switches network boot on (Enabled) or off (Disabled)."},
    {OPT, "NetworkBootMethod", VALUE_LIST, 3, 4, "PXE,iBFT",
     "This parameter is the boot method, PXE or iBFT; it matters only with Enabled, and iBFT is offered only on "
     "Velkor controllers."},
};
// The upper bounds are the largest values of the VLAN tag fields: 12 bits for the identifier give
// 4095 and 3 bits for the priority give 7. VLANId is REQ even for switching the VLAN off, which is
// done by passing 0.
constexpr Param kConfigureVLANParams[] = {
    {REQ, "VLANId", VALUE_INTEGER, 0, 4095, "", "This parameter is the boot VLAN identifier; 0 disables the VLAN."},
    {OPT, "Priority", VALUE_INTEGER, 0, 7, "", "This parameter is the boot VLAN priority."},
};

// NetworkBootMethod is OPT because it has no meaning when the state is Disabled. The list accepts
// iBFT for every controller, since a parameter row cannot express the Velkor condition; that limit
// is stated in the help texts only.
const Action kSetNetworkBoot{
    VEXO_OBJECT(ROOT_Stoneweaver_NICPhysicalHBA_NetworkBootConfiguration_SetNetworkBoot_action), "SetNetworkBoot",
    "do_SetNetworkBoot",
    "This command configures the network boot of the function. The method matters only with Enabled; iBFT only on "
    "Velkor controllers. Usage: OEMVDSetNetworkBoot -OEMVDparams NetworkBootState=\"Enabled\", "
    "NetworkBootMethod=\"PXE\"",
    kSetNetworkBootParams};
// The handler name is not simply do_ plus the command name, as it is for SetNetworkBoot; it
// carries the whole path. Handler names therefore have to be copied from the row and not derived
// from the command.
const Action kConfigureVLAN{
    VEXO_OBJECT(ROOT_Stoneweaver_NICPhysicalHBA_NetworkBootConfiguration_ConfigureVLAN_action), "ConfigureVLAN",
    "do_NICPhysicalHBA_NetworkBootConfiguration_ConfigureVLAN",
    "This command sets the boot VLAN and its priority. Usage: OEMVDConfigureVLAN -OEMVDparams VLANId=\"100\", "
    "Priority=\"3\"",
    kConfigureVLANParams};

// The boot method, boot state and VLAN rows are RO and are changed through the two actions at the
// end, which take the related values in one call: VLANId="100" and Priority="3" go together.
// VolatileMACAddress is the exception, RW and written directly. Rows sharing a handler come in the
// same pairs as the action parameters.
const Child kNetworkBootChildren[] = {
    Prop{"AvailableNetworkBootMethods", RO, VALUE_LIST, 3, 4, "PXE", "PXE,iBFT", "handle_AvailableNetworkBootMethods",
         "This property lists the network boot methods the adapter offers."},
    Prop{"NetworkBootMethod", RO, VALUE_LIST, 3, 4, "PXE", "PXE,iBFT", "handle_networkboot_config",
         "This property is the configured network boot method."},
    Prop{"NetworkBootState", RO, VALUE_LIST, 2, 3, "Enabled", "Enabled,Disabled", "handle_networkboot_config",
         "This property is the configured network boot state."},
    Prop{"VolatileMACAddress", RW, VALUE_STRING, 17, 17, kZeroMAC, "", "handle_VolatileMACAddress",
         "This property is the semi-volatile MAC address: it is kept across function, firmware and PCI resets and "
         "lost at a power cycle."},
    Prop{"VLANId", RO, VALUE_INTEGER, 0, 4095, "0", "", "handle_vlan_properties",
         "This property is the boot VLAN identifier; 0 means VLAN disabled."},
    Prop{"VLANPriority", RO, VALUE_INTEGER, 0, 7, "0", "", "handle_vlan_properties",
         "This property is the boot VLAN priority."},
    kSetNetworkBoot,
    kConfigureVLAN,
};
// The children are defined first because the group refers to the array, and the group in turn has
// to come before kNICPhysicalHBAChildren, which lists it.
const Group kNetworkBootConfiguration{"NetworkBootConfiguration",
                                      "This group holds the network (PXE or iBFT) boot state, the boot VLAN and the "
                                      "semi-volatile MAC address of the function.",
                                      nullptr, kNetworkBootChildren};

// ---- CIM ----

const Child kCIMChildren[] = {
    Prop{"ProtocolIfType", RO, VALUE_STRING, 1, 32, "1", "", "handle_ProtocolIfType",
         "This property is the CIM protocol interface type (layer-2 values)."},
    Prop{"LinkTechnology", RO, VALUE_STRING, 1, 32, "1", "", "handle_LinkTechnology",
         "This property is the CIM link technology."},
    Prop{"Capabilities", RO, VALUE_STRING, 1, 64, "1", "", "handle_Stoneweaver_NICPhysicalHBA_CIM_Capabilities",
         "This property lists the capabilities of the Ethernet port."},
    Prop{"EnabledCapabilities", RO, VALUE_STRING, 1, 64, "1", "", "handle_EnabledCapabilities",
         "This property lists which of those capabilities are enabled."},
};
// Each value here is text, even the interface type, so the bounds 32 and 64 are lengths and not
// numeric limits. Code that compares these properties has to compare strings.
const Group kCIM{"CIM", "This group holds the fixed CIM Ethernet-port descriptors of the interface.", nullptr,
                 kCIMChildren};

// ---- PCI ----

constexpr Param kDumpPCIParams[] = {
    {REQ, "RegisterOffset", VALUE_INTEGER, 0, 252, "",
     "This parameter is the offset of the first register within the first 256 bytes of the configuration space."},
    {REQ, "Count", VALUE_INTEGER, 1, 64, "", "This parameter is the number of registers to dump."},
};

// PCI configuration registers are four bytes wide, which explains the limits: 252 is the offset of
// the last register in 256 bytes, and 64 registers cover them all. To read the space in pieces,
// Count="16" gives 64 bytes, so offsets 0, 64, 128 and 192 cover it in four calls. The two ranges
// are separate and say nothing about the sum of offset and length.
const Action kDumpNICPCIConfigRegion{
    VEXO_OBJECT(ROOT_Stoneweaver_NICPhysicalHBA_PCI_DumpNICPCIConfigRegion_action), "DumpNICPCIConfigRegion",
    "do_DumpNICPCIConfigRegion",
    "This command gives a hex dump of Count configuration-space registers from RegisterOffset within the first 256 "
    "bytes, so that a caller limited to 256 characters can read the space in pieces. Usage: "
    "OEMVDDumpNICPCIConfigRegion -OEMVDparams RegisterOffset=\"0\", Count=\"16\"",
    kDumpPCIParams};

// The identifier rows run to 65535 because PCI vendor and device identifiers have 16 bits. The
// values are decimal integers, so an identifier usually written in hex has to be converted before
// it is compared: 0x1000 would appear as 4096.
const Child kPCIChildren[] = {
    Prop{"VendorID", RO, VALUE_INTEGER, 0, 65535, "0", "", kInternal, "This property is the PCI vendor identifier."},
    Prop{"DeviceID", RO, VALUE_INTEGER, 0, 65535, "0", "", kInternal, "This property is the PCI device identifier."},
    Prop{"SubsysDeviceID", RO, VALUE_INTEGER, 0, 65535, "0", "", kInternal,
         "This property is the PCI subsystem device identifier."},
    Prop{"SubsysVendorID", RO, VALUE_INTEGER, 0, 65535, "0", "", kInternal,
         "This property is the PCI subsystem vendor identifier."},
    Prop{"BusNumber", RO, VALUE_INTEGER, 0, 255, "0", "", kInternal, "This property is the PCI bus number."},
    Prop{"DeviceNumber", RO, VALUE_INTEGER, 0, 32, "0", "", kInternal, "This property is the PCI device number."},
    Prop{"FunctionNumber", RO, VALUE_INTEGER, 0, 8, "0", "", kInternal,
         "This property is the PCI function number of the NIC function."},
    kDumpNICPCIConfigRegion,
};
// Bus, device and function number together locate the function, so a caller matching this instance
// to a host device needs all three.
const Group kPCI{"PCI", "This group holds the PCI identity and location of the function.", nullptr, kPCIChildren};

// ---- Driver ----

const Child kDriverChildren[] = {
    Prop{"DriverName", RO, VALUE_STRING, 2, 10, "SW2NET", "", kInternal,
         "This property is the name of the NIC driver."},
    Prop{"DriverVersion", RO, VALUE_STRING, 2, 6, "2", "", kInternal,
         "This property is the version of the NIC driver."},
};
// The bounds of both rows are text lengths, so the version is a string of 2 to 6 characters and
// must not be compared as a number.
const Group kDriver{"Driver", "This group holds the name and version of the NIC driver.", nullptr, kDriverChildren};

// ---- NICPhysicalHBA ----

const Action kEraseNICConfiguration{
    VEXO_OBJECT(ROOT_Stoneweaver_NICPhysicalHBA_EraseNICConfiguration_action),
    "EraseNICConfiguration",
    "do_EraseNICConfiguration",
    "This command resets the NIC boot (PXE) configuration of the port to factory defaults; it takes effect after a "
    "reboot. Usage: OEMVDEraseNICConfiguration",
    {}};

// Groups, properties and actions share this one array, and each named group or action has to be
// defined above it. Virtual functions are missing on purpose, since NICLogicalHBA is a kind with
// instances of its own. PortSpeed shows how list bounds are found: "1Gb" is the shortest choice
// with 3 characters, "0 (Link Down)" the longest with 13. Both bandwidth rows treat 0 as the whole
// bandwidth, so 0 must not be read as no traffic.
const Child kNICPhysicalHBAChildren[] = {
    kVPD,
    kvNIC,
    kNetworkBootConfiguration,
    Prop{"IsRoCEEnabled", RO, VALUE_LIST, 4, 5, "False", "True,False", "handle_IsRoCEEnabled",
         "This property tells whether RoCE runs on this NIC function (Tarquel adapters)."},
    Prop{"IsVF", RO, VALUE_LIST, 4, 5, "False", "True,False", kInternal,
         "This property is True when the library runs in a guest on an SR-IOV virtual function."},
    Prop{"PortNumber", RO, VALUE_INTEGER, 0, 3, "0", "", kInternal,
         "This property is the physical port of the function, as the firmware reports it."},
    Prop{"MTUSize", RO, VALUE_INTEGER, 64, 9000, "1500", "", "handle_nic_MTUSize",
         "This property is the current MTU of NIC traffic."},
    Prop{"MaxMTUSize", RO, VALUE_INTEGER, 64, 9000, "9000", "", kInternal, "This property is the largest MTU."},
    Prop{"LogicalLinkStatus", RO, VALUE_LIST, 2, 7, "Unknown", "Up,Down,Unknown", "handle_nic_logical_link_status",
         "This property tells whether the logical link is up or down."},
    Prop{"IfName", RO, VALUE_STRING, 1, 32, "1", "", kInternal,
         "This property is the host interface name of the function."},
    Prop{"MACAddress", RW, VALUE_STRING, 17, 17, kZeroMAC, "", "handle_NICPhysicalHBA_MACAddress",
         "This property is the current MAC address of the function."},
    Prop{"PermanentMACAddress", RW, VALUE_STRING, 17, 17, kZeroMAC, "", "handle_NICPhysicalHBA_PermanentMACAddress",
         "This property is the permanent override MAC address of the function."},
    Prop{"FactoryDefaultMACAddress", RO, VALUE_STRING, 17, 17, kZeroMAC, "", kInternal,
         "This property is the factory-set MAC address of the function."},
    Prop{"MinBitsPerSecond", RO, VALUE_INTEGER, 0, 1000, "0", "", "handle_nic_bandwidth_softcap",
         "This property is the minimum bandwidth of the function; 0 means the whole bandwidth."},
    Prop{"MaxBitsPerSecond", RO, VALUE_INTEGER, 0, 1000, "0", "", "handle_nic_bandwidth_softcap",
         "This property is the maximum bandwidth of the function; 0 means the whole bandwidth (always 0 with one NIC "
         "function per port)."},
    Prop{"PortSpeed", RO, VALUE_LIST, 3, 13, "0 (Link Down)",
         "0 (Link Down),less than 1Mb,less than 1Gb,1Gb,10Gb,20Gb,25Gb,40Gb,100Gb", "handle_portspeed",
         "This property is the current link speed."},
    Prop{"SRIOVState", RW, VALUE_LIST, 7, 8, "Disabled", "Enabled,Disabled", "handle_NICPhysicalHBA_SRIOVState",
         "This property tells whether SR-IOV is enabled or disabled (or N/A) for the function."},
    Prop{"VEPAState", RW, VALUE_LIST, 7, 8, "Disabled", "Enabled,Disabled", "handle_VEPAState",
         "This property tells whether VEPA is enabled or disabled (or N/A) for the function."},
    kEraseNICConfiguration,
    kCIM,
    kPCI,
    kDriver,
};

// ---- NICLogicalHBA ----

const Child kNICLogicalHBAChildren[] = {
    Prop{"MACAddress", RW, VALUE_STRING, 17, 17, kZeroMAC, "", "handle_niclogicalhba_macaddress",
         "This property is the current MAC address of the virtual function."},
    Prop{"VLANID", RW, VALUE_INTEGER, 0, 4094, "0", "", "handle_niclogicalhba_vlanid",
         "This property is the VLAN identifier of the virtual function."},
    Prop{"LinkStatus", RO, VALUE_LIST, 2, 7, "Up", "Up,Down", "handle_LinkStatus",
         "This property tells whether the link of the virtual function is up or down."},
    Prop{"TxRate", RW, VALUE_INTEGER, 1, 10000, "100", "", "handle_niclogicalhba_txrate",
         "This property is the transmit rate limit of the virtual function in Mb/s."},
};

}  // namespace

// The first string matches the entry point that kinds.cpp generates for this kind from
// kind_list.h, so a rename has to cover both. Up to 32 instances fit directly below one
// controller, as the empty group name shows. The record is const, which means internal linkage
// unless an extern declaration comes first; kinds.cpp takes its address, so the declaration
// reached through the included header has to stay.
const Kind kNICPhysicalHBA{"initialize_NICPhysicalHBA",
                           "NICPhysicalHBA",
                           "This group is the NIC interface of one PCI function (domain) of the controller.",
                           32,
                           &kStoneweaver,
                           "",
                           "group_NICPhysicalHBA",
                           kNICPhysicalHBAChildren};
// The parent is a NICPhysicalHBA instance, so numbering starts again for each NIC function, with
// 64 slots apiece; an instance number is unique only together with its parent. TxRate counts in
// Mb/s while the vNIC bandwidths count in steps of 10 Mb/s: 1 Gb/s is 1000 here and 100 there.
const Kind kNICLogicalHBA{"initialize_NICLogicalHBA",
                          "NICLogicalHBA",
                          "This group is one SR-IOV virtual function of the NIC function; its instance number is the "
                          "index of the virtual function.",
                          64,
                          &kNICPhysicalHBA,
                          "",
                          nullptr,
                          kNICLogicalHBAChildren};

}  // namespace vexo::schema
