// Command addressing: the walks from a node up to ROOT that give a command's
// function index, domain, port number and controller instance, and the port
// bitmap and protocol mask of vexo_glob.
#include "backend/adapter/addressing.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "backend/adapter/command.h"
#include "backend/adapter/node_handle.h"
#include "backend/adapter/prop_util.h"
#include "transport/device_nodes.h"
#include "transport/glob.h"

u8 vm_flag = 0;

namespace {

// Limits of the vexo_glob tables: instances 0 to 15 and ports 0 to 3. They are checked before
// port_bitmap or protocol_mask is indexed.
constexpr u32 kControllers = 16;
constexpr u32 kPorts = 4;

// The name compared ignoring case.
bool named(const hm_node* n, const char* name) { return n->name && vexo::adapter::same_name(n->name, name); }
bool is_root(const hm_node* n) { return named(n, "ROOT"); }

// PortNumber of a group read through its handler, as a decimal number (a
// plain value where it lies: a short run of digits is the number strtol
// makes of it).
bool port_number_of(hm_node* group, long* port) {
  hm_node* p = vexo::final_target(internal_get_node(group, "PortNumber", NODE_PROPERTY));
  if (!p || p->kind != NODE_PROPERTY || !p->u.prop) return false;
  char value[256];
  std::string_view text;
  if (!vexo::adapter::read_found_view(p, value, text)) return false;
  // Nine digits reach at most 999999999, which fits even a 32-bit long, so the loop cannot
  // overflow. Empty, signed or longer text takes the strtol path below.
  if (!text.empty() && text.size() <= 9 &&
      std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    long number = 0;
    for (char c : text) number = number * 10 + (c - '0');
    *port = number;
    return true;
  }
  // strtol needs a terminated string, so text that lies outside the local buffer is copied there
  // and terminated first.
  if (text.data() != value) {
    std::memcpy(value, text.data(), text.size());
    value[text.size()] = 0;
  }
  *port = std::strtol(value, nullptr, 10);
  return true;
}

// The groups of a node's command address, found in one walk up to ROOT: for
// each, the nearest such group (none when ROOT comes first).
struct AddressGroups {
  hm_node* function = nullptr;    // nearest group with a non-zero function index
  hm_node* domain = nullptr;      // nearest LogicalHBA
  hm_node* port = nullptr;        // nearest iSCSIPhysicalHBA, PortDiscoveryAndConfiguration or NICPhysicalHBA
  hm_node* controller = nullptr;  // nearest Stoneweaver
};
// Bits that can be combined: callers OR the groups they want, and the walk ends as soon as the
// found bits equal the wanted ones.
enum Wanted : unsigned { kFunction = 1, kDomain = 2, kPort = 4, kController = 8 };

// The walk starts at the node itself, so a function group can supply its own address. Nodes that
// are not groups are passed over, and ROOT is never examined.
AddressGroups address_groups(hm_node* node, unsigned wanted) {
  AddressGroups g;
  unsigned found = 0;
  for (hm_node* n = node; n && found != wanted && !is_root(n); n = n->parent) {
    if (n->kind != NODE_GROUP) continue;
    // This test stands apart from the name tests below because one group can serve twice: an
    // iSCSIPhysicalHBA with a handle gives both the function index and the port. A handle whose
    // index is 0 is passed over and the walk goes on upwards.
    if ((wanted & ~found & kFunction) && n->u.group->handle && n->u.group->handle->function_index != 0) {
      g.function = n;
      found |= kFunction;
    }
    const unsigned left = wanted & ~found;
    if ((left & kDomain) && named(n, "LogicalHBA")) {
      g.domain = n;
      found |= kDomain;
    } else if ((left & kController) && named(n, "Stoneweaver")) {
      g.controller = n;
      found |= kController;
    } else if ((left & kPort) &&
               (named(n, "iSCSIPhysicalHBA") || named(n, "PortDiscoveryAndConfiguration") || named(n, "NICPhysicalHBA"))) {
      g.port = n;
      found |= kPort;
    }
  }
  return g;
}

// The -1 for no function group is what makes CommandAddress::valid() answer false.
i32 function_index_in(const AddressGroups& g) {
  return g.function ? static_cast<i32>(g.function->u.group->handle->function_index) : -1;
}
// A missing group and an unreadable PortNumber both give 0, which a caller cannot tell from port
// 0.
i32 port_number_in(const AddressGroups& g) {
  long port = 0;
  return g.port && port_number_of(g.port, &port) ? static_cast<i32>(port) : 0;
}

}  // namespace

