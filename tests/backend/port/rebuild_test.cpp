// A port command on the NIC path may find the NIC functions changed and
// rebuild the whole tree under the handler: the handler fails with 1 and
// touches nothing it found before; the rebuilt tree answers the next call.
#include <gtest/gtest.h>

#include <functional>

#include "port_fixture.h"

namespace vexo::test {
namespace {

using PortRebuild = PortTest;

TEST_F(PortRebuild, EveryKindOfPortRequestFailsOnceAndTheNewTreeAnswers) {
  struct Request {
    const char* what;
    std::function<u32()> run;
  };
  const std::string tlvs = port(0, "DCBX/ApplicationTLVGroups/AdministratorTLVSetting");
  const std::vector<Request> requests = {
      {"TLV read",
       [&] {
         u32 r = 0;
         get(tlvs + "/ApplicationTLV0/ProtocolID", &r);
         return r;
       }},
      {"PG write",
       [&] {
         return run(port(0, "DCBX/PriorityGroups/AdministratorPGSetting/PG1"), "ConfigurePGSettings", {"0x30", "20"});
       }},
      {"TLV add",
       [&] {
         return run(tlvs, "AddApplicationTLV", {"0", "35078", "0x08", nullptr});
       }},
      {"operational PG mode",
       [&] {
         u32 r = 0;
         get(port(0, "DCBX/PriorityGroups/OperationalPGSettings/OperationalMode"), &r);
         return r;
       }},
      {"beacon",
       [&] {
         return run(port(0), "Beacon", {"1", "1", "Enabled"});
       }},
      {"LLDP write", [&] { return set(port(0, "LLDP/LocalConfiguration/TxState"), "Disabled"); }},
      {"QCN read",
       [&] {
         u32 r = 0;
         get(port(0, "DCBX/QCN/PeerQCNSetting/Enabled"), &r);
         return r;
       }},
  };
  for (const Request& request : requests) {
    SCOPED_TRACE(request.what);
    start("dcbx-peer");  // NIC functions only: every port command takes the NIC path
    const u32 generation = vexo::tree_generation;
    sim->add_function(0, vexo::sim::FunctionKind::Nic);
    EXPECT_EQ(request.run(), 1u);
    EXPECT_NE(vexo::tree_generation, generation);
    EXPECT_EQ(get(port(0, "PortName")), "A");
    VEXO_exit();
  }
}

}  // namespace
}  // namespace vexo::test
