// ima: what the host's iSCSI management framework sees through the plugin.
// The client opens the plugin as the host does (owner id 1), lists every iSCSI
// function and, for its initiator, the iSCSI name, the targets, the static
// discovery targets and the discovery addresses, each target with its open
// sessions and logical units, read with the plugin's own calls, then closes
// it again. CHAP names and secrets are never shown.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "swima/codeset.h"
#include "swima/glue.h"
#include "swima/ima_entry_points.h"
#include "swima/object_ids.h"
#include "tools/cli.h"

namespace vexo::cli {
namespace {

// IMA_VMW_PluginInit in run_ima gets this id before any list call is made.
constexpr IMA_UINT kClientOwner = 1;

// The n units are copied and a zero is appended, so a name that fills its whole field still ends
// where the conversion stops reading. A failed conversion gives a fixed placeholder instead of an
// error, so the listing goes on.
std::string wide_text(const IMA_WCHAR* units, size_t n) {
  std::vector<IMA_WCHAR> field(units, units + n);
  field.push_back(0);
  char text[VEXO_VALUE_LEN * 4] = {};
  if (Sample_Iscsi_ToUtf8(text, field.data(), sizeof text) != IMA_STATUS_SUCCESS) return "<not convertible>";
  return printable(text);
}

// An IPv6 text has colons of its own, so it goes in brackets to keep the port apart, as in
// [::1]:3260. Only the value 1 in ipv4Address counts as IPv4.
std::string address_of(const IMA_IP_ADDRESS& address, uint16_t port) {
  const std::string ip = ima::address_text(address);
  return (address.ipv4Address == 1 ? ip : "[" + ip + "]") + ":" + std::to_string(port);
}

// The ids of a list call, the list given back with IMA_FreeMemory.
std::vector<IMA_OID> ids(IMA_STATUS (*call)(IMA_OID, IMA_OID_LIST**), const IMA_OID& oid, IMA_STATUS* status) {
  IMA_OID_LIST* list = nullptr;
  std::vector<IMA_OID> out;
  *status = call(oid, &list);
  // A failed call and an empty list both give an empty vector, so callers tell them apart by the
  // status alone.
  if (*status != IMA_STATUS_SUCCESS || !list) return out;
  for (IMA_UINT i = 0; i < list->oidCount; ++i) {
    IMA_OID id;
    // The ids start 4 bytes into the list, after the count, one behind the other: the third is at
    // 4 + 2 * sizeof id. Copying bytes avoids relying on the alignment of the entries.
    std::memcpy(&id, reinterpret_cast<unsigned char*>(list) + 4 + i * sizeof id, sizeof id);
    out.push_back(id);
  }
  // The ids are copied by now; nothing may point into the list after this call.
  IMA_FreeMemory(list);
  return out;
}

void failed(const char* what, IMA_STATUS s) { std::printf("      %s: IMA status 0x%08x\n", what, s); }

std::string hex(const IMA_BYTE* bytes, size_t n) {
  std::string text;
  // Two hex digits and the terminating zero. The zero padding keeps each byte two digits wide, so
  // the bytes 0 and 10 become "000a".
  char pair[3];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
    text += pair;
  }
  return text;
}

// The open sessions of a target with their first connection's destination,
// and its logical units. No CHAP value is shown.
void show_sessions_and_lus(const IMA_OID& target) {
  IMA_STATUS s = 0;
  for (const IMA_OID& session : ids(IMA_GetSessionOidList, target, &s)) {
    IMA_SESSION_PROPERTIES props{};
    if ((s = IMA_GetSessionProperties(session, &props)) != 0) {
      failed("session", s);
      // One unreadable session is reported and skipped, with its connections, and the others are
      // still listed.
      continue;
    }
    std::printf("        session ISID %s, TSIH %u, portal group %u%s\n", hex(props.isid, sizeof props.isid).c_str(),
                props.tsih, props.portalGroupTag, props.authenticated ? ", authenticated" : "");
    // A status of its own, so that connection calls do not overwrite s, which holds the result of
    // the session calls.
    IMA_STATUS cs = 0;
    for (const IMA_OID& connection : ids(IMA_GetConnectionOidList, session, &cs)) {
      IMA_VMW_CONNECTION_STATUS status{};
      if ((cs = IMA_VMW_GetConnectionStatus(connection, &status)) != 0) {
        failed("connection", cs);
        continue;
      }
      // State 4 is the one shown as logged in; a connection in another state is still listed, with
      // a note.
      std::printf("          connection to %s%s\n", ima::address_text(status.destination.address).c_str(),
                  status.state == 4 ? "" : ", not logged in");
    }
    if (cs) failed("connections", cs);
  }
  if (s) failed("sessions", s);
  for (const IMA_OID& lu : ids(IMA_GetLuOidList, target, &s)) {
    IMA_LU_PROPERTIES props{};
    if ((s = IMA_GetLuProperties(lu, &props)) != 0) {
      failed("logical unit", s);
      continue;
    }
    // The whole LUN field is printed as raw bytes in their stored order, not turned into a number.
    std::printf("        LU %s\n", hex(props.targetLun, sizeof props.targetLun).c_str());
  }
  if (s) failed("logical units", s);
}

// Prints one initiator. The node name is read from the library's own hierarchy, and the rest comes
// through the IMA calls, so the output shows what those calls return for this tag.
void show_initiator(const std::string& path, uint32_t lhba) {
  ima::Value name;
  std::printf("    LHBA %s\n", path.c_str());
  // When the name cannot be read its line is left out, with no message.
  if (ima::GetVexoVal(lhba, "InitiatoriSCSIName", "InitiatoriSCSIName", name) == 0)
    std::printf("      node name: %s\n", printable(name).c_str());
  // The initiator's tag goes into an object id of the LHBA type, which is how a node found in the
  // tree becomes the argument of the three list calls below.
  const IMA_OID id = ima::make_oid(IMA_OBJECT_TYPE_LHBA, lhba);
  IMA_STATUS s = 0;
  const auto targets = ids(IMA_GetTargetOidList, id, &s);
  // The list's status must be checked before the loop, because the loop uses s again for each
  // target.
  if (s) failed("targets", s);
  for (const IMA_OID& t : targets) {
    IMA_TARGET_PROPERTIES props{};
    if ((s = IMA_GetTargetProperties(t, &props)) != 0) {
      failed("target", s);
      continue;
    }
    std::printf("      target %s\n", wide_text(props.name, IMA_NODE_NAME_UNITS).c_str());
    show_sessions_and_lus(t);
  }
  const auto statics = ids(IMA_GetStaticDiscoveryTargetOidList, id, &s);
  if (s) failed("static discovery targets", s);
  for (const IMA_OID& t : statics) {
    IMA_STATIC_DISCOVERY_TARGET_PROPERTIES props{};
    if ((s = IMA_GetStaticDiscoveryTargetProperties(t, &props)) != 0) {
      failed("static discovery target", s);
      continue;
    }
    const IMA_TARGET_ADDRESS& a = props.staticTarget.targetAddress;
    std::printf("      static discovery target %s at %s, portal group %u\n",
                wide_text(props.staticTarget.targetName, IMA_NODE_NAME_UNITS).c_str(),
                address_of(a.hostnameIpAddress.id.ipAddress, a.portNumber).c_str(), props.portalGroupTag);
  }
  const auto addresses = ids(IMA_GetDiscoveryAddressOidList, id, &s);
  if (s) failed("discovery addresses", s);
  for (const IMA_OID& d : addresses) {
    IMA_DISCOVERY_ADDRESS_PROPERTIES props{};
    if ((s = IMA_GetDiscoveryAddressProperties(d, &props)) != 0) {
      failed("discovery address", s);
      continue;
    }
    const IMA_TARGET_ADDRESS& a = props.discoveryAddress;
    std::printf("      discovery address %s\n", address_of(a.hostnameIpAddress.id.ipAddress, a.portNumber).c_str());
  }
  // Judged by the ids returned, so a target whose properties could not be read still counts as
  // one.
  if (targets.empty() && statics.empty() && addresses.empty())
    std::printf("      no targets, no discovery addresses\n");
}

}  // namespace

