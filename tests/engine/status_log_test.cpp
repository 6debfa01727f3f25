// The last-status store, the debug log's line format and levels, and the
// counting allocator.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <sstream>
#include <string>

#include "engine/hm.h"
#include "support/test_root.h"

namespace vexo::test {
namespace {

// These tests drive state that belongs to the whole process: the last status code and text, the
// debug log with its level and file pointer, and the allocation counter. What one test leaves
// behind reaches the next, so the log tests set the level back to 0 and close the log, and the
// allocator test restores the counter. Log files live under a TestRoot, whose path() gives the
// real location behind a name such as /tmp/vexo2d.log for direct system calls. A line reaches the
// file only with an open log, a high enough level and an accepted subsystem number.
TEST(LastStatus, MessageIsCutAt599Characters) {
  const std::string text(700, 'm');
  vexo_set_last_status(21, text.c_str());
  u32 code = 0;
  char message[VEXO_MESSAGE_LEN];
  EXPECT_EQ(VEXO_get_last_status(&code, message), 0u);
  EXPECT_EQ(code, 21u);
  EXPECT_EQ(std::string(message), text.substr(0, 599));
  vexo_set_last_status_fmt(7, "%s: Value out of range. Valid range is from %d to %d.", "Count", 1, 9);
  EXPECT_EQ(VEXO_get_last_status(&code, message), 0u);
  EXPECT_STREQ(message, "Count: Value out of range. Valid range is from 1 to 9.");
  // A null text is stored as an empty message, so resetting the status needs no string.
  vexo_set_last_status(0, nullptr);
  EXPECT_EQ(VEXO_get_last_status(&code, message), 0u);
  EXPECT_EQ(code, 0u);
  EXPECT_STREQ(message, "");
}

TEST(LastStatus, NullPointersFailWithOne) {
  vexo_set_last_status(42, "kept");
  u32 code = 0;
  char message[VEXO_MESSAGE_LEN];
  EXPECT_EQ(VEXO_get_last_status(nullptr, message), 1u);
  EXPECT_EQ(VEXO_get_last_status(&code, nullptr), 1u);
  // The two refused reads neither cleared the stored status nor replaced it with an error of their
  // own.
  EXPECT_EQ(VEXO_get_last_status(&code, message), 0u);
  EXPECT_EQ(code, 42u);
  EXPECT_STREQ(message, "kept");
}

class DebugLog : public ::testing::Test {
 protected:
  // root_ is built before SetUp and destroyed after TearDown, so the log is opened inside the root
  // and closed before the root goes.
  void SetUp() override { vexo_log_open(); }
  void TearDown() override {
    vexo_log_close();
    vexo_debug_level = 0;
  }
  // Tests call this while the log is still open, so a line must be in the file by the time pdebug
  // returns.
  std::string log() const { return root_.read("/tmp/vexo2d.log"); }
  TestRoot root_;
};

// ctime's 24 characters, e.g. "Thu Dec 27 13:39:05 2024".
bool looks_like_ctime(const std::string& t) {
  if (t.size() != 24) return false;
  // A stands for a capital, a for a small letter, 9 for a digit and _ for a digit or blank, since
  // ctime pads a one-digit day with a space. Anything else must match exactly. The length check
  // above keeps shape[i] in range.
  const std::string shape = "Aaa Aaa _9 99:99:99 9999";
  for (size_t i = 0; i < t.size(); ++i) {
    const char c = t[i], s = shape[i];
    const bool ok = s == 'A'   ? isupper(c)
                    : s == 'a' ? islower(c)
                    : s == '9' ? isdigit(c)
                    : s == '_' ? c == ' ' || isdigit(c)
                               : c == s;
    if (!ok) return false;
  }
  return true;
}

TEST_F(DebugLog, LineFormatAndTagsByLevel) {
  ASSERT_NE(vexo_log_fp, nullptr);
  vexo_debug_level = 6;
  const char* const tags[] = {"FATAL:", "CRITICAL:", "ERROR:", "Warning:", "INFO:", ""};
  for (int level = 1; level <= 6; ++level) pdebug(1, level, "message %d\n", level);
  // With process id 4321 the prefix is ",4321,   " and a level 3 line ends in ",4321,
  // ERROR:message 3". Level 6 has an empty tag, so its message follows the blanks directly.
  std::string prefix(1, ',');
  prefix.append(std::to_string(getpid())).append(",   ");
  std::istringstream lines(log());
  std::string line;
  for (int level = 1; level <= 6; ++level) {
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_TRUE(looks_like_ctime(line.substr(0, 24))) << line;
    EXPECT_EQ(line.substr(24), prefix + tags[level - 1] + "message " + std::to_string(level)) << line;
  }
  // Six calls made six lines and nothing more.
  EXPECT_FALSE(std::getline(lines, line));
}

TEST_F(DebugLog, LevelsAboveTheConfiguredOneAndForeignSubsystemsAreNotWritten) {
  vexo_debug_level = 3;
  for (int level = 1; level <= 6; ++level) pdebug(1, level, "L%d\n", level);
  pdebug(2, 2, "backend\n");
  // Level 1 would pass the configured 3, so only the subsystem number 4 can keep this line out.
  pdebug(4, 1, "never\n");
  const std::string text = log();
  EXPECT_NE(text.find("FATAL:L1"), std::string::npos);
  EXPECT_NE(text.find("CRITICAL:L2"), std::string::npos);
  EXPECT_NE(text.find("ERROR:L3"), std::string::npos);
  EXPECT_EQ(text.find("L4"), std::string::npos);
  EXPECT_EQ(text.find("L6"), std::string::npos);
  EXPECT_NE(text.find("CRITICAL:backend"), std::string::npos);
  EXPECT_EQ(text.find("never"), std::string::npos);
  vexo_debug_level = 0;
  pdebug(1, 1, "off\n");
  EXPECT_EQ(log().find("off"), std::string::npos);
}

TEST(DebugLogOpen, AppendsWithOwnerOnlyWritesAndRefusesALink) {
  TestRoot root;
  root.write("/tmp/vexo2d.log", "earlier\n");
  vexo_log_open();
  ASSERT_NE(vexo_log_fp, nullptr);
  EXPECT_NE(fcntl(fileno(vexo_log_fp), F_GETFD) & FD_CLOEXEC, 0);
  vexo_debug_level = 1;
  pdebug(1, 1, "later\n");
  vexo_log_close();
  // rfind with position 0 tests for a prefix: the earlier content still opens the file, so the log
  // was not truncated.
  EXPECT_EQ(root.read("/tmp/vexo2d.log").rfind("earlier\n", 0), 0u);

  ASSERT_EQ(unlink(root.path("/tmp/vexo2d.log").c_str()), 0);
  root.write("/elsewhere", "");
  // The link's target exists and is an ordinary file, so an open that followed the link would
  // succeed and show up below.
  ASSERT_EQ(symlink(root.path("/elsewhere").c_str(), root.path("/tmp/vexo2d.log").c_str()), 0);
  vexo_log_open();
  EXPECT_EQ(vexo_log_fp, nullptr);
  pdebug(1, 1, "nowhere\n");
  vexo_debug_level = 0;
  EXPECT_EQ(root.read("/elsewhere"), "");

  ASSERT_EQ(unlink(root.path("/tmp/vexo2d.log").c_str()), 0);
  vexo_log_open();
  struct stat st;
  ASSERT_EQ(stat(root.path("/tmp/vexo2d.log").c_str(), &st), 0);
  // Masking with ~0644 leaves just the excess permissions: 0600 gives 0, 0664 gives 0020. A
  // stricter umask therefore cannot fail the check.
  EXPECT_EQ(st.st_mode & 0777 & ~0644, 0u);
  vexo_log_close();
}

// What another local user can plant at the log's name in the shared /tmp: the
// library then logs nothing rather than block on it or write where that user
// reads (and could forge lines).
TEST(DebugLogOpen, RefusesAFifoAFolderAndAnotherUsersFile) {
  struct Planted {
    const char* what;
    // A failed ASSERT inside a plant function returns from that function only; the loop below
    // still runs its checks.
    void (*plant)(const std::string& path);
  };
  const Planted planted[] = {
      {"FIFO", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0666), 0); }},
      {"folder", [](const std::string& p) { ASSERT_EQ(mkdir(p.c_str(), 0777), 0); }},
      {"another user's file, mode 0666",
       [](const std::string& p) {
         const int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
         ASSERT_GE(fd, 0);
         // Giving a file to another user takes privilege on Linux, so this case needs a suitably
         // privileged test run.
         ASSERT_EQ(fchown(fd, 4242, 4242), 0);
         // The umask may have trimmed the mode given to open, so it is set again explicitly.
         ASSERT_EQ(fchmod(fd, 0666), 0);
         close(fd);
       }},
  };
  for (const Planted& p : planted) {
    SCOPED_TRACE(p.what);
    TestRoot root;
    p.plant(root.path("/tmp/vexo2d.log"));
    vexo_log_open();
    EXPECT_EQ(vexo_log_fp, nullptr);
    vexo_debug_level = 6;
    // 70000 characters exceed the 65536 bytes a Linux pipe holds by default, so a blocking write
    // to the FIFO would hang here.
    pdebug(1, 1, "%s\n", std::string(70000, 'x').c_str());
    vexo_debug_level = 0;
    struct stat st;
    ASSERT_EQ(lstat(root.path("/tmp/vexo2d.log").c_str(), &st), 0);
    // The size of a folder depends on the file system, so only a regular file is checked for being
    // empty.
    if (S_ISREG(st.st_mode)) {
      EXPECT_EQ(st.st_size, 0);
    }
    vexo_log_close();
  }
}

TEST(Allocator, CountsEveryCall) {
  const i32 before = vexo_counter;
  u8* p = vexo_dmalloc(10);
  EXPECT_EQ(vexo_counter, before + 1);
  vexo_dfree(p);
  // Freeing null lowers the counter too, which is why it ends one below the start.
  vexo_dfree(nullptr);
  EXPECT_EQ(vexo_counter, before - 1);
  // The argument is the number of allocations that still succeed. The failure then happens once:
  // the second call gets null and the third works again.
  vexo::fail_allocation_after(1);
  u8* a = vexo_dmalloc(1);
  u8* b = vexo_dmalloc(1);
  u8* c = vexo_dmalloc(1);
  EXPECT_NE(a, nullptr);
  EXPECT_EQ(b, nullptr);
  EXPECT_NE(c, nullptr);
  vexo_dfree(a);
  vexo_dfree(b);
  vexo_dfree(c);
  vexo_counter = before;
}

}  // namespace
}  // namespace vexo::test
