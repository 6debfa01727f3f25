// The saved-file service: checked opens, the lock beside the saved files,
// crash-safe rewrites, whole-line appends and reads, and the crash and
// concurrency harness on a plain comma-separated file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/saved_file_harness.h"
#include "support/test_root.h"
#include "host/safe_file.h"

namespace vexo::test {
namespace {

namespace fs = std::filesystem;
using vexo::host::append_line;
using vexo::host::FileLock;
using vexo::host::open_fixed;
using vexo::host::read_lines;
using vexo::host::rewrite_file;

// Checks the saved-file service from single opens up to rewrites killed midway. The service is
// handed fixed paths such as this one, while the tests reach the same files through root.path(),
// root.read() and root.write(), so both sides meet below the fixture's root. Expected failures are
// checked twice, by the return value and by the file left behind. The last two tests pass the
// service's functions as callbacks to a harness that runs them under competing writers and under
// kills.
constexpr char kFile[] = "/scratch/Quorix/saved.txt";

// Keeps the permission, set-id and sticky bits and drops the file type. A path that cannot be
// examined gives 0, which matches none of the modes expected here.
mode_t mode_of(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// GoogleTest builds a new fixture for each test, so root and its folder start afresh. The folder
// has to exist beforehand: a rewrite into a missing one fails.
class SafeFile : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(root.path("/scratch/Quorix")); }
  TestRoot root;
};

TEST_F(SafeFile, OpenRefusesWhatIsNotARegularFileAndFollowsNoLink) {
  root.write("/scratch/Quorix/elsewhere.txt", "precious\n");
  fs::create_symlink(root.path("/scratch/Quorix/elsewhere.txt"), root.path("/scratch/Quorix/link.txt"));
  ASSERT_EQ(::mkfifo(root.path("/scratch/Quorix/fifo.txt").c_str(), 0600), 0);
  fs::create_directories(root.path("/scratch/Quorix/folder.txt"));
  // Linux opens a FIFO at once for O_RDWR, so that case can be refused just by looking at the file
  // type, not by a failing open.
  struct Case {
    const char* path;
    int flags;
  } cases[] = {
      {"/scratch/Quorix/link.txt", O_WRONLY | O_TRUNC},
      {"/scratch/Quorix/link.txt", O_RDONLY},
      {"/scratch/Quorix/fifo.txt", O_RDONLY},  // would block without O_NONBLOCK
      {"/scratch/Quorix/fifo.txt", O_RDWR | O_TRUNC},
      {"/scratch/Quorix/folder.txt", O_RDONLY},
  };
  for (const Case& c : cases) {
    const int fd = open_fixed(c.path, c.flags, 0600);
    EXPECT_LT(fd, 0) << c.path;
    if (fd >= 0) ::close(fd);
  }
  // O_TRUNC through the link would have emptied this file even if the descriptor had been refused
  // afterwards.
  EXPECT_EQ(root.read("/scratch/Quorix/elsewhere.txt"), "precious\n");
}

TEST_F(SafeFile, OpenRefusesAFileOfAnotherUserBeforeTruncating) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand a file to another user";
  root.write("/scratch/Quorix/theirs.txt", "theirs\n");
  ASSERT_EQ(::chown(root.path("/scratch/Quorix/theirs.txt").c_str(), 1, 1), 0);
  // Root may open the file whatever its mode, so the refusal has to come from comparing owners,
  // and before the truncation that a plain open with O_TRUNC does at once.
  EXPECT_LT(open_fixed("/scratch/Quorix/theirs.txt", O_WRONLY | O_TRUNC, 0600), 0);
  EXPECT_EQ(root.read("/scratch/Quorix/theirs.txt"), "theirs\n");
}