// args[0] is the command word itself, so a size of 1 means that no argument was given.
Result check_ima(const Args& args) {
  if (args.size() == 1) return kOk;
  error("ima takes no argument");
  return kUsage;
}

// Walks from the root (tag 0) through controllers and iSCSI functions to initiators by child tags,
// and leaves the IMA calls to show_initiator. These must stay between the init and the cleanup; no
// return lies between the two, so the cleanup is reached. Failed IMA calls are printed but do not
// change the result.
Result run_ima(const Args&) {
  IMA_VMW_PluginInit(kClientOwner);
  ima::Tags controllers;
  ima::Vexo_Get_Child_Tags(0, "Stoneweaver", controllers);
  size_t functions = 0;
  for (uint32_t controller : controllers) {
    ima::Tags hbas;
    ima::Vexo_Get_Child_Tags(controller, "iSCSIPhysicalHBA", hbas);
    for (uint32_t hba : hbas) {
      // Counted before the initiators are looked up, so a function without one gets its own
      // message and not the one for an empty host.
      ++functions;
      std::string path;
      ima::node_path(hba, path);
      std::printf("PHBA %s\n", path.c_str());
      ima::Tags initiators;
      ima::Vexo_Get_Child_Tags(hba, "LogicalHBA", initiators);
      for (uint32_t lhba : initiators) {
        std::string lhba_path;
        ima::node_path(lhba, lhba_path);
        show_initiator(lhba_path, lhba);
      }
      if (initiators.empty()) std::printf("    no initiator: this build makes no LogicalHBA yet\n");
    }
  }
  // Covers both a host without controllers and controllers without an iSCSI function.
  if (functions == 0) std::printf("no iSCSI function: the host sees no HBA\n");
  IMA_VMW_PluginCleanup();
  return kOk;
}

}  // namespace vexo::cli
