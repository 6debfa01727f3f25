// The plugin's services inside the library: status mapping, the plugin log
// and the host-release test.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/test_root.h"
#include "swima/plugin.h"

namespace {

using vexo::ima::ErrorCheck;

// Every test that may log has its own host root, and closes the log after.
class PluginLog : public ::testing::Test {
 protected:
  void TearDown() override { vexo::ima::close_plugin_log(); }
  vexo::test::TestRoot root_;
};
using StatusMap = PluginLog;

TEST_F(StatusMap, LibraryFailuresNeverReadAsSuccess) {
  const struct {
    uint32_t result;
    IMA_STATUS expected;
  } cases[] = {
      {0, IMA_STATUS_SUCCESS},
      {1, IMA_ERROR_INVALID_PARAMETER},
      {32, IMA_ERROR_INVALID_PARAMETER},  // library status codes pass through no more
      {144, IMA_ERROR_INVALID_PARAMETER},
      {0x7FFFFFFF, IMA_ERROR_INVALID_PARAMETER},
      {0xFFFFFFFF, IMA_ERROR_OBJECT_NOT_FOUND},
      {IMA_STATUS_ERROR, IMA_STATUS_ERROR},
      {IMA_ERROR_UNEXPECTED_OS_ERROR, IMA_ERROR_UNEXPECTED_OS_ERROR},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorCheck(c.result), c.expected) << c.result;
}

TEST_F(PluginLog, AppendsPlainMessagesToAPrivateFile) {
  ErrorCheck(1);
  vexo::ima::ppdebug("%s:Login Failed\n", "IMA_check_session_status");
  EXPECT_EQ(root_.read("/tmp/ima.log"), "in Error check and failed in VEXO\nIMA_check_session_status:Login Failed\n");
  struct stat st {};
  ASSERT_EQ(stat(root_.path("/tmp/ima.log").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(PluginLog, NeverFollowsALink) {
  root_.write("/tmp/elsewhere", "");
  ASSERT_EQ(symlink(root_.path("/tmp/elsewhere").c_str(), root_.path("/tmp/ima.log").c_str()), 0);
  vexo::ima::ppdebug("message\n");
  EXPECT_EQ(root_.read("/tmp/elsewhere"), "");
}

TEST(HostRelease, BannerDecidesWhetherPortalPropertiesAreReported) {
  const struct {
    const char* banner;  // nullptr: no file
    IMA_STATUS expected;
  } cases[] = {
      {nullptr, IMA_STATUS_SUCCESS},  // no banner: not that release, go on
      {"VMware ESXi 5.5.0\n", IMA_STATUS_SUCCESS},
      {"Welcome\nVMware ESXi 6.0.0 build-1\n", IMA_ERROR_NOT_SUPPORTED},
      {"release 16.0\n", IMA_ERROR_NOT_SUPPORTED},  // the text anywhere in a line
  };
  for (const auto& c : cases) {
    vexo::test::TestRoot root;
    if (c.banner) root.write("/etc/banner", c.banner);
    EXPECT_EQ(vexo::ima::host_release_check("IMA_VMW_GetNetworkPortalProperties"), c.expected)
        << (c.banner ? c.banner : "(none)");
    vexo::ima::close_plugin_log();
  }
}

}  // namespace
