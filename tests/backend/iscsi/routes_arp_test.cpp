// Static routes, ARP entries and ping of an iSCSI function against the
// simulated firmware: the bytes sent, the mirror rebuilt after each change,
// the firmware's limits and refusals, and counts the firmware overstates.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "backend/iscsi/iscsi_backend_fixture.h"
#include "backend/iscsi/routes_arp.h"
#include "sim/iscsi/network_state.h"
#include "transport/records/iscsi_network_records.h"

namespace vexo::test {
namespace {

const std::string kTcpip = "Stoneweaver0/iSCSIPhysicalHBA0/Network/TCPIPConfiguration";
const std::string kRoutes = kTcpip + "/RouteTable";
const std::string kArp = kTcpip + "/ARPTable";

std::string tcpip_of(int function) {
  return "Stoneweaver0/iSCSIPhysicalHBA" + std::to_string(function) + "/Network/TCPIPConfiguration";
}

// The defaults match what add_route sends, so a route placed straight into the firmware compares
// equal to one added through the library. The second argument changes the gateway, for tests that
// need more distinct routes than one octet can number.
vexo::sim::SimRoute route(u8 last, u8 gateway_last = 1) {
  vexo::sim::SimRoute r;
  const u8 d[4] = {198, 51, 100, last}, m[4] = {255, 255, 255, 0}, g[4] = {192, 0, 2, gateway_last};
  std::memcpy(r.destination, d, 4);
  std::memcpy(r.mask, m, 4);
  std::memcpy(r.gateway, g, 4);
  return r;
}

class RoutesArp : public IscsiBackendTest {
 protected:
  vexo::sim::IscsiNetworkState& net(size_t function = 0) { return vexo::sim::network_state(controller(), function); }
  // The mask is fixed, so routes differ by destination, gateway and function only. The strings
  // behind the c_str pointers live until act returns.
  u32 add_route(const std::string& destination, const std::string& gateway = "192.0.2.1", int function = 0) {
    return act(tcpip_of(function) + "/RouteTable/AddRouteTableEntry",
               {destination.c_str(), "255.255.255.0", gateway.c_str()});
  }
  u32 refresh_routes() { return act(kRoutes + "/RefreshRouteTableEntry"); }
  u32 refresh_arp() { return act(kArp + "/RefreshARPTableEntry"); }
  // Keeps the child groups whose name contains TableEntry and leaves out other children. The names
  // carry the instance numbers, so comparing the list checks both how many entries there are and
  // how they are numbered.
  std::vector<std::string> entries(const std::string& table) {
    std::vector<std::string> names;
    for (const std::string& n : child_groups(table))
      if (n.find("TableEntry") != std::string::npos) names.push_back(n);
    return names;
  }
  std::string route_text(int instance) {
    const std::string e = kRoutes + "/RouteTableEntry" + std::to_string(instance);
    return get(e + "/Destination") + " " + get(e + "/SubnetMask") + " " + get(e + "/Gateway");
  }
  // Payload of the last command (subsystem, opcode) in the journal.
  std::vector<u8> last_payload(u8 subsystem, u8 opcode) {
    // Later matches overwrite earlier ones. Without a match the result is an empty vector, so a
    // test checks the size before it indexes.
    std::vector<u8> p;
    for (const auto* e : sim->commands())
      if (e->subsystem() == subsystem && e->opcode() == opcode) p = e->payload;
    return p;
  }
  // The action a dump would write to bring the group back. Null comes back both for a group
  // without such an action and for a group that does not exist.
  hm_node* creating_action(const std::string& group) {
    hm_node* g = node(group);
    return g ? g->u.group->persist_action : nullptr;
  }
};

TEST_F(RoutesArp, AddedRoutesGoOnTheWireAndShowInTheMirror) {
  ASSERT_EQ(add_route("198.51.100.0"), 0u) << status().second;
  const std::vector<u8> p = last_payload(2, 11);
  ASSERT_EQ(p.size(), sizeof(route_save_params));
  // The first byte is the action: 1 adds here, and 2 deletes in a later test.
  EXPECT_EQ(p[0], 1);
  // Destination, mask and gateway start at bytes 12, 28 and 52. An IPv4 address fills the first
  // four bytes there, in the order it is written.
  const std::vector<u8> destination(p.begin() + 12, p.begin() + 16), mask(p.begin() + 28, p.begin() + 32),
      gateway(p.begin() + 52, p.begin() + 56);
  EXPECT_EQ(destination, (std::vector<u8>{198, 51, 100, 0}));
  EXPECT_EQ(mask, (std::vector<u8>{255, 255, 255, 0}));
  EXPECT_EQ(gateway, (std::vector<u8>{192, 0, 2, 1}));
  EXPECT_EQ(last_payload(2, 10).size(), 64000u) << "the fetch asks with the whole table's room";

  ASSERT_EQ(add_route("198.51.101.0", "192.0.2.2"), 0u);
  // Each add is followed by a fetch from which the mirror is rebuilt, so both routes show without
  // a refresh, numbered from 0.
  EXPECT_EQ(entries(kRoutes), (std::vector<std::string>{"RouteTableEntry0", "RouteTableEntry1"}));
  EXPECT_EQ(route_text(0), "198.51.100.0 255.255.255.0 192.0.2.1");
  EXPECT_EQ(route_text(1), "198.51.101.0 255.255.255.0 192.0.2.2");
  EXPECT_EQ(creating_action(kRoutes + "/RouteTableEntry0"), nullptr) << "routes are never persistent";
  EXPECT_EQ(net().routes.size(), 2u);
}

TEST_F(RoutesArp, TheSeventeenthRouteOfAControllerIsRefusedWith245) {
  for (int k = 0; k < 10; ++k) ASSERT_EQ(add_route("198.51.100." + std::to_string(k)), 0u) << k;
  // Ten routes on function 0 and six on function 1 make sixteen. Function 0 alone is far from the
  // limit, so the refusal that follows shows that the count runs over both functions.
  for (int k = 0; k < 6; ++k) ASSERT_EQ(add_route("203.0.113." + std::to_string(k), "192.0.2.1", 1), 0u) << k;
  EXPECT_EQ(add_route("198.51.100.200"), 1u);
  EXPECT_EQ(status(), (std::pair<u32, std::string>{245, "Failed to add route entries. Exceed maximum manual route "
                                                        "entries."}));
  // The refused add leaves both tables as they were, ten and six entries.
  EXPECT_EQ(entries(kRoutes).size(), 10u);
  EXPECT_EQ(entries(tcpip_of(1) + "/RouteTable").size(), 6u);
}

// The engine refuses malformed texts (status 6) before the handlers run; what
// it lets through and the handlers refuse is an IPv6 text where only IPv4
// serves, and a MAC text that is none.
TEST_F(RoutesArp, RoutesAndEntriesWithInvalidAddressesAreRefused) {
  struct Case {
    const char* destination;
    const char* gateway;
  };
  // Each case has one IPv6 text and leaves the other address valid, so destination and gateway are
  // checked separately.
  for (const Case& c : {Case{"fe80::1", "192.0.2.1"}, Case{"198.51.100.0", "fe80::2"}}) {
    EXPECT_EQ(act(kRoutes + "/AddRouteTableEntry", {c.destination, "255.255.255.0", c.gateway}), 1u) << c.destination;
    EXPECT_EQ(last_code(), 17u) << c.destination << " " << c.gateway;
  }
  // Both texts have the 17 characters of a proper MAC text, so a check of the length would pass
  // them. The first ends in a digit that is not hexadecimal, the second lacks its last dash.
  for (const char* mac : {"00-00-5E-00-53-3G", "00-00-5E-00-5330x"}) {
    EXPECT_EQ(act(kArp + "/AddARPTableEntry", {"192.0.2.30", mac}), 1u) << mac;
    EXPECT_EQ(last_code(), 17u) << mac;
  }
  EXPECT_EQ(act(kArp + "/AddARPTableEntry", {"fe80::30", "00-00-5E-00-53-30"}), 1u);
  EXPECT_EQ(last_code(), 17u);
  // No route save and no ARP save was sent: the refusals come before the firmware is asked.
  EXPECT_EQ(commands(2, 11) + commands(2, 9), 0u);
}

TEST_F(RoutesArp, SurvivingRoutesKeepTheirInstanceNumbers) {
  for (int k = 0; k < 3; ++k) ASSERT_EQ(add_route("198.51.100." + std::to_string(k)), 0u);
  // The routes ending in 0, 1 and 2 hold the numbers 0, 1 and 2. Deleting number 1 leaves a gap
  // and the last route stays number 2, so a number a client has noted still means the same route.
  ASSERT_EQ(act(kRoutes + "/DeleteRouteTableEntry", {"1"}), 0u) << status().second;
  EXPECT_EQ(last_payload(2, 11)[0], 2) << "action 2 deletes";
  EXPECT_EQ(entries(kRoutes), (std::vector<std::string>{"RouteTableEntry0", "RouteTableEntry2"}));
  EXPECT_EQ(route_text(2), "198.51.100.2 255.255.255.0 192.0.2.1");

  ASSERT_EQ(add_route("198.51.100.9"), 0u);
  EXPECT_EQ(route_text(1), "198.51.100.9 255.255.255.0 192.0.2.1") << "a new route takes the lowest free number";

  // The firmware changed on its own: a refresh drops what went, keeps the rest.
  net().routes.erase(net().routes.begin());
  // The firmware's first route is gone, which frees number 0, and the new route comes twice. After
  // the refresh the routes ending in 9 and 2 keep numbers 1 and 2, and both copies of the route
  // ending in 7 share number 0.
  net().routes.push_back(route(7));
  net().routes.push_back(route(7));
  ASSERT_EQ(refresh_routes(), 0u);
  EXPECT_EQ(entries(kRoutes), (std::vector<std::string>{"RouteTableEntry0", "RouteTableEntry1", "RouteTableEntry2"}));
  EXPECT_EQ(route_text(0), "198.51.100.7 255.255.255.0 192.0.2.1") << "two equal routes share one instance";
  EXPECT_EQ(route_text(2), "198.51.100.2 255.255.255.0 192.0.2.1");

  // An empty firmware table is a success and clears the mirror; it is not taken for a failed
  // fetch.
  net().routes.clear();
  EXPECT_EQ(refresh_routes(), 0u);
  EXPECT_TRUE(entries(kRoutes).empty());
}

TEST_F(RoutesArp, RouteFailuresLeaveTheirStatus) {
  ASSERT_EQ(add_route("198.51.100.0"), 0u);
  // No entry 7 exists, so the delete fails on the instance number, with a status of its own
  // instead of the one for a refused command.
  EXPECT_EQ(act(kRoutes + "/DeleteRouteTableEntry", {"7"}), 1u);
  EXPECT_EQ(status(), (std::pair<u32, std::string>{20, "Invalid instance number. Please use valid instance number."}));

  // Add and delete use the same command, so one fault makes both fail, and both leave status 129.
  sim->fail_command(2, 11, 1, 0);
  EXPECT_EQ(add_route("198.51.100.1"), 1u);
  EXPECT_EQ(status(), (std::pair<u32, std::string>{129, "Cannot add/delete route table entry."}));
  EXPECT_EQ(act(kRoutes + "/DeleteRouteTableEntry", {"0"}), 1u);
  EXPECT_EQ(last_code(), 129u);
  sim->clear_faults();

  // Now the save command works again and the fetch fails. The refresh reports it, and the one
  // route already mirrored stays.
  sim->fail_command(2, 10, 3, 0);
  EXPECT_EQ(refresh_routes(), 1u);
  EXPECT_EQ(status(), (std::pair<u32, std::string>{100, "Cannot retrieve route table entries. Application internal "
                                                        "error occurred. Please check vexo2d.log file for more "
                                                        "information."}));
  EXPECT_EQ(entries(kRoutes).size(), 1u) << "a failed fetch changes nothing";
}

// The fetch answer holds at most 999 routes whatever count it claims, and a
// negative count is none.
TEST_F(RoutesArp, RouteCountsFromTheFirmwareAreClampedToTheRecord) {
  // The controller otherwise stops at sixteen routes, so its limit is raised far above the 999
  // that one answer can hold.
  vexo::sim::route_limit(controller()) = 2000;
  // The thousand routes must differ, as equal ones would share an instance. The last octet runs
  // from 0 to 249 and the gateway goes up by one after each 250: k = 999 gives 249 with gateway
  // octet 4.
  for (int k = 0; k < 1000; ++k) net().routes.push_back(route(static_cast<u8>(k % 250), static_cast<u8>(1 + k / 250)));
  ASSERT_EQ(refresh_routes(), 0u);
  EXPECT_EQ(entries(kRoutes).size(), 999u);

  net().routes.resize(2);
  // The largest positive count is cut to 999. Behind the two real routes lie 997 entries of zeros,
  // which are equal and so share one instance: three entries in all.
  net().reported_route_count = 0x7FFFFFFF;
  ASSERT_EQ(refresh_routes(), 0u);
  // Two real routes, and the empty entries behind them as one route of zeros.
  EXPECT_EQ(entries(kRoutes).size(), 3u);

  // A count below zero is treated as an empty table, so the refresh succeeds and removes the three
  // entries.
  net().reported_route_count = -5;
  ASSERT_EQ(refresh_routes(), 0u);
  EXPECT_TRUE(entries(kRoutes).empty());
}

TEST_F(RoutesArp, DeleteAvailableRoutesEmptiesTheTable) {
  for (int k = 0; k < 5; ++k) ASSERT_EQ(add_route("198.51.100." + std::to_string(k)), 0u);
  // The route on the second function is the control: it must still be there after the first
  // function's table is emptied.
  ASSERT_EQ(add_route("203.0.113.0", "192.0.2.1", 1), 0u);
  EXPECT_EQ(VEXO_delete_available_routes(function(0)), 0u);
  EXPECT_TRUE(net(0).routes.empty());
  EXPECT_TRUE(entries(kRoutes).empty());
  EXPECT_EQ(net(1).routes.size(), 1u) << "only the given function's routes go";
  EXPECT_EQ(VEXO_delete_available_routes(function(0)), 0u) << "nothing to delete";

  // A firmware that acknowledges deletes but keeps its routes ends the erase
  // with a failure instead of deleting for ever.
  ASSERT_EQ(add_route("198.51.100.0"), 0u);
  // From here the simulation answers the save command with success without carrying it out, so the
  // route stays although the delete seems to work.
  sim->accept(2, 11);
  EXPECT_EQ(VEXO_delete_available_routes(function(0)), 1u);
  EXPECT_EQ(net(0).routes.size(), 1u);
}

TEST_F(RoutesArp, ArpEntriesShowTheirAddressAndMac) {
  ASSERT_EQ(act(kArp + "/AddARPTableEntry", {"10.0.0.5", "00-90-FA-01-02-03"}), 0u) << status().second;
  const std::vector<u8> p = last_payload(2, 9);
  ASSERT_EQ(p.size(), sizeof(arp_save_params));
  EXPECT_EQ(p[0], 1);
  // The IPv4 address sits at bytes 12 to 15 and the MAC address at bytes 34 to 39 of the save
  // record.
  EXPECT_EQ(std::vector<u8>(p.begin() + 12, p.begin() + 16), (std::vector<u8>{10, 0, 0, 5}));
  EXPECT_EQ(std::vector<u8>(p.begin() + 34, p.begin() + 40), (std::vector<u8>{0, 0x90, 0xfa, 1, 2, 3}));
  EXPECT_EQ(last_payload(2, 8).size(), 2568u);
  EXPECT_EQ(get(kArp + "/ARPTableEntry0/IPAddress"), "10.0.0.5");
  // The MAC was given in capitals and is shown in lower case, because the text is made anew from
  // the bytes the firmware returns.
  EXPECT_EQ(get(kArp + "/ARPTableEntry0/MACAddress"), "00-90-fa-01-02-03");
}

// The add that rebuilt the table is the first entry's creating action; after a
// delete or a refresh no entry has one, so a restore never replays a delete.
TEST_F(RoutesArp, OnlyAnAddIsRecordedAsCreatingAction) {
  ASSERT_EQ(act(kArp + "/AddARPTableEntry", {"192.0.2.30", "00-00-5e-00-53-30"}), 0u);
  ASSERT_EQ(act(kArp + "/AddARPTableEntry", {"192.0.2.31", "00-00-5e-00-53-31"}), 0u);
  // The node is kept so the creating action can be compared by identity, not only by being
  // present.
  hm_node* add = node(kArp + "/AddARPTableEntry");
  EXPECT_EQ(creating_action(kArp + "/ARPTableEntry0"), add);
  // The second add rebuilt the whole table, and only the first entry of it carries the action.
  EXPECT_EQ(creating_action(kArp + "/ARPTableEntry1"), nullptr);

  ASSERT_EQ(act(kArp + "/DeleteARPTableEntry", {"0"}), 0u) << status().second;
  EXPECT_EQ(last_payload(2, 9)[0], 2);
  // Unlike routes, ARP entries do not keep their numbers. With entry 0 deleted, the address ending
  // in 31 moves down and becomes entry 0.
  EXPECT_EQ(entries(kArp), (std::vector<std::string>{"ARPTableEntry0"}));
  EXPECT_EQ(get(kArp + "/ARPTableEntry0/IPAddress"), "192.0.2.31");
  EXPECT_EQ(creating_action(kArp + "/ARPTableEntry0"), nullptr);

  const std::string dump = dump_writable();
  // Had the delete been recorded as creating action, its name would stand in the dump and a
  // restore would run it.
  EXPECT_EQ(dump.find("DeleteARPTableEntry"), std::string::npos) << dump;

  ASSERT_EQ(act(kArp + "/AddARPTableEntry", {"192.0.2.32", "00-00-5e-00-53-32"}), 0u);
  // The add sets the action again, and the refresh right after it must clear it.
  ASSERT_EQ(refresh_arp(), 0u);
  EXPECT_EQ(creating_action(kArp + "/ARPTableEntry0"), nullptr);
}

// An added entry comes back through a dump and its restore into a fresh
// library on a fresh adapter: its add is replayed, the firmware holds it again.
TEST_F(RoutesArp, AnAddedArpEntryComesBackThroughRestore) {
  ASSERT_EQ(act(kArp + "/AddARPTableEntry", {"192.0.2.30", "00-00-5e-00-53-30"}), 0u);
  const std::string dump = dump_writable();
  VEXO_exit();
  // Starts over with a new simulated adapter. net() looks the controller up on each call, so from
  // here it means the new one, and the empty ARP list proves that the entry found later comes from
  // the restore.
  start(fixture());
  ASSERT_TRUE(net().arp.empty());
  EXPECT_EQ(restore(dump), 0u) << status().second;
  ASSERT_EQ(net().arp.size(), 1u);
  EXPECT_EQ(get(kArp + "/ARPTableEntry0/MACAddress"), "00-00-5e-00-53-30");
  // A second dump equal to the first shows that the replayed add is recorded again, so the entry
  // would outlast another round too.
  EXPECT_EQ(dump_writable(), dump);
}

TEST_F(RoutesArp, ArpCountsBeyondTheRecordChangeNothing) {
  ASSERT_EQ(act(kArp + "/AddARPTableEntry", {"192.0.2.30", "00-00-5e-00-53-30"}), 0u);
  // The record has room for 64 entries. A count of 65 makes the refresh fail and keeps the mirror,
  // whereas a route count that is too large is cut down and accepted.
  net().reported_arp_count = 65;
  EXPECT_EQ(refresh_arp(), 1u);
  EXPECT_EQ(entries(kArp).size(), 1u);
  // The firmware holds one entry but claims 64. The 63 blank ones are each shown as an entry of
  // their own; there is no merging of equal entries as with routes.
  net().reported_arp_count = 64;
  ASSERT_EQ(refresh_arp(), 0u);
  EXPECT_EQ(entries(kArp).size(), 64u) << "the whole record is read, no further";
  net().reported_arp_count = -3;
  ASSERT_EQ(refresh_arp(), 0u);
  EXPECT_TRUE(entries(kArp).empty()) << "a negative count is none";
  // Takes the forced count away, so the firmware reports its real number of entries again and the
  // last step tests a truthful empty table.
  net().reported_arp_count.reset();
  ASSERT_EQ(act(kArp + "/AddARPTableEntry", {"192.0.2.30", "00-00-5e-00-53-30"}), 0u);
  net().arp.clear();
  ASSERT_EQ(refresh_arp(), 0u);
  EXPECT_TRUE(entries(kArp).empty());
}

TEST_F(RoutesArp, ArpFailuresLeaveTheirStatus) {
  EXPECT_EQ(act(kArp + "/DeleteARPTableEntry", {"3"}), 1u);
  EXPECT_EQ(last_code(), 20u);
  // The save command fails, so the add leaves the ARP status 130, where a route add leaves 129.
  sim->fail_command(2, 9, 1, 0);
  EXPECT_EQ(act(kArp + "/AddARPTableEntry", {"192.0.2.30", "00-00-5e-00-53-30"}), 1u);
  EXPECT_EQ(status(), (std::pair<u32, std::string>{130, "Cannot add/delete ARP table entry."}));
  sim->clear_faults();
  sim->fail_command(2, 8, 3, 0);
  EXPECT_EQ(refresh_arp(), 1u);
  EXPECT_EQ(status(), (std::pair<u32, std::string>{97, "Cannot retrieve ARP table entries. Application internal error "
                                                       "occurred. Please check vexo2d.log file for more information."}));
}

TEST_F(RoutesArp, PingSendsTheAddressWithItsType) {
  ASSERT_EQ(act(kTcpip + "/Ping", {"192.0.2.1"}), 0u) << status().second;
  EXPECT_EQ(net().last_ping.ip_type, 1);
  // Five bytes are compared although the address has four: the fifth must be 0, so nothing was
  // written behind the address.
  EXPECT_EQ(std::vector<u8>(net().last_ping.address, net().last_ping.address + 5), (std::vector<u8>{192, 0, 2, 1, 0}));

  ASSERT_EQ(act(kTcpip + "/Ping", {"fe80::1"}), 0u) << status().second;
  const std::vector<u8> p = last_payload(2, 6);
  ASSERT_EQ(p.size(), sizeof(ping_params));
  // Byte 3 carries the address length, 16 for IPv6, and the address follows at byte 4. The text
  // fe80::1 becomes fe 80, thirteen zero bytes and 01.
  EXPECT_EQ(p[3], 16);
  std::vector<u8> expected(16, 0);
  expected[0] = 0xfe, expected[1] = 0x80, expected[15] = 1;
  EXPECT_EQ(std::vector<u8>(p.begin() + 4, p.begin() + 20), expected);
}

// The handler's own checks, called as the engine calls it (the engine refuses
// these texts itself before that).
TEST_F(RoutesArp, PingRefusesBadAddressesAndReportsNoAnswer) {
  hm_node* tcpip = node(kTcpip);
  hm_node* ping = node(kTcpip + "/Ping");
  // The texts are, in order: the unspecified address, a text that breaks off, an octet above 255,
  // the loopback address, two double colons, digits that are not hexadecimal, and nothing at all.
  for (const char* text : {"::", "1:", "192.0.2.256", "127.0.0.1", "fe80::1::2", "fe80:zz::1", ""}) {
    // Six parameter slots of 256 characters, as the handler takes them, cleared for each text so
    // that nothing of the previous one is left.
    char params[6][256] = {};
    std::snprintf(params[0], sizeof params[0], "%s", text);
    EXPECT_EQ(do_Ping(tcpip, ping, params), 1u) << text;
    EXPECT_EQ(last_code(), 17u) << text;
  }
  // None of the bad texts reached the firmware. The next ping has a valid address and fails only
  // because no answer comes, which gives status 53 instead of 17.
  EXPECT_EQ(net().pings, 0u);
  net().ping_answered = false;
  EXPECT_EQ(act(kTcpip + "/Ping", {"192.0.2.1"}), 1u);
  EXPECT_EQ(status(), (std::pair<u32, std::string>{53, "Ping failed. Please check cable and network connections and "
                                                       "make sure that the IP address is valid. For more information, "
                                                       "see the Troubleshooting section in Stoneweaver "
                                                       "documentation."}));
}

// A firmware that acknowledges every delete and keeps its routes: one delete
// per route, then the erase ends with a failure.
TEST_F(RoutesArp, DeleteAvailableRoutesEndsWhenTheFirmwareKeepsSeveralRoutes) {
  sim->accept(2, 11);
  // With a single route, one delete that changes nothing would already end the erase. Two and
  // three routes show that the number of deletes follows the number of routes.
  for (u8 kept : {2, 3}) {
    net().routes.clear();
    // The routes go straight into the firmware: an add through the library would be acknowledged
    // and dropped while the save command is merely accepted.
    for (u8 k = 0; k < kept; ++k) net().routes.push_back(route(k));
    sim->clear_journal();
    EXPECT_EQ(VEXO_delete_available_routes(function(0)), 1u) << int{kept};
    EXPECT_EQ(commands(2, 11), size_t{kept}) << int{kept};
    // No refresh is called here, so the entries show that the erase itself fetched the table and
    // left the mirror at what the firmware still holds.
    EXPECT_EQ(entries(kRoutes).size(), size_t{kept}) << int{kept};
  }
}

// A read handler that fails without touching the buffer; the test below hangs it on one property.
u32 refuse_read(hm_node*, char*, u32) { return 1; }

// A value that cannot be read while the mirror is rebuilt: the rebuild fails
// and leaves the mirror as it was, stale routes and all.
TEST_F(RoutesArp, AFailedReadInTheRouteRebuildChangesNothing) {
  for (int k = 0; k < 2; ++k) ASSERT_EQ(add_route("198.51.100." + std::to_string(k)), 0u);
  // The firmware loses the route of entry 0 and gains a new one, so a working rebuild would have
  // to drop an entry and make another.
  net().routes.erase(net().routes.begin());
  net().routes.push_back(route(7));
  // Entry 1 belongs to the route that survives. Its gateway is needed to match it with the
  // firmware's list, so the refused read hits the rebuild while it compares.
  internal_get_node(node(kRoutes + "/RouteTableEntry1"), "Gateway", NODE_PROPERTY)->u.prop->handler = refuse_read;
  EXPECT_EQ(refresh_routes(), 1u);
  EXPECT_EQ(entries(kRoutes), (std::vector<std::string>{"RouteTableEntry0", "RouteTableEntry1"}));
  // Entry 0 still shows the route the firmware has dropped: nothing was removed before the failure
  // was noticed. The text of entry 1 cannot be read here, as its gateway refuses.
  EXPECT_EQ(route_text(0), "198.51.100.0 255.255.255.0 192.0.2.1");
}

}  // namespace
}  // namespace vexo::test
