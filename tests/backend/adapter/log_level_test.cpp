// The log-level file "/scratch/Quorix/libvexo.conf" and ROOT/VEXODebugLevel.
#include <sys/stat.h>

#include "adapter_fixture.h"

namespace vexo::test {
namespace {

constexpr const char kFile[] = "/scratch/Quorix/libvexo.conf";

std::string file_with(int level) {
  return "#VEXOLogLevel: Control the number of messages logged to the vexo2d.log file.\n"
         "#Possible values are 0 - Disabled, 1 - FATAL, 2 - CRITICAL, 3 - ERROR, 4 - WARNING, 5 - INFORMATION, 6 - "
         "DEBUG.\nVEXOLogLevel " +
         std::to_string(level);
}

class LogLevel : public AdapterTest {
 protected:
  void SetUp() override { vexo_debug_level = 0; }
  void TearDown() override {
    AdapterTest::TearDown();
    vexo_debug_level = 0;
  }
};

TEST_F(LogLevel, FirstStartOnAFreshHostWritesTheFile) {
  ASSERT_FALSE(root.exists("/scratch"));
  start("none");
  EXPECT_EQ(root.read(kFile), file_with(0));
  struct stat st {};
  ASSERT_EQ(stat(root.path(kFile).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_EQ(vexo_debug_level, 0);
}

TEST_F(LogLevel, StartReadsTheLevelFromTheFile) {
  const struct {
    const char* content;
    i32 level;
    bool rewritten;  // with the level current at that moment (0)
  } cases[] = {
      {"VEXOLogLevel 4\n", 4, false},
      {"VEXOLogLevel 4abc\n", 4, false},
      {"VEXOLogLevel abc\n", 0, false},
      {"set VEXOLogLevel 5\n", 0, false},  // the second token is the key itself
      {"VEXOLogLevel 2\nVEXOLogLevel 5\n", 5, false},
      {"#VEXOLogLevel: 6\n", 0, false},
      {"VEXOLogLevel 9\n", 0, true},
      {"VEXOLogLevel -1\n", 0, true},
      {"VEXOLogLevel ", 0, false},  // nothing after the key: ignored
  };
  for (const auto& c : cases) {
    vexo_debug_level = 0;
    root.write(kFile, c.content);
    ASSERT_EQ(VEXO_init(), 0u);
    EXPECT_EQ(vexo_debug_level, c.level) << c.content;
    EXPECT_EQ(root.read(kFile), c.rewritten ? file_with(0) : std::string(c.content)) << c.content;
    VEXO_exit();
  }
}

TEST_F(LogLevel, PropertyReadsAndRewritesTheFile) {
  start("none");
  EXPECT_EQ(set("VEXODebugLevel", "6"), 0u);
  EXPECT_EQ(root.read(kFile), file_with(6));
  EXPECT_EQ(get("VEXODebugLevel"), "6");
  root.write(kFile, file_with(2));
  EXPECT_EQ(get("VEXODebugLevel"), "2");
  EXPECT_EQ(vexo_debug_level, 2);
  EXPECT_EQ(set("VEXODebugLevel", "7"), 1u);  // outside the list
  EXPECT_EQ(root.read(kFile), file_with(2));
}

}  // namespace
}  // namespace vexo::test
