// Tables the iSCSI firmware keeps per function, mirrored below
// iSCSIPhysicalHBA<n>: the route table, the ARP table and the iSNS servers.
// Each has a static group with the actions on the table and an instance kind
// with one instance per entry, rebuilt by the backend from the firmware.
#include "hierarchy/iscsi/iscsi_schema.h"

namespace vexo::schema {

// ---- RouteTable and RouteTableEntry ----
VEXO_ACTION_OBJECT(ROOT_Stoneweaver_iSCSIPhysicalHBA_Network_TCPIPConfiguration_RouteTable_AddRouteTableEntry_action)
VEXO_ACTION_OBJECT(ROOT_Stoneweaver_iSCSIPhysicalHBA_Network_TCPIPConfiguration_RouteTable_DeleteRouteTableEntry_action)
VEXO_ACTION_OBJECT(
    ROOT_Stoneweaver_iSCSIPhysicalHBA_Network_TCPIPConfiguration_RouteTable_RefreshRouteTableEntry_action)
namespace {
constexpr Param kAddRouteTableEntryParams[] = {
    {REQ, "Destination", VALUE_IPADDR, 0, 16, "",
     "This parameter is the destination address of the route, for example 198.51.100.0."},
    {REQ, "SubnetMask", VALUE_SUBNETMASK, 0, 255, "",
     "This parameter is the destination mask of the route, for example 255.255.255.0."},
    {REQ, "Gateway", VALUE_IPADDR, 1, 64, "",
     "This parameter is the gateway address of the route, for example 192.0.2.1."},
};
// The bound 1023 is the last slot of kRouteTableEntry, which has 1024 slots counted from 0. The
// two numbers have to change together, or some entries could not be named for deletion.
constexpr Param kDeleteRouteTableEntryParams[] = {
    {REQ, "InstanceNumber", VALUE_INTEGER, 0, 1023, "",
     "This parameter is the instance number of the RouteTableEntry to delete, from 0 to 1023."},
};
// VEXO_OBJECT takes the name that VEXO_ACTION_OBJECT declares above. The action name and the do_
// name are plain strings, so the compiler does not check that they fit the object or each other.
const Action kAddRouteTableEntry{
    VEXO_OBJECT(ROOT_Stoneweaver_iSCSIPhysicalHBA_Network_TCPIPConfiguration_RouteTable_AddRouteTableEntry_action),
    "AddRouteTableEntry", "do_AddRouteTableEntry",
    "This command adds a static route and rebuilds the route entries. A route that already exists on the controller "
    "is refused; static routes survive reboots until they are deleted. Example: OEMVDAddRouteTableEntry -OEMVDparams "
    "Destination=\"198.51.100.0\",SubnetMask=\"255.255.255.0\",Gateway=\"192.0.2.1\"",
    kAddRouteTableEntryParams};
// The route is chosen by instance number, not by address. Since the entries are rebuilt
// afterwards, a number noted before the call should be looked up again before the next delete.
const Action kDeleteRouteTableEntry{
    VEXO_OBJECT(ROOT_Stoneweaver_iSCSIPhysicalHBA_Network_TCPIPConfiguration_RouteTable_DeleteRouteTableEntry_action),
    "DeleteRouteTableEntry", "do_DeleteRouteTableEntry",
    "This command deletes the route shown as RouteTableEntry<n> and rebuilds the route entries. Example: "
    "OEMVDDeleteRouteTableEntry -OEMVDparams InstanceNumber=\"0\"",
    kDeleteRouteTableEntryParams};
// The empty braces mean that the action takes no parameters. It changes no route in the firmware;
// it is needed because the mirrored table is otherwise kept from start-up, so a change made
// elsewhere would not show.
const Action kRefreshRouteTableEntry{
    VEXO_OBJECT(ROOT_Stoneweaver_iSCSIPhysicalHBA_Network_TCPIPConfiguration_RouteTable_RefreshRouteTableEntry_action),
    "RefreshRouteTableEntry",
    "do_RefreshRouteTableEntry",
    "This command reads the route table from the firmware again and rebuilds the route entries. Example: "
    "OEMVDRefreshRouteTableEntry",
    {}};
// The actions belong to the table's static group and not to an entry, so a route can be added
// while there is no entry at all. This is also why the delete action needs an instance number.
const Child kRouteTableChildren[] = {kAddRouteTableEntry, kDeleteRouteTableEntry, kRefreshRouteTableEntry};

// Destination, SubnetMask and Gateway have the names, types and bounds of the parameters of
// AddRouteTableEntry, so the values of an entry can be used to add it again. No row is writable:
// changing a route takes a delete and an add.
const Child kRouteTableEntryChildren[] = {
    Prop{"Destination", RO, VALUE_IPADDR, 0, 16, "0.0.0.0", "", kInternal,
         "This property shows the destination address of the route."},
    Prop{"SubnetMask", RO, VALUE_SUBNETMASK, 0, 255, "255.255.255.0", "", kInternal,
         "This property shows the destination mask of the route."},
    Prop{"Gateway", RO, VALUE_IPADDR, 1, 64, "0.0.0.0", "", kInternal, "This property shows the gateway of the route."},
};
}  // namespace

// The limit of 16 static routes and the 1024 slots of RouteTableEntry are different things: the
// first is shared by all functions of a controller, the second applies to the table of one
// function.
constinit const Group kRouteTable{
    "RouteTable",
    "This group holds the route table of the iSCSI firmware, read at start-up and kept until it is refreshed. At "
    "most 16 static routes serve all iSCSI functions of one controller.",
    nullptr, kRouteTableChildren};

// parent: the RouteTable group of an iSCSIPhysicalHBA instance, 1024 slots
constinit const Kind kRouteTableEntry{
    "initialize_RouteTableEntry",
    "RouteTableEntry",
    "This group shows one route of the iSCSI firmware's route table as it was read from the firmware.",
    1024,
    &kiSCSIPhysicalHBA,
    "Network/TCPIPConfiguration/RouteTable",
    nullptr,
    kRouteTableEntryChildren};

// ---- ARPTable and ARPTableEntry ----
VEXO_ACTION_OBJECT(ROOT_Stoneweaver_iSCSIPhysicalHBA_Network_TCPIPConfiguration_ARPTable_AddARPTableEntry_action)
VEXO_ACTION_OBJECT(ROOT_Stoneweaver_iSCSIPhysicalHBA_Network_TCPIPConfiguration_ARPTable_DeleteARPTableEntry_action)
VEXO_ACTION_OBJECT(ROOT_Stoneweaver_iSCSIPhysicalHBA_Network_TCPIPConfiguration_ARPTable_RefreshARPTableEntry_action)
namespace {
// Both bounds of MACAddress are 17 because the text has a fixed length: six pairs of hex digits
// make 12 characters, and five separators bring it to 17.
constexpr Param kAddARPTableEntryParams[] = {
    {REQ, "IPAddress", VALUE_IPADDR, 0, 16, "",
     "This parameter is the IPv4 address of the entry, for example 192.0.2.30."},
    {REQ, "MACAddress", VALUE_STRING, 17, 17, "",
     "This parameter is the MAC address of the entry, 17 characters, for example 00-00-5E-00-53-30."},
};
// The bound 63 is the last of the 64 slots of kARPTableEntry and has to follow any change to that
// count.
constexpr Param kDeleteARPTableEntryParams[] = {
    {REQ, "InstanceNumber", VALUE_INTEGER, 0, 63, "",
     "This parameter is the instance number of the ARPTableEntry to delete, from 0 to 63."},
};
// The parameters are attached as a separate array, so the example in the help text is not checked
// against them; a renamed parameter has to be corrected in both places.
const Action kAddARPTableEntry{
    VEXO_OBJECT(ROOT_Stoneweaver_iSCSIPhysicalHBA_Network_TCPIPConfiguration_ARPTable_AddARPTableEntry_action),
    "AddARPTableEntry", "do_AddARPTableEntry",
    "This command adds an entry to the ARP table of the iSCSI firmware and rebuilds the ARP entries. Example: "
    "OEMVDAddARPTableEntry -OEMVDparams IPAddress=\"192.0.2.30\",MACAddress=\"00-00-5E-00-53-30\"",
    kAddARPTableEntryParams};
// The action knows the entry by its number only, so the caller should read IPAddress of that
// ARPTableEntry first to be sure of deleting the right one.
const Action kDeleteARPTableEntry{
    VEXO_OBJECT(ROOT_Stoneweaver_iSCSIPhysicalHBA_Network_TCPIPConfiguration_ARPTable_DeleteARPTableEntry_action),
    "DeleteARPTableEntry", "do_DeleteARPTableEntry",
    "This command deletes the entry shown as ARPTableEntry<n> and rebuilds the ARP entries. Example: "
    "OEMVDDeleteARPTableEntry -OEMVDparams InstanceNumber=\"0\"",
    kDeleteARPTableEntryParams};
// Without parameters the action covers the whole table, not a single entry; there is no action
// that reads just one address again.
const Action kRefreshARPTableEntry{
    VEXO_OBJECT(ROOT_Stoneweaver_iSCSIPhysicalHBA_Network_TCPIPConfiguration_ARPTable_RefreshARPTableEntry_action),
    "RefreshARPTableEntry",
    "do_RefreshARPTableEntry",
    "This command reads the ARP table from the firmware again and rebuilds the ARP entries. Example: "
    "OEMVDRefreshARPTableEntry",
    {}};
// The layout follows the route table: add, delete and refresh stand on the static group, while the
// entries below it carry properties only.
const Child kARPTableChildren[] = {kAddARPTableEntry, kDeleteARPTableEntry, kRefreshARPTableEntry};

// The default MAC address is written with colons and the example of AddARPTableEntry with hyphens.
// Both forms have 17 characters, so the length bounds fit either; code that compares addresses has
// to allow for the separator.
const Child kARPTableEntryChildren[] = {
    Prop{"IPAddress", RO, VALUE_IPADDR, 0, 16, "0.0.0.0", "", kInternal,
         "This property shows the IPv4 address of the ARP entry."},
    Prop{"MACAddress", RO, VALUE_STRING, 17, 17, "00:00:00:00:00:00", "", kInternal,
         "This property shows the MAC address of the ARP entry."},
};
}  // namespace

// kARPTableEntry refers to its place by the path "Network/TCPIPConfiguration/ARPTable", whose last
// part is this group's name. The path is a plain string, so a new name here has to be entered
// there by hand.
constinit const Group kARPTable{
    "ARPTable",
    "This group holds the ARP table of the iSCSI firmware, read at start-up and kept until it is refreshed.", nullptr,
    kARPTableChildren};

// parent: the ARPTable group of an iSCSIPhysicalHBA instance, 64 slots
constinit const Kind kARPTableEntry{
    "initialize_ARPTableEntry",
    "ARPTableEntry",
    "This group shows one entry of the iSCSI firmware's ARP table as it was read from the firmware; "
    "RefreshARPTableEntry reads it again.",
    64,
    &kiSCSIPhysicalHBA,
    "Network/TCPIPConfiguration/ARPTable",
    nullptr,
    kARPTableEntryChildren};

// ---- iSNS and iSNSServer ----
VEXO_ACTION_OBJECT(ROOT_Stoneweaver_iSCSIPhysicalHBA_iSNS_DiscoveryiSNSThruDHCP_action)
VEXO_ACTION_OBJECT(ROOT_Stoneweaver_iSCSIPhysicalHBA_iSNS_ConfigureiSNSServer_action)
VEXO_ACTION_OBJECT(ROOT_Stoneweaver_iSCSIPhysicalHBA_iSNS_DeleteiSNSServer_action)
namespace {
// PortNum is the one optional parameter among the actions of the three tables. It is named
// differently from the property that shows the port, PortNumber, so a script cannot use one name
// for both.
constexpr Param kConfigureiSNSServerParams[] = {
    {REQ, "IPAddress", VALUE_IPADDR, 0, 0, "",
     "This parameter is the IPv4 address of the iSNS server, for example 192.0.2.40."},
    {OPT, "PortNum", VALUE_INTEGER, 1024, 65535, "",
     "This parameter is the TCP port of the iSNS server, from 1024 to 65535 (3205 when left out). Optional."},
};
// The numbers 0 to 3 are the four slots of kiSNSServer; the bound and the slot count belong
// together.
constexpr Param kDeleteiSNSServerParams[] = {
    {REQ, "InstanceNumber", VALUE_INTEGER, 0, 3, "",
     "This parameter is the instance number of the iSNSServer to delete, from 0 to 3."},
};
// The action takes no address, since DHCP supplies it. What it finds shares the four iSNSServer
// slots of the function with servers configured by hand.
const Action kDiscoveryiSNSThruDHCP{
    VEXO_OBJECT(ROOT_Stoneweaver_iSCSIPhysicalHBA_iSNS_DiscoveryiSNSThruDHCP_action),
    "DiscoveryiSNSThruDHCP",
    "do_DiscoveryiSNSThruDHCP",
    "This command looks for iSNS servers through DHCP and adds the servers it finds. Example: "
    "OEMVDDiscoveryiSNSThruDHCP",
    {}};
// Because the server has to answer, the function needs a working network setup before this action
// can succeed. Leaving PortNum out of the example gives the same result, as 3205 is the port used
// in that case.
const Action kConfigureiSNSServer{
    VEXO_OBJECT(ROOT_Stoneweaver_iSCSIPhysicalHBA_iSNS_ConfigureiSNSServer_action), "ConfigureiSNSServer",
    "do_ConfigureiSNSServer",
    "This command configures an iSNS server in the adapter; it succeeds only when the server answers. Port 3205 is "
    "used when no port is given. Example: OEMVDConfigureiSNSServer -OEMVDparams "
    "IPAddress=\"192.0.2.40\",PortNum=\"3205\"",
    kConfigureiSNSServerParams};
// The rows of an iSNSServer are read-only, so moving to another address or port means deleting the
// server here and configuring it again.
const Action kDeleteiSNSServer{
    VEXO_OBJECT(ROOT_Stoneweaver_iSCSIPhysicalHBA_iSNS_DeleteiSNSServer_action), "DeleteiSNSServer",
    "do_DeleteiSNSServer",
    "This command deletes the iSNS server shown as iSNSServer<n>. Example: OEMVDDeleteiSNSServer -OEMVDparams "
    "InstanceNumber=\"0\"",
    kDeleteiSNSServerParams};
// iSNSEnabled is the one writable property in these tables and names a handler of its own instead
// of kInternal. The three actions work on the server list and are separate from this switch.
const Child kiSNSChildren[] = {
    Prop{"iSNSEnabled", RW, VALUE_LIST, 1, 3, "No", "Yes,No", "handle_discoveryparams",
         "This property tells whether iSNS discovery is on (\"Yes\") or off (\"No\"). Set it to \"Yes\" to turn iSNS "
         "discovery on."},
    kDiscoveryiSNSThruDHCP,
    kConfigureiSNSServer,
    kDeleteiSNSServer,
};

// PortNumber has the bounds of the PortNum parameter, 1024 to 65535, and its default 3205 is the
// port that ConfigureiSNSServer uses when none is given. These values should stay in step.
const Child kiSNSServerChildren[] = {
    Prop{"IPAddress", RO, VALUE_IPADDR, 0, 0, "0.0.0.0", "", kInternal,
         "This property shows the IPv4 address of the iSNS server."},
    Prop{"PortNumber", RO, VALUE_INTEGER, 1024, 65535, "3205", "", kInternal,
         "This property shows the TCP port of the iSNS server."},
};
}  // namespace

// Unlike the route and ARP groups, this one passes a name, "group_iSNS", where they pass null. The
// group's own name is also the whole path in kiSNSServer, so the two strings must stay equal.
constinit const Group kiSNS{
    "iSNS", "This group holds the iSNS discovery settings of the function and the iSNS servers known to the adapter.",
    "group_iSNS", kiSNSChildren};

// parent: the iSNS group of an iSCSIPhysicalHBA instance, 4 slots
constinit const Kind kiSNSServer{"initialize_iSNSServer",
                                 "iSNSServer",
                                 "This group shows one iSNS server known to the adapter.",
                                 4,
                                 &kiSCSIPhysicalHBA,
                                 "iSNS",
                                 nullptr,
                                 kiSNSServerChildren};

}  // namespace vexo::schema
