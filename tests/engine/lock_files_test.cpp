// Lock files: exclusive creation below the host root, a single wait for a held
// lock, names that would leave the folder refused.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "engine/hm.h"
#include "support/test_root.h"

namespace vexo::test {
namespace {

class LockFiles : public ::testing::Test {
 protected:
  void SetUp() override { vexo::lock_wait_ms = 100; }
  void TearDown() override { vexo::lock_wait_ms = 3000; }
  TestRoot root_;
};

TEST_F(LockFiles, AcquireWaitsOnceForAHeldLock) {
  EXPECT_EQ(vexo_acquire_lock("sw0"), 0u);
  EXPECT_TRUE(root_.exists("/tmp/VEXO_ASIC_sw0.txt"));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(vexo_acquire_lock("sw0"), 1u);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
  EXPECT_EQ(vexo_release_lock("sw0"), 0u);
  EXPECT_FALSE(root_.exists("/tmp/VEXO_ASIC_sw0.txt"));
  EXPECT_EQ(vexo_release_lock("sw0"), 1u);
}

// A lock released during the wait is then taken for real.
TEST_F(LockFiles, LockFreedDuringTheWaitIsTaken) {
  ASSERT_EQ(vexo_acquire_lock("sw1"), 0u);
  std::thread other([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    unlink(root_.path("/tmp/VEXO_ASIC_sw1.txt").c_str());
  });
  EXPECT_EQ(vexo_acquire_lock("sw1"), 0u);
  other.join();
  EXPECT_TRUE(root_.exists("/tmp/VEXO_ASIC_sw1.txt"));
  EXPECT_EQ(vexo_release_lock("sw1"), 0u);
}

TEST_F(LockFiles, BadNamesTouchNothing) {
  vexo::lock_wait_ms = 0;
  for (const char* name : {"", "../escape", "a/b"}) {
    EXPECT_EQ(vexo_acquire_lock(name), 1u) << name;
    EXPECT_EQ(vexo_release_lock(name), 1u) << name;
  }
  EXPECT_EQ(vexo_acquire_lock(nullptr), 1u);
  EXPECT_FALSE(root_.exists("/escape.txt"));
  EXPECT_FALSE(root_.exists("/tmp/VEXO_ASIC_.txt"));
}

TEST_F(LockFiles, APlantedLinkIsNeverFollowed) {
  vexo::lock_wait_ms = 0;
  ASSERT_EQ(symlink(root_.path("/victim").c_str(), root_.path("/tmp/VEXO_ASIC_sw2.txt").c_str()), 0);
  EXPECT_EQ(vexo_acquire_lock("sw2"), 1u);
  EXPECT_FALSE(root_.exists("/victim"));
}

TEST_F(LockFiles, PathIsCutAt255Characters) {
  const std::string name(300, 'n');
  EXPECT_EQ(vexo_acquire_lock(name.c_str()), 0u);
  EXPECT_TRUE(root_.exists("/tmp/VEXO_ASIC_" + std::string(240, 'n')));
  EXPECT_EQ(vexo_release_lock(name.c_str()), 0u);
}

TEST_F(LockFiles, StartLock) {
  EXPECT_EQ(vexo_init_acquire_lock(), 0u);
  EXPECT_TRUE(root_.exists("/tmp/vexo_lock_init.txt"));
  EXPECT_EQ(vexo_init_acquire_lock(), 1u);
  EXPECT_EQ(vexo_init_release_lock(), 0u);
  EXPECT_EQ(vexo_init_release_lock(), 1u);
  vexo_lock_init();
  vexo_lock_free();
}

}  // namespace
}  // namespace vexo::test
