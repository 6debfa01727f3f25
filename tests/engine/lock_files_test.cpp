// Lock files: exclusive creation below the host root with the holder's process
// id inside, a single wait for a held lock, leftovers taken over, releases by
// the holder only, names that would leave the folder or be cut refused.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include <string>
#include <thread>
#include <vector>

#include "engine/hm.h"
#include "support/test_root.h"

namespace vexo::test {
namespace {

void write_text(const std::string& path, const std::string& text) {
  FILE* f = fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs(text.c_str(), f);
  fclose(f);
}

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

// Whatever another local user or a dead holder leaves at a lock's name is
// removed and the lock taken; nothing there is followed, and nothing blocks.
struct Leftover {
  const char* what;
  void (*plant)(const std::string& path, const TestRoot& root);
};

pid_t dead_process() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

const Leftover kLeftovers[] = {
    {"lock of a holder killed with kill -9",
     [](const std::string& p, const TestRoot&) { write_text(p, std::to_string(dead_process()) + "\n"); }},
    {"empty lock", [](const std::string& p, const TestRoot&) { write_text(p, ""); }},
    {"lock naming no process", [](const std::string& p, const TestRoot&) { write_text(p, "banana\n"); }},
    {"FIFO", [](const std::string& p, const TestRoot&) { ASSERT_EQ(mkfifo(p.c_str(), 0666), 0); }},
    {"link to a file to be made",
     [](const std::string& p, const TestRoot& r) { ASSERT_EQ(symlink(r.path("/victim").c_str(), p.c_str()), 0); }},
    {"empty folder", [](const std::string& p, const TestRoot&) { ASSERT_EQ(mkdir(p.c_str(), 0777), 0); }},
    {"another user's file naming this process",
     [](const std::string& p, const TestRoot&) {
       write_text(p, std::to_string(getpid()) + "\n");
       ASSERT_EQ(chown(p.c_str(), 4242, 4242), 0);
     }},
};

TEST_F(LockFiles, LeftoversAtTheNameAreRemovedAndTaken) {
  vexo::lock_wait_ms = 0;
  for (const Leftover& leftover : kLeftovers) {
    SCOPED_TRACE(leftover.what);
    for (const bool start_lock : {false, true}) {
      const std::string fixed = start_lock ? "/tmp/vexo_lock_init.txt" : "/tmp/VEXO_ASIC_sw2.txt";
      leftover.plant(root_.path(fixed), root_);
      EXPECT_EQ(start_lock ? vexo_init_acquire_lock() : vexo_acquire_lock("sw2"), 0u);
      EXPECT_EQ(root_.read(fixed), std::to_string(getpid()) + "\n");
      EXPECT_FALSE(root_.exists("/victim"));
      EXPECT_EQ(start_lock ? vexo_init_release_lock() : vexo_release_lock("sw2"), 0u);
      EXPECT_FALSE(root_.exists(fixed));
    }
  }
}

// A release gives back only a lock this process holds; a FIFO at the name
// does not hang it.
TEST_F(LockFiles, ReleaseRemovesOnlyItsOwnLock) {
  const pid_t holder = fork();
  if (holder == 0) {
    pause();
    _exit(0);
  }
  write_text(root_.path("/tmp/VEXO_ASIC_sw3.txt"), std::to_string(holder) + "\n");
  vexo::lock_wait_ms = 0;
  EXPECT_EQ(vexo_release_lock("sw3"), 1u);
  EXPECT_EQ(vexo_acquire_lock("sw3"), 1u);  // a running holder keeps it
  EXPECT_EQ(root_.read("/tmp/VEXO_ASIC_sw3.txt"), std::to_string(holder) + "\n");
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);

  ASSERT_EQ(mkfifo(root_.path("/tmp/vexo_lock_init.txt").c_str(), 0666), 0);
  EXPECT_EQ(vexo_init_release_lock(), 1u);
  EXPECT_TRUE(root_.exists("/tmp/vexo_lock_init.txt"));
}

// A name that would be cut is refused, so two long names never share a lock;
// the longest name that fits is taken.
TEST_F(LockFiles, NamesThatWouldBeCutAreRefused) {
  vexo::lock_wait_ms = 0;
  const std::string fits(255 - std::string("/tmp/VEXO_ASIC_.txt").size(), 'n');
  for (const std::string& name : {fits + "a", std::string(300, 'n') + "b"}) {
    EXPECT_EQ(vexo_acquire_lock(name.c_str()), 1u);
    EXPECT_EQ(vexo_release_lock(name.c_str()), 1u);
  }
  EXPECT_EQ(vexo_acquire_lock(fits.c_str()), 0u);
  EXPECT_TRUE(root_.exists("/tmp/VEXO_ASIC_" + fits + ".txt"));
  EXPECT_EQ(vexo_release_lock(fits.c_str()), 0u);
}

// Processes that race for one lock, starting from a stale one, never hold it
// at the same time: each holder makes a marker exclusively while it holds.
TEST_F(LockFiles, RacingTakersNeverHoldTogether) {
  vexo::lock_wait_ms = 1;
  write_text(root_.path("/tmp/VEXO_ASIC_race.txt"), std::to_string(dead_process()) + "\n");
  const std::string marker = root_.path("/tmp/held-by-one");
  std::vector<pid_t> takers;
  for (int k = 0; k < 6; ++k) {
    const pid_t child = fork();
    if (child == 0) {
      int taken = 0;
      for (int round = 0; round < 40; ++round) {
        if (vexo_acquire_lock("race") != 0) continue;
        ++taken;
        const int fd = open(marker.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0) _exit(2);  // someone else holds it too
        close(fd);
        usleep(200);
        unlink(marker.c_str());
        if (vexo_release_lock("race") != 0) _exit(3);
      }
      _exit(taken > 0 ? 0 : 4);
    }
    takers.push_back(child);
  }
  for (pid_t child : takers) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "exit " << WEXITSTATUS(status);
  }
  EXPECT_FALSE(root_.exists("/tmp/VEXO_ASIC_race.txt"));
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
