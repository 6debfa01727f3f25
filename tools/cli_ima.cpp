// ima: what the host's iSCSI management framework sees through the plugin.
// The client opens the plugin as the host does (owner id 1), lists every iSCSI
// function and, for its initiator, the iSCSI name, the targets, the static
// discovery targets and the discovery addresses, read with the plugin's own
// calls, then closes it again.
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

constexpr IMA_UINT kClientOwner = 1;

std::string wide_text(const IMA_WCHAR* units, size_t n) {
  std::vector<IMA_WCHAR> field(units, units + n);
  field.push_back(0);
  char text[VEXO_VALUE_LEN * 4] = {};
  if (Sample_Iscsi_ToUtf8(text, field.data(), sizeof text) != IMA_STATUS_SUCCESS) return "<not convertible>";
  return printable(text);
}

std::string address_of(const IMA_IP_ADDRESS& address, uint16_t port) {
  const std::string ip = ima::address_text(address);
  return (address.ipv4Address == 1 ? ip : "[" + ip + "]") + ":" + std::to_string(port);
}

// The ids of a list call, the list given back with IMA_FreeMemory.
std::vector<IMA_OID> ids(IMA_STATUS (*call)(IMA_OID, IMA_OID_LIST**), const IMA_OID& oid, IMA_STATUS* status) {
  IMA_OID_LIST* list = nullptr;
  std::vector<IMA_OID> out;
  *status = call(oid, &list);
  if (*status != IMA_STATUS_SUCCESS || !list) return out;
  for (IMA_UINT i = 0; i < list->oidCount; ++i) {
    IMA_OID id;
    std::memcpy(&id, reinterpret_cast<unsigned char*>(list) + 4 + i * sizeof id, sizeof id);
    out.push_back(id);
  }
  IMA_FreeMemory(list);
  return out;
}

void failed(const char* what, IMA_STATUS s) { std::printf("      %s: IMA status 0x%08x\n", what, s); }

void show_initiator(const std::string& path, uint32_t lhba) {
  ima::Value name;
  std::printf("    LHBA %s\n", path.c_str());
  if (ima::GetVexoVal(lhba, "InitiatoriSCSIName", "InitiatoriSCSIName", name) == 0)
    std::printf("      node name: %s\n", printable(name).c_str());
  const IMA_OID id = ima::make_oid(IMA_OBJECT_TYPE_LHBA, lhba);
  IMA_STATUS s = 0;
  const auto targets = ids(IMA_GetTargetOidList, id, &s);
  if (s) failed("targets", s);
  for (const IMA_OID& t : targets) {
    IMA_TARGET_PROPERTIES props{};
    if ((s = IMA_GetTargetProperties(t, &props)) != 0) {
      failed("target", s);
      continue;
    }
    std::printf("      target %s\n", wide_text(props.name, IMA_NODE_NAME_UNITS).c_str());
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
  if (targets.empty() && statics.empty() && addresses.empty())
    std::printf("      no targets, no discovery addresses\n");
}

}  // namespace

Result run_ima(const Args& args) {
  if (args.size() != 1) {
    error("ima takes no argument");
    return kUsage;
  }
  IMA_VMW_PluginInit(kClientOwner);
  ima::Tags controllers;
  ima::Vexo_Get_Child_Tags(0, "Stoneweaver", controllers);
  size_t functions = 0;
  for (uint32_t controller : controllers) {
    ima::Tags hbas;
    ima::Vexo_Get_Child_Tags(controller, "iSCSIPhysicalHBA", hbas);
    for (uint32_t hba : hbas) {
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
  if (functions == 0) std::printf("no iSCSI function: the host sees no HBA\n");
  IMA_VMW_PluginCleanup();
  return kOk;
}

}  // namespace vexo::cli
