// The log-level file "/scratch/Quorix/libvexo.conf" and ROOT/VEXODebugLevel.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "adapter_fixture.h"
#include "backend/adapter/log_level.h"
#include "support/saved_file_harness.h"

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

// A level change killed with SIGKILL at any point leaves the old file or the
// new one, never an empty or cut one (which the next start would read as 0).
TEST_F(LogLevel, ALevelChangeKilledHalfWayLeavesAWholeFile) {
  start("none");
  const CrashReport report = run_killed_rewrites(
      30, 12, 3000,
      [](const std::string& content) {
        vexo_debug_level = content.back() - '0';
        return VEXO_set_debug_level() == 0;
      },
      [&] { return root.read(kFile); }, [](int round) { return file_with(round % 7); });
  EXPECT_EQ(report.torn, 0) << report.first_failure;
}

// A file at the level file's name that another user owns and holds an fcntl
// lock on: start-up and a level change neither block nor write into it.
TEST_F(LogLevel, AnotherUsersLockedFileNeitherBlocksNorIsWritten) {
  load("none");
  ASSERT_EQ(mkdir(root.path("/scratch").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(root.path("/scratch/Quorix").c_str(), 0755), 0);
  root.write(kFile, "VEXOLogLevel 5");
  ASSERT_EQ(chown(root.path(kFile).c_str(), 4242, 4242), 0);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t holder = fork();
  if (holder == 0) {
    const int fd = open(root.path(kFile).c_str(), O_RDWR);
    struct flock lock;
    std::memset(&lock, 0, sizeof lock);
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    const char done = fcntl(fd, F_SETLK, &lock) == 0 ? 'y' : 'n';
    if (write(ready[1], &done, 1) != 1) _exit(1);
    pause();
    _exit(0);
  }
  char locked = 0;
  ASSERT_EQ(read(ready[0], &locked, 1), 1);
  EXPECT_EQ(locked, 'y');
  ASSERT_EQ(VEXO_init(), 0u);
  EXPECT_EQ(vexo_debug_level, 0);  // another user's file is not believed
  EXPECT_EQ(set("VEXODebugLevel", "3"), 0u);
  EXPECT_EQ(root.read(kFile), file_with(3));
  struct stat st {};
  ASSERT_EQ(stat(root.path(kFile).c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, geteuid());
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
}

}  // namespace
}  // namespace vexo::test
