// The one way a handler sends a firmware command: the address computed from a
// node, the result that tells a rebuild, and the owning buffer.
#include "adapter_fixture.h"
#include "backend/adapter/addressing.h"
#include "backend/adapter/command.h"
#include "transport/controller_records.h"
#include "transport/cntr_attribs.h"
#include "transport/commands.h"
#include "transport/device_nodes.h"

namespace vexo::test {
namespace {

using vexo::adapter::command_address;
using vexo::adapter::CommandAddress;
using vexo::adapter::CommandResult;
using vexo::adapter::send;
using Command = AdapterTest;

TEST_F(Command, AddressOfAFunctionOnEachController) {
  start("two-on-bus");
  struct Case {
    const char* path;
    i32 controller;
    u32 path_of_controller_commands;
  };
  // The third case is a NIC function whose expected path is still that of its controller: the path
  // follows the controller and not the kind of function.
  for (const Case& c : {Case{"Stoneweaver0/iSCSIPhysicalHBA0", 0, get_the_protocol(0)},
                        Case{"Stoneweaver1/iSCSIPhysicalHBA0", 1, get_the_protocol(1)},
                        Case{"Stoneweaver1/NICPhysicalHBA0", 1, get_the_protocol(1)}}) {
    SCOPED_TRACE(c.path);
    hm_node* function = node(c.path);
    // An assertion, not an expectation, because the calls below use the node.
    ASSERT_NE(function, nullptr);
    const CommandAddress a = command_address(function);
    EXPECT_TRUE(a.valid());
    EXPECT_EQ(a.function_index, get_port_number(function));
    EXPECT_EQ(a.controller, c.controller);
    EXPECT_EQ(a.path, c.path_of_controller_commands);
    EXPECT_EQ(a.port, static_cast<u8>(get_phba_port_number(function)));
    EXPECT_EQ(a.domain, static_cast<u8>(get_domain_id(function)));
  }
  // The two controllers' functions are told apart.
  EXPECT_NE(command_address(node("Stoneweaver0/iSCSIPhysicalHBA0")).function_index,
            command_address(node("Stoneweaver1/iSCSIPhysicalHBA0")).function_index);
  // The root is no function, so its address must say that it is not valid.
  EXPECT_FALSE(command_address(&ROOT).valid());
}

// The header carries the address's domain and port, not each other's, on both paths.
TEST_F(Command, HeaderCarriesTheAddress) {
  start("sw3");
  for (const char* path : {"Stoneweaver0/iSCSIPhysicalHBA0", "Stoneweaver0/NICPhysicalHBA0"}) {
    SCOPED_TRACE(path);
    CommandAddress a = command_address(node(path));
    // The path is set by hand so that the loop covers both the iSCSI and the NIC route, whatever
    // command_address would choose for this controller.
    a.path = std::string_view(path).find("NIC") != std::string_view::npos ? VEXO_PROTO_NIC : VEXO_PROTO_ISCSI;
    // Domain and port get different values; with equal ones an exchange of the two in the header
    // would go unnoticed.
    a.domain = 2;
    a.port = 3;
    cntr_attribs record{};
    // Clearing the journal here lets the size test below prove that one call to send() makes
    // exactly one command.
    sim->clear_journal();
    const CommandResult r = send(a, ioctl_fetch_controller_attribs, &record);
    EXPECT_TRUE(r.ok());
    const auto sent = sim->commands();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]->domain(), 2);
    EXPECT_EQ(sent[0]->port_number(), 3);
  }
}

// The address is computed first and a function is added afterwards, so the address belongs to a
// tree that no longer matches the adapter. send() has to rebuild, return status 1 with the rebuilt
// flag and send nothing, because the caller's address is out of date.
TEST_F(Command, ResultTellsARebuildUnderTheCommand) {
  start("sw3");
  CommandAddress a = command_address(node("Stoneweaver0/NICPhysicalHBA0"));
  a.path = VEXO_PROTO_NIC;
  sim->add_function(0, vexo::sim::FunctionKind::Nic);
  sim->clear_journal();
  coredump_props record{};
  const CommandResult rebuilt = send(a, ioctl_get_coredump_props, &record);
  EXPECT_EQ(rebuilt.status, 1u);
  EXPECT_TRUE(rebuilt.rebuilt);
  EXPECT_FALSE(rebuilt.ok());
  EXPECT_EQ(commands(11, 21), 0u) << "nothing sent";
  // The next command, addressed on the new tree, goes through without a rebuild.
  CommandAddress again = command_address(node("Stoneweaver0/NICPhysicalHBA0"));
  // The node is looked up by path again, since a rebuild makes earlier nodes and addresses stale.
  // A caller that sees rebuilt has to do the same before it retries.
  again.path = VEXO_PROTO_NIC;
  const CommandResult next = send(again, ioctl_get_coredump_props, &record);
  EXPECT_TRUE(next.ok());
  EXPECT_FALSE(next.rebuilt);
  EXPECT_EQ(commands(11, 21), 1u);
}

// vexo_counter follows the live allocations: two buffers raise it by 2, and the end of the inner
// scope must bring it back. Byte 299 is the last one of the 300 asked for.
TEST(FirmwareBuffer, ZeroedReleasedAndEmptyWhenMemoryRunsOut) {
  const i32 before = vexo_counter;
  {
    vexo::adapter::FirmwareBuffer<vpd_payload> buffer;
    ASSERT_TRUE(buffer);
    for (size_t i = 0; i < sizeof(vpd_payload); ++i) ASSERT_EQ(buffer.bytes()[i], 0) << i;
    vexo::adapter::FirmwareBuffer<> bytes(300);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes.get()[299], 0);
    EXPECT_EQ(vexo_counter, before + 2);
  }
  EXPECT_EQ(vexo_counter, before);
  // Makes the next allocation fail. The setting is undone with -1 before the check, so it can't
  // reach later allocations; the buffer must then test false and not throw or abort.
  vexo::fail_allocation_after(0);
  vexo::adapter::FirmwareBuffer<vpd_payload> none;
  vexo::fail_allocation_after(-1);
  EXPECT_FALSE(none);
}

}  // namespace
}  // namespace vexo::test