namespace vexo::adapter {

// The parent is returned without a check of its name, so the node passed in must be a direct child
// of the controller group.
hm_node* controller_of(hm_node* node) { return node ? node->parent : nullptr; }

hm_node* first_function(hm_node* controller) {
  if (!controller) return nullptr;
  if (hm_node* f = get_first_instance(controller, "iSCSIPhysicalHBA")) return f;
  return get_first_instance(controller, "NICPhysicalHBA");
}

// Reads the handle of this very group and does not walk upwards, unlike the global function of the
// same name. An index of 0 is returned as 0 here.
i32 function_index_of(hm_node* function_group) {
  if (!function_group || function_group->kind != NODE_GROUP || !function_group->u.group->handle) return -1;
  return static_cast<i32>(function_group->u.group->handle->function_index);
}

// Collects all four groups in a single walk. The path is looked up last because it depends on the
// controller instance found by that walk.
CommandAddress command_address(hm_node* node) {
  const AddressGroups g = address_groups(node, kFunction | kDomain | kPort | kController);
  CommandAddress a;
  a.function_index = function_index_in(g);
  a.domain = static_cast<u8>(instance_of(g.domain));
  a.port = static_cast<u8>(port_number_in(g));
  a.controller = instance_of(g.controller);
  a.path = get_the_protocol(a.controller);
  return a;
}

}  // namespace vexo::adapter

