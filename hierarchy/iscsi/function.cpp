// The iSCSI function group iSCSIPhysicalHBA<n>: identity and time-outs of one
// iSCSI PCI function, its host driver, the network configuration of its port
// (IPv4, IPv6, NIC side with its vNIC), VPD, PCI identity, iSNS and the erase
// action. The initiator LogicalHBA0 is added below it by the backend.
#include "hierarchy/iscsi/iscsi_schema.h"

namespace vexo::schema {

// ---- Driver ----
namespace {
// Describes one iSCSI PCI function as a tree of constant tables, built from the innermost groups
// outwards: IPv6 goes into the TCP/IP group and vNIC into the NIC group, both of these into
// Network, and Network with Driver, VPD, PCI and iSNS into the kind at the end. A section runs
// from action objects through parameters, actions and child arrays to its group, since a name must
// be declared before an initialiser uses it. Many properties just report, and their values change
// through actions such as ConfigureIPAddress. Handlers and do_ functions are named by strings, so
// the compiler checks neither their spelling nor their existence.
const Child kDriverChildren[] = {
    Prop{"DriverName", RO, VALUE_STRING, 2, 10, "SW2ISCSI", "", kInternal,
         "This property shows the name of the host's iSCSI driver."},
    Prop{"DriverVersion", RO, VALUE_STRING, 2, 6, "2", "", kInternal,
         "This property shows the version of the active host iSCSI driver."},
};
const Group kDriver{"Driver", "This group shows the host's iSCSI initiator driver that serves the adapter.", nullptr,
                    kDriverChildren};
}  // namespace

// ---- IPv6Configuration ----
VEXO_ACTION_OBJECT(
    ROOT_Stoneweaver_iSCSIPhysicalHBA_Network_TCPIPConfiguration_IPv6Configuration_DeleteDefaultIPv6Gateway_action)
VEXO_ACTION_OBJECT(
    ROOT_Stoneweaver_iSCSIPhysicalHBA_Network_TCPIPConfiguration_IPv6Configuration_AutoAssignEnable_action)
VEXO_ACTION_OBJECT(
    ROOT_Stoneweaver_iSCSIPhysicalHBA_Network_TCPIPConfiguration_IPv6Configuration_AutoAssignDisable_action)
VEXO_ACTION_OBJECT(
    ROOT_Stoneweaver_iSCSIPhysicalHBA_Network_TCPIPConfiguration_IPv6Configuration_ConfigureIPv6Address_action)
namespace {
// With "Auto" the port forms its addresses from the prefixes that routers advertise; with "DHCP" a
// DHCPv6 server hands them out. Which one works therefore depends on what the network provides.
constexpr Param kAutoAssignEnableParams[] = {
    {REQ, "Type", VALUE_LIST, 1, 4, "Auto,DHCP",
     "This parameter selects the kind of automatic assignment: \"Auto\" for stateless address autoconfiguration or "
     "\"DHCP\" for DHCPv6."},
};
// AddressType picks the property that shows the result: 0 belongs to InitiatorLinkLocalAddress, 1
// to InitiatorRoutableAddress1 and 2 to InitiatorRoutableAddress2. A call sets a single address,
// so setting all three takes three calls.
constexpr Param kConfigureIPv6AddressParams[] = {
    {REQ, "AddressType", VALUE_LIST, 1, 1, "0,1,2",
     "This parameter selects the address to set: 0 the link-local address, 1 routable address 1, 2 routable address "
     "2."},
    {REQ, "IPAddress", VALUE_STRING, 1, 50, "",
     "This parameter is the IPv6 address as text, for example 2001:db8::10."},
};
// The DefaultIPv6Gateway row has a minimum length of 1, so an empty string is out of its range;
// clearing the gateway has a command of its own instead.
const Action kDeleteDefaultIPv6Gateway{
    VEXO_OBJECT(
        ROOT_Stoneweaver_iSCSIPhysicalHBA_Network_TCPIPConfiguration_IPv6Configuration_DeleteDefaultIPv6Gateway_action),
    "DeleteDefaultIPv6Gateway",
    "do_DeleteDefaultIPv6Gateway",
    "This command clears an IPv6 default gateway that was set by hand. Example: OEMVDDeleteDefaultIPv6Gateway",
    {}};
// IPv6State has the single value "AutoAssign" for automatic assignment, so it does not show
// whether "Auto" or "DHCP" was chosen here.
const Action kAutoAssignEnable{
    VEXO_OBJECT(ROOT_Stoneweaver_iSCSIPhysicalHBA_Network_TCPIPConfiguration_IPv6Configuration_AutoAssignEnable_action),
    "AutoAssignEnable", "do_AutoAssignEnable",
    "This command turns automatic assignment of the port's IPv6 addresses on, either stateless (\"Auto\") or through "
    "DHCPv6 (\"DHCP\"). IPv6 addresses set by hand must be deleted first. Example: OEMVDAutoAssignEnable -OEMVDparams "
    "Type=\"Auto\"",
    kAutoAssignEnableParams};
// Turning assignment off supplies no addresses in its place: ConfigureIPv6Address has to follow,
// once for each address the port needs.
const Action kAutoAssignDisable{
    VEXO_OBJECT(
        ROOT_Stoneweaver_iSCSIPhysicalHBA_Network_TCPIPConfiguration_IPv6Configuration_AutoAssignDisable_action),
    "AutoAssignDisable",
    "do_AutoAssignDisable",
    "This command turns automatic assignment of the port's IPv6 addresses off; the addresses are then set with "
    "ConfigureIPv6Address. IPv6 addresses set by hand must be deleted first. Example: OEMVDAutoAssignDisable",
    {}};
// Works on addresses alone. The default gateway is set by writing DefaultIPv6Gateway, so a
// complete manual setup needs both steps.
const Action kConfigureIPv6Address{
    VEXO_OBJECT(
        ROOT_Stoneweaver_iSCSIPhysicalHBA_Network_TCPIPConfiguration_IPv6Configuration_ConfigureIPv6Address_action),
    "ConfigureIPv6Address", "do_ConfigureIPv6Address",
    "This command sets one IPv6 address of the port. Example: OEMVDConfigureIPv6Address -OEMVDparams "
    "AddressType=\"1\",IPAddress=\"2001:db8::10\"",
    kConfigureIPv6AddressParams};

// Both routable addresses share one handler name, so the handler has to learn from the property
// which of the two is wanted. DefaultIPv6Gateway is the one row that can be written; the addresses
// change through ConfigureIPv6Address or automatic assignment. The bound of 50 leaves room for a
// full IPv6 address, which takes 8 * 4 digits and 7 colons, 39 characters.
const Child kIPv6ConfigurationChildren[] = {
    Prop{"IPv6State", RO, VALUE_LIST, 3, 10, "N/A", "N/A,AutoAssign,Static", "handle_IPv6State",
         "This property shows how the port's IPv6 addresses are assigned: \"AutoAssign\" (automatic assignment), "
         "\"Static\" (set by hand) or \"N/A\" when the firmware does not support IPv6."},
    Prop{"InitiatorLinkLocalAddress", RO, VALUE_STRING, 1, 50, "fe80::0", "", "handle_InitiatorLinkLocalAddress",
         "This property shows the link-local IPv6 address of the port, for example fe80::200:5eff:fe00:5310."},
    Prop{"InitiatorRoutableAddress1", RO, VALUE_STRING, 1, 50, "fe80::0", "", "handle_InitiatorRoutableAddress",
         "This property shows the first routable IPv6 address of the port, for example 2001:db8::10."},
    Prop{"InitiatorRoutableAddress2", RO, VALUE_STRING, 1, 50, "fe80::0", "", "handle_InitiatorRoutableAddress",
         "This property shows the second routable IPv6 address of the port, for example 2001:db8::11."},
    Prop{"DefaultIPv6Gateway", RW, VALUE_STRING, 1, 50, "fe80::0", "", "handle_DefaultIPv6Gateway",
         "This property holds the IPv6 default gateway of the port. Example value: 2001:db8::1"},
    kDeleteDefaultIPv6Gateway,
    kAutoAssignEnable,
    kAutoAssignDisable,
    kConfigureIPv6Address,
};
const Group kIPv6Configuration{
    "IPv6Configuration",
    "This group holds the IPv6 configuration of the port: state, link-local and routable addresses and default "
    "gateway.",
    nullptr, kIPv6ConfigurationChildren};
}  // namespace

// ---- TCPIPConfiguration ----
VEXO_ACTION_OBJECT(ROOT_Stoneweaver_iSCSIPhysicalHBA_Network_TCPIPConfiguration_DeleteDefaultGateway_action)
VEXO_ACTION_OBJECT(ROOT_Stoneweaver_iSCSIPhysicalHBA_Network_TCPIPConfiguration_DHCPEnable_action)
VEXO_ACTION_OBJECT(ROOT_Stoneweaver_iSCSIPhysicalHBA_Network_TCPIPConfiguration_DHCPDisable_action)
VEXO_ACTION_OBJECT(ROOT_Stoneweaver_iSCSIPhysicalHBA_Network_TCPIPConfiguration_ConfigureIPAddress_action)
VEXO_ACTION_OBJECT(ROOT_Stoneweaver_iSCSIPhysicalHBA_Network_TCPIPConfiguration_ConfigureVLAN_action)
VEXO_ACTION_OBJECT(ROOT_Stoneweaver_iSCSIPhysicalHBA_Network_TCPIPConfiguration_VLANDisable_action)
VEXO_ACTION_OBJECT(ROOT_Stoneweaver_iSCSIPhysicalHBA_Network_TCPIPConfiguration_Ping_action)
namespace {
// Address and mask are both required, so neither can be changed without stating the other. The
// longest dotted form has 4 * 3 digits and 3 dots, 15 characters, which fits the bound of 16.
constexpr Param kConfigureIPAddressParams[] = {
    {REQ, "IPAddress", VALUE_STRING, 0, 16, "",
     "This parameter is the IPv4 address in dotted decimal form, for example 192.0.2.20."},
    {REQ, "SubnetMask", VALUE_STRING, 0, 16, "",
     "This parameter is the subnet mask in dotted decimal form, for example 255.255.255.0."},
};
// A VLAN id has 12 bits, and 4095 is reserved by IEEE 802.1Q, which leaves 4094 as the highest
// usable number. The priority has 3 bits, hence 0 to 7.
constexpr Param kConfigureVLANParams[] = {
    {REQ, "VLANId", VALUE_INTEGER, 0, 4094, "", "This parameter is the VLAN id, from 0 to 4094."},
    {OPT, "Priority", VALUE_INTEGER, 0, 7, "", "This parameter is the VLAN priority, from 0 to 7. Optional."},
};
// The address is declared as VALUE_IPADDR with both bounds 0, whereas ConfigureIPAddress takes its
// address as a VALUE_STRING with a length range. The two rows are not interchangeable.
constexpr Param kPingParams[] = {
    {REQ, "IPAddress", VALUE_IPADDR, 0, 0, "", "This parameter is the IPv4 address to ping, for example 192.0.2.1."},
};
// Concerns gateways set by hand. While DHCP is on, the gateway comes from the server, and the help
// text says that the command is then refused.
const Action kDeleteDefaultGateway{
    VEXO_OBJECT(ROOT_Stoneweaver_iSCSIPhysicalHBA_Network_TCPIPConfiguration_DeleteDefaultGateway_action),
    "DeleteDefaultGateway",
    "do_DeleteDefaultGateway",
    "This command clears a default gateway that was set by hand. It is refused while DHCP is on; turning DHCP off "
    "also clears the gateway. Example: OEMVDDeleteDefaultGateway",
    {}};
const Action kDHCPEnable{
    VEXO_OBJECT(ROOT_Stoneweaver_iSCSIPhysicalHBA_Network_TCPIPConfiguration_DHCPEnable_action),
    "DHCPEnable",
    "do_DHCPEnable",
    "This command turns DHCP on for the port, so that the IPv4 address, mask and gateway come from a DHCP server. An "
    "IPv4 address set by hand must be removed first. Example: OEMVDDHCPEnable",
    {}};
// This is the first step from DHCP to a static setup: DHCPDisable, then ConfigureIPAddress, then a
// write to DefaultGateway. The gateway goes last because turning DHCP off clears it and because it
// has to lie in the subnet of the new address.
const Action kDHCPDisable{
    VEXO_OBJECT(ROOT_Stoneweaver_iSCSIPhysicalHBA_Network_TCPIPConfiguration_DHCPDisable_action),
    "DHCPDisable",
    "do_DHCPDisable",
    "This command turns DHCP off for the port; the address is then set with ConfigureIPAddress. Example: "
    "OEMVDDHCPDisable",
    {}};
const Action kConfigureIPAddress{
    VEXO_OBJECT(ROOT_Stoneweaver_iSCSIPhysicalHBA_Network_TCPIPConfiguration_ConfigureIPAddress_action),
    "ConfigureIPAddress", "do_ConfigureIPAddress",
    "This command sets a static IPv4 address and subnet mask on the port. It is refused while DHCP is on. Example: "
    "OEMVDConfigureIPAddress -OEMVDparams IPAddress=\"192.0.2.20\",SubnetMask=\"255.255.255.0\"",
    kConfigureIPAddressParams};
// VLANId, Priority and VLANEnabled are read-only, so this command is also the way to move a port
// from one VLAN to another. Priority may be left out, but VLANId must be given each time.
const Action kConfigureVLAN{
    VEXO_OBJECT(ROOT_Stoneweaver_iSCSIPhysicalHBA_Network_TCPIPConfiguration_ConfigureVLAN_action), "ConfigureVLAN",
    "do_ConfigureVLAN",
    "This command turns VLAN tagging on for the port with the given VLAN id and priority. Example: "
    "OEMVDConfigureVLAN -OEMVDparams VLANId=\"100\",Priority=\"3\"",
    kConfigureVLANParams};
// Once tagging is off, VLANId and Priority are described as empty and not as 0, because 0 lies
// within the valid range of both. A client that reads an empty value as the number 0 would lose
// that difference.
const Action kVLANDisable{VEXO_OBJECT(ROOT_Stoneweaver_iSCSIPhysicalHBA_Network_TCPIPConfiguration_VLANDisable_action),
                          "VLANDisable",
                          "do_VLANDisable",
                          "This command turns VLAN tagging off for the port. Example: OEMVDVLANDisable",
                          {}};
// A single echo request is sent, so one lost packet is reported the same way as a silent host. The
// target is an IPv4 address; the IPv6 group has no ping of its own.
const Action kPing{VEXO_OBJECT(ROOT_Stoneweaver_iSCSIPhysicalHBA_Network_TCPIPConfiguration_Ping_action), "Ping",
                   "do_Ping",
                   "This command sends one ICMP echo request from the port to the given IPv4 address and reports "
                   "whether it was answered. Example: OEMVDPing -OEMVDparams IPAddress=\"192.0.2.1\"",
                   kPingParams};

// InitiatorIPAddress, InitiatorSubnetMask and DHCPEnabled share handle_tcpip_properties, while
// DefaultGateway, the one writable row, has its own handler. The VLAN rows use kInternal. The IPv6
// group stands last as a nested child, so its path runs through TCPIPConfiguration, as the names
// of its action objects show.
const Child kTCPIPConfigurationChildren[] = {
    kRouteTable,
    kARPTable,
    Prop{"VLANId", RO, VALUE_INTEGER, 0, 4094, "0", "", kInternal,
         "This property shows the VLAN id of the interface (0 to 4094); it is empty when VLAN tagging is off. Change "
         "it with ConfigureVLAN."},
    Prop{"Priority", RO, VALUE_INTEGER, 0, 7, "0", "", kInternal,
         "This property shows the VLAN priority of the interface (0 to 7); it is empty when VLAN tagging is off. "
         "Change it with ConfigureVLAN."},
    // The list is only reported (the property is read-only); clients have always seen it spelt this way.
    Prop{"VLANEnabled", RO, VALUE_LIST, 4, 5, "False", "True,Flase", kInternal,
         "This property shows \"True\" when VLAN tagging is on and \"False\" when it is off."},
    Prop{"InitiatorIPAddress", RO, VALUE_IPADDR, 0, 16, "0.0.0.0", "", "handle_tcpip_properties",
         "This property shows the IPv4 address of the port. Change it with ConfigureIPAddress."},
    Prop{"InitiatorSubnetMask", RO, VALUE_IPADDR, 0, 255, "0.0.0.0", "", "handle_tcpip_properties",
         "This property shows the IPv4 subnet mask of the port. Change it with ConfigureIPAddress."},
    Prop{"DefaultGateway", RW, VALUE_IPADDR, 1, 64, "0.0.0.0", "", "handle_DefaultGateway",
         "This property holds the IPv4 default gateway of the port. The gateway must lie in the subnet of the port's "
         "address. Example value: 192.0.2.1"},
    Prop{"DHCPEnabled", RO, VALUE_LIST, 4, 5, "False", "True,False", "handle_tcpip_properties",
         "This property shows \"True\" when the port obtains its IPv4 address through DHCP and \"False\" otherwise. "
         "Change it with DHCPEnable and DHCPDisable."},
    kDeleteDefaultGateway,
    kDHCPEnable,
    kDHCPDisable,
    kConfigureIPAddress,
    kConfigureVLAN,
    kVLANDisable,
    kPing,
    kIPv6Configuration,
};
const Group kTCPIPConfiguration{
    "TCPIPConfiguration",
    "This group holds the IPv4 configuration of the port: address, subnet mask, default gateway, DHCP and VLAN, with "
    "the route and ARP tables of the iSCSI firmware and the IPv6 configuration.",
    nullptr, kTCPIPConfigurationChildren};
}  // namespace

// ---- NICConfiguration ----
VEXO_ACTION_OBJECT(ROOT_Stoneweaver_iSCSIPhysicalHBA_Network_NICConfiguration_RefreshNICConfig_action)
namespace {
// Bandwidths count in steps of 10 Mbit/s: 250 stands for 2.5 Gbit/s, and the upper bound 1000 for
// 10 Gbit/s. Two handlers divide the work: one serves the enabled state and the name, the other
// the VLAN id and both bandwidths.
const Child kvNICChildren[] = {
    // Reported list as clients have always seen it; the property is read-only.
    Prop{"vNICEnabled", RO, VALUE_LIST, 4, 5, "False", "True,Flase", "handle_iscsi_vnic_name_props",
         "This property shows \"True\" when the vNIC is enabled and \"False\" otherwise."},
    Prop{"vNICName", RO, VALUE_STRING, 1, 32, "1", "", "handle_iscsi_vnic_name_props",
         "This property shows the name of the vNIC."},
    Prop{"OuterVLANID", RO, VALUE_INTEGER, 0, 4094, "0", "", "handle_iscsi_vnic_stats",
         "This property shows the outer VLAN id of the vNIC."},
    Prop{"MinBandwidth", RO, VALUE_INTEGER, 0, 1000, "0", "", "handle_iscsi_vnic_stats",
         "This property shows the minimum bandwidth of the vNIC in units of 10 Mbit/s (100 means 1 Gbit/s)."},
    Prop{"MaxBandwidth", RO, VALUE_INTEGER, 10, 1000, "0", "", "handle_iscsi_vnic_stats",
         "This property shows the maximum bandwidth of the vNIC in units of 10 Mbit/s (100 means 1 Gbit/s)."},
};
const Group kvNIC{"vNIC", "This group shows the virtual NIC that carries this iSCSI function.", nullptr, kvNICChildren};

// Rereading from the adapter matters because values shown in this group may otherwise lag behind a
// change. The command takes no parameters and covers the NIC configuration of the port as a whole.
const Action kRefreshNICConfig{
    VEXO_OBJECT(ROOT_Stoneweaver_iSCSIPhysicalHBA_Network_NICConfiguration_RefreshNICConfig_action),
    "RefreshNICConfig",
    "do_RefreshNICConfig",
    "This command reads the NIC configuration properties of the port from the adapter again. Example: "
    "OEMVDRefreshNICConfig",
    {}};

// PortSpeed is the speed at the moment and PortMaxSpeed the limit of the port, each with its own
// list of texts, so a value of one need not exist in the other. The bound 13 is the length of "0
// (Link Down)" and "less than 1Mb". MAC addresses have 17 characters with either colons or
// hyphens. PermanentMACAddress is the one writable row; FactoryDefaultMACAddress stays read-only
// beside it, so the original address remains visible after an override.
const Child kNICConfigurationChildren[] = {
    kvNIC,
    Prop{"PortSpeed", RO, VALUE_LIST, 3, 13, "0 (Link Down)",
         "0 (Link Down),less than 1Mb,less than 1Gb,1Gb,10Gb,20Gb,25Gb,40Gb,100Gb", "handle_portspeed",
         "This property shows the current link speed of the port, \"0 (Link Down)\" when the link is down."},
    Prop{"PortMaxSpeed", RO, VALUE_LIST, 3, 13, "Unknown", "Unknown,less than 1Mb,less than 1Gb,1Gb,10Gb",
         "handle_NICprop", "This property shows the highest link speed the port supports."},
    Prop{"MaxMTUSize", RO, VALUE_INTEGER, 64, 9200, "8342", "", "handle_NICprop",
         "This property shows the largest MTU for iSCSI traffic on this controller, in bytes."},
    Prop{"LogicalLinkStatus", RO, VALUE_LIST, 2, 7, "Unknown", "Up,Down,Unknown", "handle_logical_link_status",
         "This property shows whether the logical link of the function is \"Up\" or \"Down\"."},
    Prop{"ActivePort", RO, VALUE_LIST, 0, 26, "Port 0", "Port 0,Port 1,None", "handle_activeport",
         "This property shows which physical port of the controller is active."},
    Prop{"MACAddress", RO, VALUE_STRING, 17, 17, "00:00:00:00:00:00", "",
         "handle_iSCSIPhysicalHBA_Network_NICConfiguration_MACAddress",
         "This property shows the current MAC address of the iSCSI port, for example 00-00-5E-00-53-10."},
    Prop{"PermanentMACAddress", RW, VALUE_STRING, 17, 17, "00:00:00:00:00:00", "",
         "handle_iSCSIPhysicalHBA_Network_NICConfiguration_PermanentMACAddress",
         "This property holds the permanent override MAC address of the iSCSI port. Write six two-digit hex bytes to "
         "change it. Example value: 00-00-5E-00-53-10"},
    Prop{"FactoryDefaultMACAddress", RO, VALUE_STRING, 17, 17, "00:00:00:00:00:00", "", kInternal,
         "This property shows the MAC address of the iSCSI port as set in the factory."},
    kRefreshNICConfig,
};
const Group kNICConfiguration{
    "NICConfiguration",
    "This group shows the NIC side of the function's network port: link speed, MTU, link state, active port and MAC "
    "addresses.",
    nullptr, kNICConfigurationChildren};

// Both groups concern the same port from two sides: the first holds the IP settings that the
// actions above change, the second mainly reports link and MAC state.
const Child kNetworkChildren[] = {kTCPIPConfiguration, kNICConfiguration};
const Group kNetwork{"Network",
                     "This group holds the TCP/IP and NIC configuration of the network port of this iSCSI function.",
                     nullptr, kNetworkChildren};
}  // namespace

// ---- VPD ----
namespace {
// Keeps the nine VPD rows identical apart from name and help, so a change of access, length or
// handler is made once. Being constexpr, it can be evaluated while the table is compiled.
constexpr Prop vpd_segment(const char* name, const char* help) {
  // The minimum of 0 and the empty default allow for a segment without data. If the segments are
  // filled in order, a dump of 600 characters takes 256 in segment 0, 256 in segment 1 and the
  // remaining 88 in segment 2, and segments 3 to 8 stay empty.
  return Prop{name, RO, VALUE_STRING, 0, 256, "", "", kInternal, help};
}
// Nine segments of 256 characters give room for 9 * 256 = 2304 characters of dump. A reader has to
// join them in the order of their numbers, since a cut can fall in the middle of a field.
const Child kVPDChildren[] = {
    vpd_segment("VPDData0", "This property shows segment 0 of the vital product data as a hex dump."),
    vpd_segment("VPDData1", "This property shows segment 1 of the vital product data as a hex dump."),
    vpd_segment("VPDData2", "This property shows segment 2 of the vital product data as a hex dump."),
    vpd_segment("VPDData3", "This property shows segment 3 of the vital product data as a hex dump."),
    vpd_segment("VPDData4", "This property shows segment 4 of the vital product data as a hex dump."),
    vpd_segment("VPDData5", "This property shows segment 5 of the vital product data as a hex dump."),
    vpd_segment("VPDData6", "This property shows segment 6 of the vital product data as a hex dump."),
    vpd_segment("VPDData7", "This property shows segment 7 of the vital product data as a hex dump."),
    vpd_segment("VPDData8", "This property shows segment 8 of the vital product data as a hex dump."),
};
const Group kVPD{"VPD",
                 "This group shows the controller's vital product data (model, serial number, release level, "
                 "features) as a hex dump, cut into nine segments because one value holds at most 256 characters.",
                 nullptr, kVPDChildren};
}  // namespace

// ---- PCI ----
VEXO_ACTION_OBJECT(ROOT_Stoneweaver_iSCSIPhysicalHBA_PCI_DumpiSCSIPCIConfigRegion_action)
namespace {
// The limits fit 4-byte registers in a space of 256 bytes: 64 * 4 = 256, and the last register
// begins at byte 252 and ends at 255. Offset and count belong together: from offset 0 there are 64
// registers to read, from offset 128 there are 32, and from offset 252 just one.
constexpr Param kDumpiSCSIPCIConfigRegionParams[] = {
    {REQ, "RegisterOffset", VALUE_INTEGER, 0, 252, "",
     "This parameter is the byte offset of the first register to read, from 0 to 252."},
    {REQ, "Count", VALUE_INTEGER, 1, 64, "", "This parameter is the number of registers to read, from 1 to 64."},
};
// The limit on the reply, not the one on Count, sets the size of a chunk. At eight hex digits per
// register, 32 registers already need 256 characters before any separators, while the 16 of the
// example need 128. The next chunk then starts at offset 16 * 4 = 64.
const Action kDumpiSCSIPCIConfigRegion{
    VEXO_OBJECT(ROOT_Stoneweaver_iSCSIPhysicalHBA_PCI_DumpiSCSIPCIConfigRegion_action), "DumpiSCSIPCIConfigRegion",
    "do_DumpiSCSIPCIConfigRegion",
    "This command returns registers of the function's PCI configuration space as hex values. Only the first 256 "
    "bytes are reachable; read them in chunks, since one reply holds at most 256 characters. Example: "
    "OEMVDDumpiSCSIPCIConfigRegion -OEMVDparams RegisterOffset=\"0\",Count=\"16\"",
    kDumpiSCSIPCIConfigRegionParams};
// The ids are plain integers, not hex text: a 16-bit id of 0xABCD appears as 43981. All seven
// identity rows are read-only and use kInternal; the dump action is there for registers that have
// no property.
const Child kPCIChildren[] = {
    Prop{"VendorID", RO, VALUE_INTEGER, 0, 65535, "0", "", kInternal,
         "This property shows the PCI vendor id of the function."},
    Prop{"DeviceID", RO, VALUE_INTEGER, 0, 65535, "0", "", kInternal,
         "This property shows the PCI device id of the function."},
    Prop{"SubsysDeviceID", RO, VALUE_INTEGER, 0, 65535, "0", "", kInternal,
         "This property shows the PCI subsystem device id of the function."},
    Prop{"SubsysVendorID", RO, VALUE_INTEGER, 0, 65535, "0", "", kInternal,
         "This property shows the PCI subsystem vendor id of the function."},
    Prop{"BusNumber", RO, VALUE_INTEGER, 0, 255, "0", "", kInternal,
         "This property shows the PCI bus number of the function."},
    Prop{"DeviceNumber", RO, VALUE_INTEGER, 0, 32, "0", "", kInternal,
         "This property shows the PCI device number of the function."},
    Prop{"FunctionNumber", RO, VALUE_INTEGER, 0, 8, "0", "", kInternal,
         "This property shows the PCI function number of the function."},
    kDumpiSCSIPCIConfigRegion,
};
const Group kPCI{"PCI", "This group shows the PCI identity of the controller's iSCSI function.", nullptr, kPCIChildren};
}  // namespace

// ---- iSCSIPhysicalHBA ----
VEXO_ACTION_OBJECT(ROOT_Stoneweaver_iSCSIPhysicalHBA_EraseConfiguration_action)
namespace {
// Both bounds are 0, so 0 is the single number in range. The instance number selects a LogicalHBA
// and not a port; a second domain would need the upper bound raised.
constexpr Param kEraseConfigurationParams[] = {
    {OPT, "LogicalHBAInstanceNumber", VALUE_INTEGER, 0, 0, "",
     "This parameter is the instance number of the LogicalHBA (domain) whose configuration is erased; 0 is the only "
     "domain. Optional."},
};
// The effect is wider than the function it is called on: the help text says that both ports of the
// controller are reset. CHAP and network settings go too, so a port with a static address needs
// ConfigureIPAddress again afterwards, and its targets have to be set up anew.
const Action kEraseConfiguration{
    VEXO_OBJECT(ROOT_Stoneweaver_iSCSIPhysicalHBA_EraseConfiguration_action), "EraseConfiguration",
    "do_EraseConfiguration",
    "This command resets the iSCSI configuration of the controller to its factory defaults on both ports: targets, "
    "SendTargets portals, login options, CHAP settings and network settings are cleared. It takes effect without a "
    "reboot. Example: OEMVDEraseConfiguration -OEMVDparams LogicalHBAInstanceNumber=\"0\"",
    kEraseConfigurationParams};

// iSCSIBIOSEnable is the one writable property at this level and the one with a named handler; the
// other six are read-only and use kInternal. LDTO and DefaultETO are in seconds, up to 3600, one
// hour. With an LDTO of 20, a link that returns after 15 seconds is not reported to the operating
// system as lost, and one that stays away for 25 seconds is. DefaultETO is a starting value that
// new targets take over. The nested groups and the erase action follow the properties.
const Child kiSCSIPhysicalHBAChildren[] = {
    Prop{"iSCSIBIOSEnable", RW, VALUE_LIST, 2, 3, "Yes", "Yes,No", "handle_iSCSIBIOSEnable",
         "This property tells whether the adapter's iSCSI boot BIOS is enabled for this function (\"Yes\" or "
         "\"No\"). Set it to \"Yes\" to enable the boot BIOS or \"No\" to disable it."},
    Prop{"PortNumber", RO, VALUE_INTEGER, 0, 3, "0", "", kInternal,
         "This property shows the physical port (0 to 3) that carries this PCI function."},
    Prop{"iSCSIVersionMin", RO, VALUE_STRING, 1, 3, "1", "", kInternal,
         "This property shows the lowest iSCSI protocol version the function supports; 1 stands for RFC 3720."},
    Prop{"iSCSIVersionMax", RO, VALUE_STRING, 1, 3, "1", "", kInternal,
         "This property shows the highest iSCSI protocol version the function supports; 1 stands for RFC 3720."},
    Prop{"MaxCDBLength", RO, VALUE_INTEGER, 6, 16, "16", "", kInternal,
         "This property shows the largest SCSI command descriptor block (CDB) the controller accepts, in bytes."},
    Prop{"LDTO", RO, VALUE_INTEGER, 0, 3600, "20", "", kInternal,
         "This property shows the link-down time-out (LDTO) in seconds: how long the iSCSI driver waits before it "
         "reports a lost link to the operating system."},
    Prop{"DefaultETO", RO, VALUE_INTEGER, 0, 3600, "30", "", kInternal,
         "This property shows the default extended time-out (ETO) of the controller in seconds, which new targets "
         "take as their ETO."},
    kDriver,
    kNetwork,
    kVPD,
    kPCI,
    kiSNS,
    kEraseConfiguration,
};
}  // namespace

// parent: a Stoneweaver instance, 8 slots
constinit const Kind kiSCSIPhysicalHBA{
    "initialize_iSCSIPhysicalHBA",
    "iSCSIPhysicalHBA",
    "This group represents one iSCSI PCI function of the controller: its identity and time-outs, the host driver, the "
    "network configuration of its port, the VPD, the PCI identity and the iSNS settings. The iSCSI initiator of the "
    "function is the group LogicalHBA0 below it.",
    8,
    &kStoneweaver,
    "",
    nullptr,
    kiSCSIPhysicalHBAChildren};

}  // namespace vexo::schema
