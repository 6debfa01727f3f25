// The pending configured-profile file on disk: a build replaces only its own
// controller's lines, repeated lines of a build are written once, and the file
// survives concurrent writers and writers killed in the middle of a rewrite.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "backend/config/pending_fields.h"
#include "backend/config/pending_file.h"
#include "support/saved_file_harness.h"
#include "host/safe_file.h"
#include "support/test_root.h"

namespace {

using namespace vexo::profile;

class PendingFileTest : public ::testing::Test {
 protected:
  // The library makes the folder at start-up.
  void SetUp() override { std::filesystem::create_directories(root.path("/scratch/Quorix")); }
  std::string file() const { return root.read(kPendingFile); }
  // One build of a controller's lines, port by port.
  bool build(const std::string& serial, const std::vector<std::vector<std::string>>& ports) {
    PendingWriter w(PendingKey{serial, "0x3"});
    w.begin();
    for (const auto& port : ports) {
      w.next_port();
      for (const auto& line : port) w.add(line);
    }
    return w.commit();
  }
  vexo::test::TestRoot root;
};

TEST_F(PendingFileTest, ABuildReplacesOnlyItsControllersLines) {
  ASSERT_TRUE(build("AAA", {{"AAA,0x3,2,None,0x0,NIC,N/A"}}));
  ASSERT_TRUE(build("BBB", {{"BBB,0x3,2,None,0x0,NIC,N/A", "BBB,0x3,2,None,0x1,FCoE,N/A"}}));
  ASSERT_TRUE(build("AAA", {{"AAA,0x3,3,None,0x0,iSCSI,N/A"}}));
  EXPECT_EQ(file(), "BBB,0x3,2,None,0x0,NIC,N/A\nBBB,0x3,2,None,0x1,FCoE,N/A\nAAA,0x3,3,None,0x0,iSCSI,N/A\n");
  struct stat st {};
  ASSERT_EQ(stat(root.path(kPendingFile).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_FALSE(root.exists("/scratch/Quorix/config_prof.txt.tmp"));
}

TEST_F(PendingFileTest, LinesRepeatedByALaterPortAreWrittenOnceBesideOtherControllers) {
  const std::string line = "AAA,0x3,2,None,0x0,NIC,N/A";
  ASSERT_TRUE(build("AAA", {{line}, {line}}));
  EXPECT_EQ(file(), line + "\n" + line + "\n") << "alone in the file, every line stands";
  ASSERT_TRUE(build("BBB", {{"BBB,0x3,2,None,0x0,NIC,N/A"}}));
  ASSERT_TRUE(build("AAA", {{line}, {line, "AAA,0x3,2,None,0x1,NIC,N/A"}}));
  EXPECT_EQ(file(), "BBB,0x3,2,None,0x0,NIC,N/A\n" + line + "\nAAA,0x3,2,None,0x1,NIC,N/A\n");
  // A line of another controller that ends like this one's is no duplicate.
  ASSERT_TRUE(build("A", {{"A,0x3,2,None,0x0,NIC,N/A"}, {"A,0x3,2,None,0x0,NIC,N/A"}}));
  EXPECT_NE(file().find("\nA,0x3,2,None,0x0,NIC,N/A\n"), std::string::npos);
}

TEST_F(PendingFileTest, FieldsAreReadAndReplaced) {
  ASSERT_TRUE(build("AAA", {{"AAA,0x3,2,NPAR,0x0,NIC,N/A", "AAA,0x3,2,NPAR,0x2,iSCSI,Enabled"}}));
  const PendingKey key{"aaa", "0x3"};
  EXPECT_EQ(set_pending_field(key, std::string_view("0x2"), kProtocolField, "FCoE"), PendingEdit::kDone);
  EXPECT_EQ((*read_pending(key, std::string_view("0x2")))[kProtocolField], "FCoE");
  EXPECT_EQ((*read_pending(key, std::nullopt))[kProtocolField], "NIC");
  EXPECT_EQ(set_pending_field(PendingKey{"CCC", "0x3"}, std::nullopt, kProfileIdField, "4"), PendingEdit::kNothingToEdit);
  EXPECT_FALSE(read_pending(PendingKey{"CCC", "0x3"}, std::nullopt));
  EXPECT_TRUE(drop_controller_lines(key));
  EXPECT_EQ(file(), "");
  root.write(kPendingFile, "");
  std::remove(root.path(kPendingFile).c_str());
  EXPECT_EQ(set_pending_field(key, std::nullopt, kProfileIdField, "4"), PendingEdit::kNothingToEdit) << "no file";
  EXPECT_FALSE(drop_controller_lines(key));
}

// Dropping the lines of a controller that has none leaves the other
// controllers' lines and succeeds.
TEST_F(PendingFileTest, DroppingAControllerWithoutLinesSucceedsBesideOthers) {
  ASSERT_TRUE(build("AAA", {{"AAA,0x3,2,None,0x0,NIC,N/A"}}));
  const std::string before = file();
  EXPECT_EQ(VEXO_delete_cfg_prof_from_file("BBB", "0x3"), 0u);
  EXPECT_EQ(VEXO_delete_cfg_prof_from_file("AAA", "0x4"), 0u) << "the bus is part of the key";
  EXPECT_EQ(file(), before);
}

// A line longer than the library writes is read whole: it neither hides the
// other lines nor turns a set into a change of the cache alone, and it is
// written back as it was. A line past the read limit makes the file unusable:
// reads and sets fail with a status and the file stays as it is.
TEST_F(PendingFileTest, LongLinesAreReadWholeOrRefusedWithAStatus) {
  ASSERT_TRUE(build("AAA", {{"AAA,0x3,2,None,0x0,NIC,N/A"}}));
  const std::string long_line = "ZZZ,0x9,2,None,0x0,NIC," + std::string(600, 'x');
  root.write(kPendingFile, long_line + "\n" + file());
  const PendingKey key{"AAA", "0x3"};
  bool failed = true;
  ASSERT_TRUE(read_pending(key, std::nullopt, &failed));
  EXPECT_FALSE(failed);
  EXPECT_EQ(set_pending_field(key, std::string_view("0x0"), kProtocolField, "iSCSI"), PendingEdit::kDone);
  EXPECT_EQ(file(), long_line + "\nAAA,0x3,2,None,0x0,iSCSI,N/A\n");

  const std::string beyond = "ZZZ," + std::string(kPendingReadLimit + 1, 'y');
  root.write(kPendingFile, beyond + "\nAAA,0x3,2,None,0x0,NIC,N/A\n");
  vexo_set_last_status(0, "");
  EXPECT_FALSE(read_pending(key, std::nullopt, &failed));
  EXPECT_TRUE(failed);
  EXPECT_EQ(vexo::status_code(vexo::Status::PendingFileUnusable), 1u);
  u32 code = 0;
  char message[VEXO_MESSAGE_LEN] = {};
  vexo_get_last_status(&code, message);
  EXPECT_EQ(std::string(message), vexo::status_text(vexo::Status::PendingFileUnusable));
  vexo_set_last_status(0, "");
  EXPECT_EQ(set_pending_field(key, std::nullopt, kProfileIdField, "4"), PendingEdit::kFailed);
  vexo_get_last_status(&code, message);
  EXPECT_EQ(std::string(message), vexo::status_text(vexo::Status::PendingFileUnusable));
  EXPECT_EQ(file(), beyond + "\nAAA,0x3,2,None,0x0,NIC,N/A\n");
}

vexo::test::SavedFileUnderTest pending_file_under_test() {
  vexo::test::SavedFileUnderTest f;
  f.add = [](const std::string& key) {
    PendingWriter w(PendingKey{key, "0x3"});
    w.begin();
    w.add(key + ",0x3,2,None,0x1,NIC+RoCE,Enabled");
    return w.commit();
  };
  f.remove = [](const std::string& key) { return drop_controller_lines(PendingKey{key, "0x3"}); };
  f.read = [](std::vector<std::string>& lines) {
    // A reader of the library sees every controller's lines whole.
    return vexo::host::read_lines(kPendingFile, kPendingMaxLine, lines);
  };
  f.well_formed = [](const std::string& line) {
    return std::count(line.begin(), line.end(), ',') == 6 && split_pending_line(line)[kBusField] == "0x3";
  };
  f.key_of = [](const std::string& line) { return split_pending_line(line)[kSerialField]; };
  return f;
}

TEST_F(PendingFileTest, ConcurrentBuildsLoseNothing) {
  const vexo::test::ConcurrencyReport report = vexo::test::run_concurrent_writers(pending_file_under_test(), 6, 40);
  EXPECT_TRUE(report.clean()) << "failed writers " << report.failed_writers << ", failed reads "
                              << report.failed_reads << ", bad lines " << report.bad_lines.size() << ", missing "
                              << report.missing.size() << ", duplicated " << report.duplicated.size()
                              << ", unexpected " << report.unexpected.size();
  EXPECT_GT(report.reads, 0);
}

TEST_F(PendingFileTest, AKilledBuildLeavesTheOldOrTheNewLines) {
  ASSERT_TRUE(build("OTHER", {{"OTHER,0x3,2,None,0x0,NIC,N/A"}}));
  auto lines_of = [](int round) {
    std::vector<std::string> lines;
    for (int f = 0; f <= round % 5; ++f)
      lines.push_back("KILL,0x3," + std::to_string(round) + ",None,0x" + std::to_string(f) + ",NIC,N/A");
    return lines;
  };
  const vexo::test::CrashReport report = vexo::test::run_killed_rewrites(
      120, 19, 3000,
      [](const std::string& content) {
        PendingWriter w(PendingKey{"KILL", "0x3"});
        w.next_port();
        std::string rest = content;
        for (size_t at; (at = rest.find('\n')) != std::string::npos; rest.erase(0, at + 1))
          if (rest.compare(0, 5, "KILL,") == 0) w.add(rest.substr(0, at));
        return w.commit();
      },
      [this] { return file(); },
      [&](int round) {
        std::string content = "OTHER,0x3,2,None,0x0,NIC,N/A\n";
        for (const auto& l : lines_of(round)) content += l + "\n";
        return content;
      });
  EXPECT_EQ(report.torn, 0) << report.first_failure;
  EXPECT_EQ(report.rounds, 120);
}

}  // namespace
