// OS-variant operations: empty operations, switches, and the Linux-host
// operations with their tools recorded instead of run.
#include "transport/os_variant.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "backend/iscsi/empty_operations.h"
#include "transport/backend_hooks.h"
#include "transport_fixture.h"

namespace vexo::test {
namespace {

using Calls = std::vector<std::vector<std::string>>;

// The empty operations must return 0 even with a null argument. The second half covers the driver
// switches, which are globals and have to be back at 0 when the case ends.
TEST_F(TransportTest, EmptyOperationsAndSwitches) {
#define CALL_EMPTY(name) EXPECT_EQ(name(1, "vendor", nullptr), 0u) << #name;
  VEXO_EMPTY_OPERATIONS(CALL_EMPTY)
#undef CALL_EMPTY
  EXPECT_EQ(VEXO_op_setup_session(1, 2), nullptr);

  // Static, because the hook is a lambda without captures and could not reach a local counter.
  static int refreshes = 0;
  transport::BackendHooks hooks;
  hooks.refresh_iscsi_targets = [] {
    ++refreshes;
    return 5u;
  };
  transport::set_backend_hooks(hooks);
  EXPECT_EQ(OPEN_ISCSI_DRIVER_LOADED | VEXO_ISCSI_INBOX_DRIVER_LOADED | VEXO_NIC_INBOX_DRIVER_LOADED, 0);
  // The hook's 5 is not passed on: the result is 0 whether or not the hook ran. Only the counter
  // tells the two calls apart, and it ends at 1 because the inbox switch changes whether the hook
  // is called.
  EXPECT_EQ(VEXO_refresh_backend_client_iscsi_tgts(), 0u);
  VEXO_ISCSI_INBOX_DRIVER_LOADED = 1;
  EXPECT_EQ(VEXO_refresh_backend_client_iscsi_tgts(), 0u);
  VEXO_ISCSI_INBOX_DRIVER_LOADED = 0;
  EXPECT_EQ(refreshes, 1);
  // Hooks outlive the case, so they are emptied for the tests that follow.
  transport::set_backend_hooks({});
}

TEST_F(TransportTest, KernelReleasePciScanAndDriverProbe) {
  const struct {
    const char* release;
    i32 id;
  } releases[] = {{"3.10.0-123.el7.x86_64\n", 17}, {"3.10.0+0.5\n", 18}, {"2.6.18-164.el5\n", 1}, {"6.1.0\n", -1}};
  // A release that matches no known distribution, such as 6.1.0, gives -1.
  for (const auto& r : releases) {
    sim.tools().reply({"uname", "-r"}, {0, r.release, ""});
    EXPECT_EQ(find_os_distribution(), r.id) << r.release;
  }

  // With the canned replies gone the scan finds nothing, but it still has to ask for each vendor
  // and device pair.
  sim.tools().clear();
  EXPECT_EQ(VEXO_get_all_iscsi_devices(), 0u);
  EXPECT_EQ(sim.tools().calls().size(), 12u) << "two vendors, six device ids";
  EXPECT_EQ(sim.tools().calls()[0], (std::vector<std::string>{"lspci", "-D", "-d", "1f6a:a12"}));
  // One query answers with two lines, and each line counts as a device. Its address is the first
  // field, so slot 1 holds the second line's.
  sim.tools().reply({"lspci", "-D", "-d", "1f6b:b20"}, {0, "0000:05:00.2 Network controller: x\n0000:06:00.2 y\n", ""});
  EXPECT_EQ(VEXO_get_all_iscsi_devices(), 2u);
  EXPECT_STREQ(vexo_glob.iscsi_pci_address[1], "0000:06:00.2");

  // A module marked as external leaves the switch at 0, while a failing modinfo sets it to 1.
  sim.tools().reply({"modinfo", "sw2net"}, {0, "version: 1\nsupported: external\n", ""});
  VEXO_get_nic_driver_type();
  EXPECT_EQ(VEXO_NIC_INBOX_DRIVER_LOADED, 0);
  sim.tools().reply({"modinfo", "sw2net"}, {1, "", "modinfo: ERROR: Module sw2net not found.\n"});
  VEXO_get_nic_driver_type();
  EXPECT_EQ(VEXO_NIC_INBOX_DRIVER_LOADED, 1);
  VEXO_NIC_INBOX_DRIVER_LOADED = 0;
  EXPECT_EQ(sim.tools().relative_calls(), 0u);
}

TEST_F(TransportTest, PciAddressOfANicInterface) {
  std::strcpy(vexo_glob.ifname[0], "vmnic3");
  sim.tools().reply({"ethtool", "-i", "vmnic3"}, {0, "driver: sw2net\nbus-info: 0000:0b:00.1\n", ""});
  // The starting values differ from the expected ones, so an output that was never written is
  // noticed.
  char bus[256] = "-", function[256] = "-";
  u32 domain = 7;
  EXPECT_EQ(VEXO_backend_client_nic_bdf(1, bus, function, &domain), 0u);
  // The address 0000:0b:00.1 splits into domain 0, bus 0xb and function 0x1; the texts drop
  // leading zeros.
  EXPECT_STREQ(bus, "0xb");
  EXPECT_STREQ(function, "0x1");
  EXPECT_EQ(domain, 0u);

  // A name with a space and a slash runs no tool, yet the result is still 0, so the return value
  // alone does not tell a caller that an address was found.
  std::strcpy(vexo_glob.ifname[1], "a b/c");
  sim.tools().clear();
  EXPECT_EQ(VEXO_backend_client_nic_bdf(2, bus, function, &domain), 0u);
  EXPECT_TRUE(sim.tools().calls().empty());
}

TEST(LogFolder, CreatedAndLogModeSetThroughADescriptor) {
  TestRoot root;
  // `lstat` reports a link itself rather than its target, and a missing path gives 0, which
  // matches no expected mode.
  const auto mode_of = [&](const char* fixed) {
    struct stat st {};
    return ::lstat(root.path(fixed).c_str(), &st) == 0 ? st.st_mode & 07777 : 0u;
  };
  root.write("/tmp/vexo2d.log", "");
  ::chmod(root.path("/tmp/vexo2d.log").c_str(), 0600);
  // The first call must find the log closed, because the second one below covers the open log.
  ASSERT_EQ(vexo_log_fp, nullptr);
  EXPECT_EQ(VEXO_config_log_dir_permissions(), 0u);
  EXPECT_EQ(mode_of("/var/opt/quorix/vexo/logs"), 0644u);
  EXPECT_EQ(mode_of("/tmp/vexo2d.log"), 0644u) << "also when the log is not open";

  ::chmod(root.path("/tmp/vexo2d.log").c_str(), 0600);
  vexo_log_open();
  EXPECT_EQ(VEXO_config_log_dir_permissions(), 0u);
  vexo_log_close();
  EXPECT_EQ(mode_of("/tmp/vexo2d.log"), 0644u);

  root.write("/tmp/elsewhere", "");
  ::chmod(root.path("/tmp/elsewhere").c_str(), 0600);
  std::remove(root.path("/tmp/vexo2d.log").c_str());
  // The link replaces the log file, so a mode change that followed it would turn the target's 0600
  // into 0644.
  ASSERT_EQ(::symlink(root.path("/tmp/elsewhere").c_str(), root.path("/tmp/vexo2d.log").c_str()), 0);
  EXPECT_EQ(VEXO_config_log_dir_permissions(), 0u);
  EXPECT_EQ(mode_of("/tmp/elsewhere"), 0600u) << "a link at the log's name is not followed";
  ::chmod(root.path("/var/opt/quorix/vexo/logs").c_str(), 0755);
}

// A link at the log folder's name is left alone, and so is what it points to;
// so is another user's file at the log's name.
TEST(LogFolder, ALinkedFolderAndAnotherUsersLogAreLeftAlone) {
  TestRoot root;
  const auto mode_of = [&](const std::string& fixed) {
    struct stat st {};
    return ::lstat(root.path(fixed).c_str(), &st) == 0 ? st.st_mode & 07777 : 0u;
  };
  // 0750 differs from the 0644 the operation sets, so a change made through the link would show.
  ASSERT_EQ(::mkdir(root.path("/victim").c_str(), 0750), 0);
  std::filesystem::create_directories(root.path("/var/opt/quorix/vexo"));
  ASSERT_EQ(::symlink(root.path("/victim").c_str(), root.path("/var/opt/quorix/vexo/logs").c_str()), 0);
  root.write("/tmp/vexo2d.log", "");
  // Giving a file to another user needs the privilege to do so, normally root; without it the case
  // stops here.
  ASSERT_EQ(::chown(root.path("/tmp/vexo2d.log").c_str(), 4242, 4242), 0);
  ::chmod(root.path("/tmp/vexo2d.log").c_str(), 0600);
  EXPECT_EQ(VEXO_config_log_dir_permissions(), 0u);
  EXPECT_EQ(mode_of("/victim"), 0750u);
  EXPECT_EQ(mode_of("/tmp/vexo2d.log"), 0600u);
}

TEST(Fields, FlashNameAndRunsOfDelimiters) {
  TestRoot root;
  char name[256];
  // The name is what follows the last slash. A path that ends in a slash has none and fails with
  // 1, as does a null path.
  EXPECT_EQ(get_flash_name("/opt/fw/image.ufi", name), 0u);
  EXPECT_STREQ(name, "image.ufi");
  EXPECT_EQ(get_flash_name("/opt/fw/", name), 1u);
  EXPECT_EQ(get_flash_name(nullptr, name), 1u);
  // Fields count from 1 and a run of delimiters counts as one, so field 2 of "a,,b,c" is "b". A
  // leading delimiter makes field 1 empty, a trailing run adds no field, and a line break is
  // dropped. A line without any delimiter has no field, not even the first.
  const struct {
    const char* line;
    i32 n;
    const char* field;  // nullptr: none
  } cases[] = {{"a,,b,c", 2, "b"},  {",a", 1, ""},       {",a", 2, "a"},       {"a,b\n", 2, "b"},
               {"abc", 1, nullptr}, {"a,b", 3, nullptr}, {"a,b,,", 3, nullptr}};
  for (const auto& c : cases) {
    char* f = vexo_parse(c.line, c.n, ",");
    if (!c.field) {
      EXPECT_EQ(f, nullptr) << c.line << " " << c.n;
    } else {
      ASSERT_NE(f, nullptr) << c.line << " " << c.n;
      EXPECT_STREQ(f, c.field);
    }
    // The caller owns the returned field and frees it; the cases without a field pass null here.
    vexo_dfree(f);
  }
}

}  // namespace
}  // namespace vexo::test
