// The client's tour on an adapter with profiles shows a port of the active and
// the configured profile, the reboot notice of SetProfileId and an edited
// protocol.
#include <gtest/gtest.h>

#include "support/run_program.h"
#include "support/test_root.h"

namespace vexo::test {
namespace {

TEST(ProfileTour, ShowsProfilesTheRebootNoticeAndAnEdit) {
  TestRoot tmp;
  const Outcome o = run_program({env_or("VEXO_BUILD_DIR") + "/tools/vexocli", "--adapter", "tarquel"}, "",
                                {"TMPDIR=" + tmp.dir()});
  ASSERT_EQ(o.exit_code, 0) << o.err;
  const std::string pm = "/Stoneweaver0/ProfileManagement";
  for (const std::string& part : {
           "$ vexocli --adapter tarquel show " + pm + "/ActiveProfile/Port0 -l 2\n",
           std::string("\n  Function0/\n    Protocol = NIC\n"),
           "$ vexocli --adapter tarquel show " + pm + "/ConfiguredProfile/Port0 -l 2\n",
           "Protocol=NIC+RoCE\n$ vexocli --adapter tarquel get " + pm +
               "/ConfiguredProfile/Port0/Function0/Protocol\nNIC+RoCE\n",
       })
    EXPECT_NE(o.out.find(part), std::string::npos) << part << "\n" << o.out;
  EXPECT_NE(o.err.find("status 280: Profile configured successfully. Please reboot your system for the changes to take "
                       "effect."),
            std::string::npos)
      << o.err;
  EXPECT_NE(o.err.find("Protocol: status 6: Invalid value."), std::string::npos) << o.err;
}

}  // namespace
}  // namespace vexo::test
