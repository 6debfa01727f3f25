// The firmware download through the NIC driver: ethtool -f or the flash_fw
// file, the host's settings put back on every path, no file left behind.
#include "backend/maintenance/firmware_download.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "transport/glob.h"
#include "transport/transport_fixture.h"

namespace vexo::test {
namespace {

using Calls = std::vector<std::vector<std::string>>;

// Runs the firmware download against a simulated root folder and scripted tools, then checks the
// result and the state the host is left in. The constructor supplies an interface name, an image
// and an interface that is down. A test picks the method by what it adds: an ethtool whose help
// lists -f, or a flash_fw file. The same download is repeated with changed replies, so each run
// must clean up before the next.
class FirmwareDownloadTest : public TransportTest {
 protected:
  FirmwareDownloadTest() {
    // The name lives in a global that outlasts a test, and the sysfs test leaves "../x" in it, so
    // it is set anew here.
    std::strcpy(vexo_glob.ifname[0], "vmnic0");
    root.write("/opt/fw/image.ufi", "firmware image");
    std::filesystem::create_directories(root.path("/lib/firmware"));
    // The flags lack UP, so the download has to take the interface down again when it ends.
    sim.tools().reply({"ifconfig", "vmnic0"}, {0, "vmnic0: flags=4098<BROADCAST,MULTICAST>\n", ""});
  }
  bool firmware_folder_empty() { return std::filesystem::is_empty(root.path("/lib/firmware")); }
  // Finds the first matching call, or null. The pointer leads into the recorded calls, so use it
  // before another tool runs.
  const std::vector<std::string>* call_of(const std::string& tool, const std::string& first) {
    for (const auto& c : sim.tools().calls()) {
      if (c[0] == tool && c.size() > 1 && c[1] == first) return &c;
    }
    return nullptr;
  }
  hm_node controller{};
};

TEST_F(FirmwareDownloadTest, EthtoolMethodRestoresEnforcingOnEveryPath) {
  sim.tools().reply({"ethtool", "-h"}, {0, "        ethtool -f|--flash DEVNAME FILE\n", ""});
  sim.tools().reply({"getenforce"}, {0, "Enforcing\n", ""});
  // The rejected key in the error text gives status 336. The later exit code 1 without any text
  // gives the general 166.
  sim.tools().reply({"ethtool", "-f"}, {255, "", "Cannot flash: Key was rejected by service\n"});
  EXPECT_EQ(VEXO_firmware_download(&controller, 1, 3, root.path("/opt/fw/image.ufi").c_str()), 336u);
  EXPECT_EQ(last_status(), 336u);
  const Calls& calls = sim.tools().calls();
  std::vector<std::string> order;
  // Only the first argument is kept, so the ifconfig calls look alike here, and the last one is
  // checked in full below.
  for (const auto& c : calls) order.push_back(c[0] + (c.size() > 1 ? " " + c[1] : ""));
  // Enforcing is restored right after the failed flash and before the interface goes down.
  const std::vector<std::string> expected = {"ifconfig vmnic0", "ifconfig vmnic0", "ethtool -h",   "getenforce",
                                             "setenforce 0",    "ethtool -f",      "setenforce 1", "ifconfig vmnic0"};
  EXPECT_EQ(order, expected);
  const auto* flash = call_of("ethtool", "-f");
  ASSERT_NE(flash, nullptr);
  EXPECT_EQ((*flash)[2], "vmnic0");
  EXPECT_EQ((*flash)[3].rfind("vexo-flash-", 0), 0u) << "a name of the library's own in /lib/firmware";
  EXPECT_EQ(calls.back(), (std::vector<std::string>{"ifconfig", "vmnic0", "down"}));
  EXPECT_TRUE(firmware_folder_empty());

  sim.tools().reply({"ethtool", "-f"}, {0, "", ""});
  EXPECT_EQ(VEXO_firmware_download(&controller, 1, 3, root.path("/opt/fw/image.ufi").c_str()), 0u);
  // Success returns 0 but still sets status 55.
  EXPECT_EQ(last_status(), 55u);
  sim.tools().reply({"ethtool", "-f"}, {1, "", ""});
  EXPECT_EQ(VEXO_firmware_download(&controller, 1, 3, root.path("/opt/fw/image.ufi").c_str()), 1u);
  EXPECT_EQ(last_status(), 166u);
  EXPECT_TRUE(firmware_folder_empty());
  EXPECT_EQ(sim.tools().relative_calls(), 0u);
}

TEST_F(FirmwareDownloadTest, SysfsMethodKeepsTheOldTimeOutInMemory) {
  // No ethtool reply is scripted here, so the download depends on flash_fw, which does not exist
  // yet.
  EXPECT_EQ(VEXO_firmware_download(&controller, 1, 3, root.path("/opt/fw/image.ufi").c_str()), 1u);
  EXPECT_EQ(last_status(), 166u) << "no flash_fw file";
  root.write("/sys/class/net/vmnic0/flash_fw", "");
  root.write("/sys/class/firmware/timeout", "60\n");
  EXPECT_EQ(VEXO_firmware_download(&controller, 1, 3, root.path("/opt/fw/image.ufi").c_str()), 0u);
  EXPECT_EQ(last_status(), 55u);
  EXPECT_EQ(root.read("/sys/class/net/vmnic0/flash_fw").rfind("vexo-flash-", 0), 0u);
  // The old time-out is back exactly, including its newline.
  EXPECT_EQ(root.read("/sys/class/firmware/timeout"), "60\n");
  EXPECT_TRUE(firmware_folder_empty());
  // An empty /tmp shows that the old time-out was not saved in a file there.
  EXPECT_TRUE(std::filesystem::is_empty(root.path("/tmp")));
  // Used in a path, this name would lead out of the interface's own folder, and the download
  // fails.
  std::strcpy(vexo_glob.ifname[0], "../x");
  EXPECT_EQ(VEXO_firmware_download(&controller, 1, 3, root.path("/opt/fw/image.ufi").c_str()), 1u);
}

}  // namespace
}  // namespace vexo::test
