// Host services: compression, whole-file locks between processes, files,
// the ESX flavour and release, and the stopwatches.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "host/compression.h"
#include "host/driver.h"
#include "host/files.h"
#include "host/host_facts.h"
#include "host/stopwatch.h"
#include "host/tool_runner.h"
#include "support/test_root.h"

namespace vexo::test {
namespace {

// Runs the host services on real files, processes and clocks, with a TestRoot made first in each
// test so that fixed paths such as /etc/banner are looked up below its root. The lock tests fork a
// child, because fcntl locks belong to a process, and order the two sides with a marker file, a
// pipe and /proc/locks. The child reports through its exit code, since a failed expectation there
// would not reach the parent. Tests that change process-wide state, such as the time zone, put it
// back for those that follow.
TEST(Compression, BoundHoldsAndDataRoundTrips) {
  TestRoot root;
  // zlib's own bound, which its one-shot compression keeps to.
  for (u32 n : {0u, 1u, 16384u, 16385u, 1u << 20})
    EXPECT_EQ(GetMaxCompressedLen(n), static_cast<u32>(compressBound(n))) << n;
  // The true bound for this length no longer fits 32 bits, so the result stops at the largest u32
  // instead of wrapping to a small, too short size.
  EXPECT_EQ(GetMaxCompressedLen(0xFFFFFFF0u), 0xFFFFFFFFu);

  std::mt19937 random(5);
  for (u32 n : {1u, 100u, 16384u, 16385u, 100000u}) {
    std::vector<u8> data(n);
    for (u8& b : data) b = static_cast<u8>(random());  // incompressible
    std::vector<u8> packed(GetMaxCompressedLen(n));
    const u32 m = CompressData(data.data(), n, packed.data(), static_cast<u32>(packed.size()));
    ASSERT_NE(m, kCompressFailed) << n;
    // One spare byte lies past the n that UncompressData is told about; the resize below drops it
    // so that the vectors compare equal in length.
    std::vector<u8> back(n + 1);
    EXPECT_EQ(UncompressData(packed.data(), m, back.data(), n), n);
    back.resize(n);
    EXPECT_EQ(back, data) << n;
  }
  // A zlib stream spends six bytes on header and checksum alone, so four cannot hold one however
  // well the data packs.
  std::vector<u8> data(1000, 'a'), small(4);
  EXPECT_EQ(CompressData(data.data(), 1000, small.data(), 4), kCompressFailed);
}

bool exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

TEST(FileLock, SecondProcessWaitsAndTruncatesOnlyUnderTheLock) {
  TestRoot root;
  const std::string file = root.path("/tmp/saved.txt");
  const std::string marker = root.path("/tmp/child-locked");
  root.write("/tmp/saved.txt", "old content\n");
  FILE* f = VEXO_file_open(file.c_str(), "a");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(vexo_lock_file(f), 0u);
  // Stays in the stdio buffer for now, which is why the size checked below is still 12, the length
  // of "old content\n".
  std::fputs("appended\n", f);

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    FILE* w = VEXO_file_open(file.c_str(), "w");  // a rewrite waits for the lock before truncating
    // The child inherits a copy of f with "appended\n" still buffered; _exit skips the stdio flush
    // that would write that line a second time.
    if (!w || vexo_lock_file(w) != 0) ::_exit(1);
    // Created after the lock is obtained, so the marker's absence tells the parent that the child
    // is still waiting.
    FILE* m = std::fopen(marker.c_str(), "w");
    if (m) std::fclose(m);
    std::fputs("new\n", w);
    vexo_unlock_file(w);
    VEXO_file_close(w);
    ::_exit(0);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(exists(marker));
  // The size through stat: reading the file would open and close it, and any
  // close by this process drops its fcntl lock, letting the child in early.
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 12) << "not truncated while the lock is held elsewhere";
  // The unlock has to flush first. If the buffered line went out at the close below, append mode
  // would put it after the child's "new\n".
  EXPECT_EQ(vexo_unlock_file(f), 0u);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(exists(marker));
  VEXO_file_close(f);
  EXPECT_EQ(root.read("/tmp/saved.txt"), "new\n") << "the append was flushed before the unlock";
}

TEST(FileLock, RewriteWithoutTheLockLeavesTheFileAlone) {
  TestRoot root;
  root.write("/tmp/a.txt", "a\n");
  root.write("/tmp/b.txt", "keep\n");
  FILE* a = VEXO_file_open(root.path("/tmp/a.txt").c_str(), "a");
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(vexo_lock_file(a), 0u);
  // The byte sent through this pipe tells the parent that the child holds b, so the parent cannot
  // reach b first.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {  // holds b, then waits for a
    FILE* b = VEXO_file_open(root.path("/tmp/b.txt").c_str(), "a");
    if (!b || vexo_lock_file(b) != 0) ::_exit(1);
    if (::write(ready[1], "x", 1) != 1) ::_exit(1);
    FILE* wait_a = VEXO_file_open(root.path("/tmp/a.txt").c_str(), "a");
    ::_exit(wait_a && vexo_lock_file(wait_a) == 0 ? 0 : 1);
  }
  char byte;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  // Until the kernel lists the child as waiting for a lock.
  const std::string waiter = "-> POSIX  ADVISORY  WRITE " + std::to_string(child) + " ";
  // Reopens /proc/locks on each call to get a fresh listing. The space after the pid in the
  // searched text keeps pid 123 from matching 1234.
  const auto waiting = [&] {
    std::ifstream locks("/proc/locks");
    return std::string(std::istreambuf_iterator<char>(locks), {}).find(waiter) != std::string::npos;
  };
  // Polls for at most 500 times 10 ms, about five seconds, plus the time the reads take.
  for (int i = 0; i < 500 && !waiting(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Waiting for b now would deadlock: the lock call refuses, so must the open.
  EXPECT_EQ(VEXO_file_open(root.path("/tmp/b.txt").c_str(), "w"), nullptr);
  EXPECT_EQ(root.read("/tmp/b.txt"), "keep\n");
  // Has to come before waitpid: the child is blocked on a and exits once it gets it.
  EXPECT_EQ(vexo_unlock_file(a), 0u);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  VEXO_file_close(a);
  ::close(ready[0]);
  ::close(ready[1]);
}

TEST(Files, OpenDeleteAndFlavour) {
  TestRoot root;
  EXPECT_EQ(VEXO_file_open(nullptr, "r"), nullptr);
  EXPECT_EQ(VEXO_file_open(root.path("/tmp/x").c_str(), nullptr), nullptr);
  root.write("/tmp/x", "1");
  VEXO_delete_file(root.path("/tmp/x").c_str());
  EXPECT_FALSE(root.exists("/tmp/x"));
  VEXO_delete_file(root.path("/tmp/missing").c_str());

  // With neither /etc/issue.net nor /etc/banner the answer is 3, the same as for plain ESX. "ESXi"
  // on a later line gives 2, and so does a banner that merely exists, even empty.
  EXPECT_EQ(VEXO_get_esx_version(), 3u);
  root.write("/etc/issue.net", "VMware ESX 4.1\n");
  EXPECT_EQ(VEXO_get_esx_version(), 3u);
  root.write("/etc/issue.net", "Welcome\nVMware ESXi 5.5\n");
  EXPECT_EQ(VEXO_get_esx_version(), 2u);
  std::remove(root.path("/etc/issue.net").c_str());
  root.write("/etc/banner", "");
  EXPECT_EQ(VEXO_get_esx_version(), 2u);
}

TEST(HostFacts, ReleaseFromBannerOrReleaseFile) {
  TestRoot root;
  u32 major = 9, minor = 9;
  char name[256] = {};
  EXPECT_EQ(VEXO_get_os_info(&major, &minor, name), 1u);
  EXPECT_EQ(major, 9u);
  // The last major.minor pair in the text counts: "5.5.0 and 6.0" gives 6 and 0. Text without one
  // still returns 0 but leaves both numbers at their preset 9.
  const struct {
    const char* text;
    u32 major;
    u32 minor;
  } releases[] = {{"VMware ESX 4.1.0 build-1\n", 4, 1}, {"x\nESXi 5.5.0 and 6.0\n", 6, 0}, {"none\n", 9, 9}};
  for (const auto& r : releases) {
    major = minor = 9;
    root.write("/etc/vmware-release", r.text);
    EXPECT_EQ(VEXO_get_os_info(&major, &minor, name), 0u);
    EXPECT_EQ(major, r.major) << r.text;
    EXPECT_EQ(minor, r.minor) << r.text;
    EXPECT_STREQ(name, "VMWare ESX Server");
  }
  root.write("/etc/banner", "5.1\n");  // preferred whenever it exists
  EXPECT_EQ(VEXO_get_os_info(&major, &minor, name), 0u);
  // The release file still holds "none", which would leave minor at 9, so the 1 can come from the
  // banner alone.
  EXPECT_EQ(minor, 1u);

  // The presets lie outside the ranges checked below, so a field the call never fills is noticed.
  // The pointers share one type, so swapped arguments would compile.
  u16 month = 0, year = 0, hour = 99, day = 0, second = 99, minute = 99;
  i16 bias = 0;
  int spare = 42;
  EXPECT_EQ(VEXO_get_system_time(&month, &year, &hour, &day, &second, &minute, &spare, &bias), 0u);
  EXPECT_TRUE(month >= 1 && month <= 12 && year >= 2024 && hour < 24 && day >= 1 && minute < 60);
  EXPECT_EQ(spare, 42);

  // Minutes east of UTC, with the daylight-saving rule left to the conversion.
  const char* old_tz = std::getenv("TZ");
  // Copied because setenv may invalidate the string getenv returned; old_tz itself is used
  // afterwards just to tell whether TZ was set.
  const std::string saved = old_tz ? old_tz : "";
  // POSIX TZ offsets count west of UTC, so the sign flips: "EST+5" is -300, and "IST-5:30" is 5 *
  // 60 + 30 = 330.
  const struct {
    const char* tz;
    i16 bias;
  } zones[] = {{"UTC0", 0}, {"CET-1", 60}, {"EST+5", -300}, {"IST-5:30", 330}, {"NPT-5:45", 345}};
  for (const auto& z : zones) {
    ::setenv("TZ", z.tz, 1);
    ::tzset();
    // No row expects 1, so a bias left unwritten fails the comparison.
    bias = 1;
    VEXO_get_system_time(&month, &year, &hour, &day, &second, &minute, nullptr, &bias);
    EXPECT_EQ(bias, z.bias) << z.tz;
  }
  if (old_tz) {
    ::setenv("TZ", saved.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

TEST(Stopwatch, SlotsByInstanceNumber) {
  TestRoot root;
  hm_dyninfo info{};
  hm_group group{};
  group.dyninfo = &info;
  hm_node node{};
  node.kind = NODE_GROUP;
  node.u.group = &group;
  u32 ms = 7;
  // Both values lie just outside the timer slots: 15 is accepted below, 16 and -1 are refused by
  // start and stop alike.
  for (i32 instance : {16, -1}) {
    info.instance = instance;
    EXPECT_EQ(VEXO_start_clock(&node), 1u) << instance;
    EXPECT_EQ(VEXO_stop_clock(&node, &ms), 1u) << instance;
  }
  EXPECT_EQ(VEXO_start_clock(nullptr), 1u);
  info.instance = 15;
  ASSERT_EQ(VEXO_start_clock(&node), 0u);
  // Moves the recorded start back 2 s and forward 0.8 s, so the stopwatch should show 1200 ms plus
  // the little time between the calls, for which the upper limit leaves 100 ms.
  vexo_glob_timer[15].tv_sec -= 2;
  vexo_glob_timer[15].tv_usec += 800000;  // a negative microsecond difference is subtracted
  ASSERT_EQ(VEXO_stop_clock(&node, &ms), 0u);
  EXPECT_GE(ms, 1200u);
  EXPECT_LT(ms, 1300u);
}

TEST(Driver, DeviceNodesOpenCloseOnExec) {
  TestRoot root;
  root.write("/tmp/node", "");
  host::set_driver(nullptr);
  const int fd = host::driver().open(root.path("/tmp/node").c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  // Without this flag a program started by exec would inherit the open device.
  EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC);
  EXPECT_EQ(host::driver().close(fd), 0);
}

TEST(ToolRunner, AbsolutePathOnlyNoShellNoInheritedDescriptors) {
  TestRoot root;
  const int fd = ::open(root.path("/tmp").c_str(), O_RDONLY);
  // F_DUPFD takes the lowest free number from 50 up, well clear of the few descriptors a tool
  // opens itself.
  const int leaked = ::fcntl(fd, F_DUPFD, 50);  // without close-on-exec
  ::close(fd);
  ASSERT_GE(leaked, 50);
  // /proc/self is the ls process here, so the listing shows what the tool really inherited.
  const host::ToolResult r = host::run_tool({"ls", "-1", "/proc/self/fd"}, host::kCaptureStdout);
  EXPECT_EQ(r.exit_code(), 0);
  // Line feeds on both sides make this match a whole line, so 50 is not found inside 150.
  std::string line(1, '\n');
  line.append(std::to_string(leaked)).push_back('\n');
  EXPECT_EQ(r.out.find(line), std::string::npos) << r.out;
  ::close(leaked);
  EXPECT_EQ(host::tool_runner().run({"ls"}, host::kCaptureNone).wait_status, -1) << "no relative tool path";
  // A shell would end the command at the semicolon and expand $HOME; unchanged text shows that the
  // arguments went straight to the program.
  const host::ToolResult quoted = host::run_tool({"echo", "a;b", "$HOME"}, host::kCaptureStdout);
  EXPECT_EQ(quoted.out, "a;b $HOME\n");
}

}  // namespace
}  // namespace vexo::test