extern "C" {

i32 get_domain_id(hm_node* node) { return vexo::adapter::instance_of(address_groups(node, kDomain).domain); }

i32 get_sw_instance(hm_node* node) { return vexo::adapter::instance_of(address_groups(node, kController).controller); }

i32 function_index_of(hm_node* node) { return function_index_in(address_groups(node, kFunction)); }

// Returns the function index, not the PortNumber property; get_phba_port_number reads that one.
i32 get_port_number(hm_node* node) { return function_index_of(node); }

i32 get_phba_port_number(hm_node* node) { return port_number_in(address_groups(node, kPort)); }

u32 get_port_bitmap(u32 controller_instance, u32 port) {
  // Instance and port come from the firmware's PortNumber: never index past the table.
  if (controller_instance >= kControllers || port >= kPorts) return 4;
  const u8 bits = vexo_glob.port_bitmap[controller_instance][port];
  // Bit 1 is tested first, so a port with both bits set (3) answers 1, iSCSI.
  if (bits & 1) return 1;
  if (bits & 2) return 2;
  return 4;
}

void set_protocol(u32 controller_instance, i32 protocol) {
  if (controller_instance >= kControllers || protocol < 1 || protocol > 3) return;
  // Protocols 1, 2 and 3 become the bits 1, 2 and 4. Bits are only added, so a controller can
  // carry several protocols.
  vexo_glob.protocol_mask[controller_instance] |= static_cast<u8>(1u << (protocol - 1));
}

// Tries the iSCSI functions before the NIC ones and returns the first whose PortNumber equals the
// text, so an iSCSI function hides a NIC function on the same port.
hm_node* get_valid_phba(hm_node* controller, const char* port) {
  if (!controller || !port) return nullptr;
  hm_node* found = nullptr;
  bool failed = false;
  for (const char* kind : {"iSCSIPhysicalHBA", "NICPhysicalHBA"}) {
    vexo::adapter::for_each_instance(controller, kind, [&](hm_node* g) {
      char value[256] = {};
      if (internal_get_property(g, "PortNumber", value) != 0) {
        failed = true;
        return false;
      }
      if (strcasecmp(value, port) == 0) found = g;
      return found == nullptr;
    });
    // A failed read ends the whole search with no result; the NIC groups are then not tried.
    if (found || failed) return found;
  }
  return nullptr;
}

// Looks up ports 0 to 3 on each controller and ORs in the bit for the kind of function found. Bits
// already set stay set. As get_valid_phba prefers iSCSI, one pass sets at most one bit for a port.
void set_port_bitmap(void) {
  vexo::adapter::for_each_instance(&ROOT, "Stoneweaver", [](hm_node* controller) {
    const i32 instance = vexo::adapter::instance_of(controller);
    // Returning true skips this controller and lets the walk go on to the next.
    if (instance < 0 || instance >= static_cast<i32>(kControllers)) return true;
    for (u32 p = 0; p < kPorts; ++p) {
      char port[16];
      std::snprintf(port, sizeof port, "%u", p);
      hm_node* f = get_valid_phba(controller, port);
      if (!f) continue;
      if (strcasecmp(f->name, "iSCSIPhysicalHBA") == 0) vexo_glob.port_bitmap[instance][p] |= 1;
      if (strcasecmp(f->name, "NICPhysicalHBA") == 0) vexo_glob.port_bitmap[instance][p] |= 2;
    }
    return true;
  });
}

hm_node* get_matchnode_by_propvalue(hm_node* parent, const char* kind, const char* property, const char* value) {
  if (!parent || !kind || !property || !value) return nullptr;
  hm_node* found = nullptr;
  vexo::adapter::for_each_instance(parent, kind, [&](hm_node* g) {
    char v[256] = {};
    // A property that cannot be read stops the search, so later groups are not compared and the
    // result is none.
    if (internal_get_property(g, property, v) != 0) return false;
    if (strcasecmp(v, value) == 0) found = g;
    return found == nullptr;
  });
  return found;
}

// Counts the NIC functions under the same parent that share this node's port number, the node
// itself included if it is one. With ports 0, 1 and 0, a node on port 0 gets 2. The answer falls
// back to 1 when a port cannot be read or there are no NIC functions.
u32 get_nic_count(hm_node* node) {
  if (!node || !node->parent) return 1;
  long own = 0;
  if (!port_number_of(node, &own)) return 1;
  u32 count = 0;
  bool failed = false, any = false;
  vexo::adapter::for_each_instance(node->parent, "NICPhysicalHBA", [&](hm_node* g) {
    any = true;
    long port = 0;
    if (!port_number_of(g, &port)) {
      failed = true;
      return false;
    }
    if (port == own) ++count;
    return true;
  });
  return (!any || failed) ? 1 : count;
}

// Copies the text before the first delimiter: "ab:cd" with ':' gives "ab". An absent text or an
// empty first field returns 1 and leaves the destination zeroed.
u32 get_field(const char* text, char delimiter, char* destination, i32 length) {
  if (!destination || length <= 0) return 1;
  std::memset(destination, 0, static_cast<size_t>(length));
  if (!text || text[0] == delimiter) return 1;
  size_t n = 0;
  while (text[n] && text[n] != delimiter) ++n;
  // A field that is too long is cut to length - 1 characters and still returns 0. The last byte
  // stays zero from the memset and ends the string.
  if (n >= static_cast<size_t>(length)) {
    n = static_cast<size_t>(length) - 1;
    pdebug(kBackend, 3, "dest len is smaller %d %d", static_cast<int>(n), length);
  }
  std::memcpy(destination, text, n);
  return 0;
}

void swap16_buffer(u32* words, u32 length) {
  if (!words) return;
  // The length is in bytes and is rounded up to whole words: 6 bytes swap 2 words, so the buffer
  // must extend to a full word.
  const u32 count = (length + 3) / 4;
  for (u32 i = 0; i < count; ++i) {
    // Exchanges the two halves of the word: 0x11223344 becomes 0x33441122.
    words[i] = (words[i] << 16) | (words[i] >> 16);
    pdebug(kBackend, 3, "In %s: word = %x\n", "swap16_buffer", words[i]);
  }
}

// Copies the string and replaces each separator, so "00:11" with ':' and '-' becomes "00-11". No
// length is passed: the destination must have room for the source and its terminating zero.
u32 VEXO_convert_mac_addr(const char* source, char from, char* destination, char to) {
  if (!source || !destination) return 1;
  size_t i = 0;
  for (; source[i]; ++i) destination[i] = source[i] == from ? to : source[i];
  destination[i] = 0;
  pdebug(kBackend, 6, "%s:source mac = %s\n", "VEXO_convert_mac_addr", source);
  pdebug(kBackend, 6, "%s:destination mac = %s\n", "VEXO_convert_mac_addr", destination);
  return 0;
}

}  // extern "C"
