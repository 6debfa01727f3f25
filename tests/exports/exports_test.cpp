// The shared library exports exactly the names of exports.txt: nothing
// internal leaks, nothing of the interface is missing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

#include "support/run_program.h"

namespace {

using vexo::test::build_dir;
using vexo::test::source_dir;

std::set<std::string> interface_names() {
  std::set<std::string> names;
  std::ifstream in(source_dir() + "/exports.txt");
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] != '#') names.insert(line);
  }
  return names;
}

std::set<std::string> exported_names(const std::string& lib) {
  std::set<std::string> names;
  std::string cmd = "/usr/bin/nm -D --defined-only --format=posix '" + lib + "'";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return names;
  char line[1024];
  while (fgets(line, sizeof line, p)) {
    std::string s(line);
    std::string name = s.substr(0, s.find(' '));
    if (name.find('@') != std::string::npos) name = name.substr(0, name.find('@'));
    if (!name.empty()) names.insert(name);
  }
  pclose(p);
  return names;
}

}  // namespace

// The operations the system exports although no node binds them: a host or a
// management tool calls them by name.
TEST(SharedLibrary, UnboundOperationsAreInTheInterface) {
  const auto wanted = interface_names();
  for (const char* name : {
           // MAC addresses
           "do_NICPhysicalHBA_ResetMACAddress", "do_iSCSIPhysicalHBA_Network_NICConfiguration_ResetMACAddress",
           "VEXO_set_last_configured_mac", "VEXO_get_last_configured_mac", "VEXO_set_legacy_last_configured_mac",
           "VEXO_get_legacy_last_configured_mac",
           // NIC-function attributes: the CIM view, the switch type, the interface names
           "handle_CIM_AddressOrigin", "handle_CIM_IPv6GateWay", "handle_CIM_GateWay",
           "handle_NICPhysicalHBA_CIM_SubnetMask", "handle_CIM_IPProtocolIfType", "handle_CIM_IPv6Address",
           "handle_CIM_IPv4Address", "handle_CIM_IPProtocolEndPointName", "VEXO_update_switch_type",
           "update_nic_ifname",
           // bandwidth limits
           "get_nicphba_params",
       })
    EXPECT_TRUE(wanted.count(name)) << "not in exports.txt: " << name;
}

TEST(SharedLibrary, ExportsExactlyTheInterface) {
  const std::string lib = build_dir() + "/libvexo.so";
  ASSERT_TRUE(std::ifstream(lib).good()) << lib;
  const auto wanted = interface_names();
  const auto have = exported_names(lib);
  ASSERT_FALSE(wanted.empty());
  for (const auto& n : wanted) EXPECT_TRUE(have.count(n)) << "not exported: " << n;
  for (const auto& n : have) {
    // Symbols the linker and the C++ runtime always add.
    if (n == "_init" || n == "_fini" || n.rfind("__", 0) == 0 || n == "_edata" || n == "_end") continue;
    EXPECT_TRUE(wanted.count(n)) << "exported but not part of the interface: " << n;
  }
}
