/*
 * Chooses the ISID qualifier for a login by walking the sessions in the node tree. A closed or
 * failed session to the same portal can be taken over together with its qualifier; otherwise a
 * qualifier counts as free when no session of an equally named target holds it for the same
 * initiator name. The tree itself is the only record of what is in use, so nothing is reserved
 * here: a chosen qualifier stays free until a session with it appears in the tree.
 */
#include "backend/iscsi/isid.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "backend/adapter/prop_util.h"
#include "engine/status_catalogue.h"

namespace {

using vexo::adapter::for_each_instance;
using vexo::adapter::read_prop;
using vexo::adapter::same_text;
using vexo::iscsi::cached_value;

// Calls f(target) for every Target of the tree with that name.
template <typename F>
void for_each_named_target(const char* target_name, F&& f) {
  // Carries the callback's answer out through the four nested walks: once it is false, each level
  // returns it and the search ends.
  bool go = true;
  for_each_instance(&ROOT, "Stoneweaver", [&](hm_node* controller) {
    for_each_instance(controller, "iSCSIPhysicalHBA", [&](hm_node* function) {
      for_each_instance(function, "LogicalHBA", [&](hm_node* lhba) {
        for_each_instance(lhba, "Target", [&](hm_node* target) {
          char name[256];
          if (cached_value(target, "TargetISCSIName", name) && same_text(name, target_name)) go = f(target);
          return go;
        });
        return go;
      });
      return go;
    });
    return go;
  });
}

// A session text holds four hex digits; read with base 16.
bool qualifier_of(const char* text, u16& qualifier) {
  char* end = nullptr;
  errno = 0;
  const unsigned long v = std::strtoul(text, &end, 16);
  // Refuses a text without a leading hex number or one out of range for strtoul; characters after
  // the number are ignored.
  if (end == text || errno) return false;
  qualifier = static_cast<u16>(v);
  return true;
}

// A session can be taken over only when it is no longer logged in and its first Connection leads
// to the same address and port. A value that cannot be read makes it not reusable.
bool reusable(hm_node* session, const char* ip, const char* port) {
  char status[256], address[256], dport[256];
  if (read_prop(session, "SessionStatus", status) != 0) return false;
  if (!same_text(status, "Closed") && !same_text(status, "Login Failed")) return false;
  hm_node* connection = get_first_instance(session, "Connection");
  if (!connection || read_prop(connection, "DestinationIPAddress", address) != 0 ||
      read_prop(connection, "DestinationPortNumber", dport) != 0)
    return false;
  return same_text(address, ip) && same_text(dport, port);
}

}  // namespace

namespace vexo::iscsi {

bool cached_value(hm_node* group, const char* name, char (&out)[256]) {
  hm_node* p = group ? internal_get_node(group, name, NODE_PROPERTY) : nullptr;
  // Emptied before the lookup, so a missing property leaves an empty text rather than old
  // contents.
  out[0] = 0;
  return p && handle_internal_property(p, out, PROP_OP_GET) == 0;
}

}  // namespace vexo::iscsi

extern "C" {

u32 check_for_isid_existence(u16 qualifier, const char* target_name, const char* initiator_name) {
  if (!target_name || !initiator_name) return 0;
  bool in_use = false;
  for_each_named_target(target_name, [&](hm_node* target) {
    for_each_instance(target, "Session", [&](hm_node* session) {
      char q[256], name[256];
      u16 held = 0;
      if (!cached_value(session, "ISIDQualifier", q) || !cached_value(session, "SessionInitiatorName", name)) {
        // A session that cannot be judged blocks the qualifier, since handing out one that is
        // taken would be worse than skipping a free one.
        in_use = true;
      } else if (qualifier_of(q, held) && held == qualifier && same_text(name, initiator_name)) {
        in_use = true;
      }
      return !in_use;
    });
    return !in_use;
  });
  return in_use ? 1 : 0;
}

// Tries numbers upwards, and each try walks the tree again. With 0000 and 0001 held for this pair
// of names, the result is 2.
u16 generate_isid_qualifier(const char* target_name, const char* initiator_name) {
  for (u32 q = 0; q < 65535; ++q)
    if (!check_for_isid_existence(static_cast<u16>(q), target_name, initiator_name)) return static_cast<u16>(q);
  return 65535;
}

u32 VEXO_get_isid(hm_node* target, const char* qualifier_text, const char* target_name, const char* initiator_name,
                  const char* ip_address, const char* port, u32* reuse, u16* qualifier, hm_node** session) {
  if (!target || !target_name || !initiator_name || !ip_address || !port || !reuse || !qualifier || !session) return 1;
  *reuse = 0;
  *session = nullptr;
  if (!get_first_instance(target, "Session")) {
    *qualifier = generate_isid_qualifier(target_name, initiator_name);
    return 0;
  }
  if (qualifier_text && *qualifier_text) {
    char* end = nullptr;
    // Base 0 takes the form from the prefix, so "16" and "0x10" both mean 16, which matches a
    // session whose text is "0010", as session texts are read in hex.
    const long long v = std::strtoll(qualifier_text, &end, 0);
    if (end == qualifier_text || *end) return vexo::fail(vexo::Status::IsidQualifierRange);
    const u16 wanted = static_cast<u16>(v);
    hm_node* found = nullptr;
    // Looks for a session to take over before asking whether the qualifier is in use: a closed
    // session that holds it would itself count as a user and turn the login away.
    for_each_instance(target, "Session", [&](hm_node* s) {
      char q[256];
      u16 held = 0;
      if (reusable(s, ip_address, port) && read_prop(s, "ISIDQualifier", q) == 0 && qualifier_of(q, held) &&
          held == wanted)
        found = s;
      return found == nullptr;
    });
    *qualifier = wanted;
    if (found) {
      *reuse = 1;
      *session = found;
      return 0;
    }
    if (check_for_isid_existence(wanted, target_name, initiator_name)) return vexo::fail(vexo::Status::IsidQualifierInUse);
    return 0;
  }
  hm_node* found = nullptr;
  u16 held = 0;
  for_each_instance(target, "Session", [&](hm_node* s) {
    char q[256];
    if (reusable(s, ip_address, port) && read_prop(s, "ISIDQualifier", q) == 0 && qualifier_of(q, held)) found = s;
    // Stopping at the first match also keeps held at that session's qualifier, as a further visit
    // would overwrite it.
    return found == nullptr;
  });
  if (found) {
    *reuse = 1;
    *session = found;
    *qualifier = held;
    return 0;
  }
  *qualifier = generate_isid_qualifier(target_name, initiator_name);
  return 0;
}

}  // extern "C"