TEST_F(SafeFile, OpenGivesACreatedFileItsModeAndLeavesAnOldOneAlone) {
  // This mask would cut 0640 down to 0600, so the mode check below passes only if the mode is set
  // apart from the creating open. The mask is process-wide and is restored at the end.
  const mode_t old_mask = ::umask(077);
  int fd = open_fixed(kFile, O_WRONLY | O_CREAT, 0640);
  ASSERT_GE(fd, 0);
  // A nonblocking open guards against FIFOs, but the flag must not stay on the descriptor handed
  // to the caller.
  EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
  ::close(fd);
  EXPECT_EQ(mode_of(root.path(kFile)), 0640u) << "exact mode whatever the umask";
  // 0604 differs from both modes requested in this test, so a reset by the second open would show.
  ASSERT_EQ(::chmod(root.path(kFile).c_str(), 0604), 0);
  fd = open_fixed(kFile, O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  ::close(fd);
  EXPECT_EQ(mode_of(root.path(kFile)), 0604u);
  ::umask(old_mask);
}

TEST_F(SafeFile, RewriteReplacesTheFileWholeWithItsModeAndNoCopyLeft) {
  root.write(kFile, "old\n");
  // A leftover copy, even one planted as a link, is removed, not followed.
  root.write("/scratch/Quorix/target.txt", "untouched\n");
  fs::create_symlink(root.path("/scratch/Quorix/target.txt"), root.path(vexo::host::temporary_copy_of(kFile)));
  ASSERT_TRUE(rewrite_file(kFile, "a,b\nc,d\n", 0600));
  EXPECT_EQ(root.read(kFile), "a,b\nc,d\n");
  EXPECT_EQ(mode_of(root.path(kFile)), 0600u);
  // symlink_status looks at the name itself, so even a dangling link would count as a copy left
  // behind.
  EXPECT_FALSE(fs::exists(fs::symlink_status(root.path(vexo::host::temporary_copy_of(kFile)))));
  EXPECT_EQ(root.read("/scratch/Quorix/target.txt"), "untouched\n");
}

TEST_F(SafeFile, AFailedRewriteLeavesTheOldFileWhole) {
  root.write(kFile, "old\n");
  // A folder with something in it resists unlink and rmdir, so the new content has nowhere to go
  // and the old file is never replaced.
  fs::create_directories(root.path(vexo::host::temporary_copy_of(kFile)) + "/inside");  // cannot be removed
  EXPECT_FALSE(rewrite_file(kFile, "new\n", 0600));
  EXPECT_EQ(root.read(kFile), "old\n");
  EXPECT_FALSE(rewrite_file("/scratch/Missing/saved.txt", "new\n", 0600));
}

TEST_F(SafeFile, AppendWritesWholeLines) {
  ASSERT_TRUE(append_line(kFile, "a,b", 0600));
  EXPECT_EQ(mode_of(root.path(kFile)), 0600u);
  // The line feed already there is not doubled, whereas the call above had its own added.
  ASSERT_TRUE(append_line(kFile, "c,d\n", 0644));
  EXPECT_EQ(root.read(kFile), "a,b\nc,d\n");
  root.write(kFile, "cut,short");  // a last line without its line feed stays a line of its own
  ASSERT_TRUE(append_line(kFile, "e,f", 0600));
  EXPECT_EQ(root.read(kFile), "cut,short\ne,f\n");
  fs::create_symlink(root.path(kFile), root.path("/scratch/Quorix/link.txt"));
  EXPECT_FALSE(append_line("/scratch/Quorix/link.txt", "g,h", 0600));
}

TEST_F(SafeFile, ReadGivesWholeLinesUpToTheLongestLegalOne) {
  // The old entry shows that a read clears the vector even when there is no file.
  std::vector<std::string> lines{"stale"};
  EXPECT_TRUE(read_lines(kFile, 10, lines)) << "a missing file holds no lines";
  EXPECT_TRUE(lines.empty());
  const std::string longest(10, 'x');
  // The limit of 10 leaves out the line feed: ten characters pass with or without one, eleven
  // fail. A failed read also gives up the good line "a" before it, so callers never get part of a
  // file.
  struct Case {
    std::string content;
    bool ok;
    std::vector<std::string> lines;
  } cases[] = {
      {"", true, {}},
      {"a,b\n\nc", true, {"a,b", "", "c"}},
      {longest + "\n" + longest, true, {longest, longest}},
      {"a\n" + longest + "y\n", false, {}},
      {"a\n" + longest + "y", false, {}},
  };
  for (const Case& c : cases) {
    root.write(kFile, c.content);
    EXPECT_EQ(read_lines(kFile, 10, lines), c.ok) << c.content;
    EXPECT_EQ(lines, c.lines) << c.content;
  }
}

TEST_F(SafeFile, LockExcludesOtherProcessesAndThreadsAndNests) {
  const std::string marker = root.path("/scratch/Quorix/child-locked");
  // Held in an optional so that reset() can release it midway, while the child and the thread are
  // waiting.
  std::optional<FileLock> lock(std::in_place, kFile);
  ASSERT_TRUE(lock->held());
  EXPECT_TRUE(fs::exists(root.path(vexo::host::lock_path_for(kFile))));
  {
    FileLock nested("/scratch/Quorix/other.txt");  // same folder, same lock
    EXPECT_TRUE(nested.held());
  }
  // The child starts with a copy of this process's memory, in which the lock is already taken, yet
  // its own FileLock must wait instead of passing as a nested one. Forking before the thread
  // starts keeps the child from copying a lock state in mid-change.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    FileLock theirs(kFile);
    if (!theirs.held()) ::_exit(1);
    ::close(::open(marker.c_str(), O_WRONLY | O_CREAT, 0600));
    ::_exit(0);
  }
  std::atomic<bool> thread_locked{false};
  std::thread other([&] {
    FileLock theirs(kFile);
    thread_locked = theirs.held();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(fs::exists(marker)) << "the nested guard's end kept the lock";
  EXPECT_FALSE(thread_locked);
  // Has to precede the join and waitpid, which would otherwise wait forever for two waiters
  // blocked on this lock.
  lock.reset();
  other.join();
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(thread_locked);
  EXPECT_TRUE(fs::exists(marker));
}

// A plain saved file of "key,one,two,three" lines on the service, the way the
// library's saved files use it.
SavedFileUnderTest plain_file() {
  SavedFileUnderTest f;
  f.read = [](std::vector<std::string>& lines) { return read_lines(kFile, 1024, lines); };
  // The fixed tail ",one,two,three" is 14 characters long, so in "k,one,two,three", 15 characters,
  // it must start at 1. Three commas in all rule out two lines run together.
  f.well_formed = [](const std::string& line) {
    return std::count(line.begin(), line.end(), ',') == 3 && line.rfind(",one,two,three") == line.size() - 14;
  };
  f.key_of = [](const std::string& line) { return line.substr(0, line.find(',')); };
  f.add = [](const std::string& key) { return append_line(kFile, key + ",one,two,three", 0600); };
  // Captures a copy of f, as the local is gone once plain_file returns. The copy is taken here, so
  // key_of must be assigned before this line.
  f.remove = [f](const std::string& key) {
    // Held from the read to the rewrite; a line another writer added in between would be missing
    // from kept and so be lost.
    FileLock lock(kFile);
    std::vector<std::string> lines;
    if (!lock.held() || !read_lines(kFile, 1024, lines)) return false;
    std::string kept;
    for (const std::string& line : lines)
      if (f.key_of(line) != key) kept += line + "\n";
    // A key that is not in the file still leads to a rewrite with the same lines and counts as
    // success.
    return rewrite_file(kFile, kept, 0600);
  };
  return f;
}

TEST_F(SafeFile, ConcurrentWritersLoseNothingAndReadersSeeOnlyWholeLines) {
  const ConcurrencyReport report = run_concurrent_writers(plain_file(), 8, 100);
  EXPECT_TRUE(report.clean()) << "failed writers " << report.failed_writers << ", failed reads "
                              << report.failed_reads << ", bad lines " << report.bad_lines.size() << ", missing "
                              << report.missing.size() << ", duplicated " << report.duplicated.size()
                              << ", unexpected " << report.unexpected.size();
  // Without a single read the run would say nothing about what readers see.
  EXPECT_GT(report.reads, 0);
}

TEST_F(SafeFile, AKilledRewriteLeavesTheOldOrTheNewContent) {
  // Gives the first round an old content to fall back on if its rewrite is killed early.
  ASSERT_TRUE(rewrite_file(kFile, "round,start\n", 0600));
  const CrashReport report = run_killed_rewrites(
      200, 14, 3000, [](const std::string& content) { return rewrite_file(kFile, content, 0600); },
      [this] { return root.read(kFile); },
      [](int round) {
        std::string content;
        // Length and text both change with the round, so a mixture of two rounds matches neither.
        // Round 9 gives 9 % 7 + 1 = 3 lines of 208 characters, 624 in all.
        for (int line = 0; line <= round % 7; ++line) content += "round" + std::to_string(round) + "," + std::string(200, 'x') + "\n";
        return content;
      });
  EXPECT_EQ(report.rounds, 200);
  EXPECT_EQ(report.torn, 0) << report.first_failure;
  EXPECT_EQ(mode_of(root.path(kFile)), 0600u);
}

}  // namespace
}  // namespace vexo::test
