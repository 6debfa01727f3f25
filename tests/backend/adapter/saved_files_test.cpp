// Readers of the saved files and the start-up check that deletes a saved iSCSI
// file with a malformed line.
#include "backend/adapter/saved_files.h"

#include <unistd.h>

#include <cstring>
#include <string>

#include "adapter_fixture.h"

namespace vexo::test {
namespace {

std::string take(char* p) {
  std::string s = p ? p : "<null>";
  vexo_dfree(p);
  return s;
}

TEST(ParseFile, FieldsByNumber) {
  const struct {
    const char* line;
    i32 n;
    const char* delimiters;
    const char* field;
  } cases[] = {
      {"a,,c", 1, ",", "a"},          {"a,,c", 2, ",", ""},
      {"a,,c", 3, ",", "c"},          {"a,,c", 4, ",", "<null>"},
      {"a,,c", 0, ",", "<null>"},     {"abc", 1, ",", "<null>"},
      {"a,b,last\n", 3, ",", "last"}, {"key=\"vmnic3\"", 2, "\"", "vmnic3"},
      {"x;y,z", 2, ",;", "y"},
  };
  for (const auto& c : cases) EXPECT_EQ(take(parse_file(c.line, c.n, c.delimiters)), c.field) << c.line << " " << c.n;
  EXPECT_EQ(parse_file(nullptr, 1, ","), nullptr);
}

TEST(IscsiLineMatch, KeysIgnoreCaseAndValuesAreCopied) {
  const char keys[3][256] = {"Stoneweaver0", "iSCSIPhysicalHBA1", "LogicalHBA0"};
  char values[5][256] = {};
  EXPECT_EQ(VEXO_get_iscsi_data_from_file("STONEWEAVER0,iscsiphysicalhba1,logicalhba0,Yes,None\n", keys, values, 5, 3),
            0u);
  EXPECT_STREQ(values[3], "Yes");
  EXPECT_STREQ(values[4], "None");
  char other[5][256] = {};
  std::strcpy(other[2], "kept");
  EXPECT_EQ(VEXO_get_iscsi_data_from_file("Stoneweaver0,iSCSIPhysicalHBA2,LogicalHBA0,Yes", keys, other, 5, 3), 1u);
  EXPECT_STREQ(other[1], "iSCSIPhysicalHBA2");
  EXPECT_STREQ(other[2], "kept");  // slots after the mismatch are left as they were
}

TEST(WholeFileRead, SizeAndLineCount) {
  TestRoot root;
  root.write("/f.txt", "one\ntwo\nthree\n");
  root.write("/empty.txt", "");
  FILE* f = std::fopen(root.path("/f.txt").c_str(), "r");
  u32 size = 0, lines = 0;
  EXPECT_EQ(take(VEXO_get_file_data(f, &size, &lines)), "one\ntwo\nthree\n");
  EXPECT_EQ(size, 14u);
  EXPECT_EQ(lines, 3u);
  std::fclose(f);
  FILE* e = std::fopen(root.path("/empty.txt").c_str(), "r");
  EXPECT_EQ(VEXO_get_file_data(e, &size, &lines), nullptr);
  std::fclose(e);
  EXPECT_EQ(VEXO_get_file_data(nullptr, &size, &lines), nullptr);
  EXPECT_EQ(word_count("abababa", "aba"), 2u);
  EXPECT_EQ(word_count(nullptr, "a"), 0u);
}

// Sizes past the bound are refused before any allocation: at 4 GiB a 32-bit
// size + 1 wrapped to malloc(0) and a 4 GiB read into it. Sparse files, so
// nothing is written.
TEST(WholeFileRead, FilesAboveTheBoundAreRefused) {
  TestRoot root;
  const struct {
    off_t size;
    bool read;
  } cases[] = {
      {static_cast<off_t>(vexo::adapter::kMaxSavedFileBytes), true},
      {static_cast<off_t>(vexo::adapter::kMaxSavedFileBytes) + 1, false},
      {(off_t{1} << 32) - 1, false},
      {off_t{1} << 32, false},
      {(off_t{1} << 32) + 5, false},
  };
  for (const auto& c : cases) {
    root.write("/big.txt", "");
    ASSERT_EQ(truncate(root.path("/big.txt").c_str(), c.size), 0);
    FILE* f = std::fopen(root.path("/big.txt").c_str(), "r");
    ASSERT_NE(f, nullptr);
    const i32 before = vexo_counter;
    u32 size = 0, lines = 7;
    char* text = VEXO_get_file_data(f, &size, &lines);
    std::fclose(f);
    EXPECT_EQ(text != nullptr, c.read) << c.size;
    if (text) {
      EXPECT_EQ(size, static_cast<u32>(c.size));
      EXPECT_EQ(lines, 0u);
      vexo_dfree(text);
    }
    EXPECT_EQ(vexo_counter, before) << c.size;
  }
}

// A saved line of `fields` fields: the entry key, then filler values.
std::string line(int fields, const std::string& first_value = "v") {
  std::string s = "Stoneweaver0,iSCSIPhysicalHBA0,LogicalHBA0";
  for (int i = 3; i < fields; ++i) s += "," + (i == 3 ? first_value : std::string("v"));
  return s + "\n";
}

TEST(StartupCheck, DeletesFilesWithAMalformedLine) {
  const std::string long_name(255, 't');
  const struct {
    const char* file;
    std::string content;
    bool kept;
  } cases[] = {
      {"savetgt.txt", line(22), true},
      {"savetgt.txt", line(22) + line(21), false},  // the second line has 20 commas
      {"savetgt.txt", line(22, long_name) + line(22, long_name + long_name + long_name), true},  // over 1,023
      {"savetgt.txt", "Stoneweaver0" + std::string(21, ',') + "\n", true},
      {"savetgt.txt", std::string(21, ',') + "\n", false},
      {"savetgt.txt", "", true},
      // A last line without a line feed is read whole: its last comma counts.
      {"savetgt.txt", line(22).substr(0, line(22).size() - 1), true},
      {"savetgt.txt", line(22) + line(21).substr(0, line(21).size() - 1) + ",", true},
      {"savestp.txt", line(18), true},
      {"savestp.txt", line(22), false},
      {"savestp.txt", ",iSCSIPhysicalHBA0,LogicalHBA0" + std::string(15, ',') + "\n", false},
      {"intr_logopts.txt", line(15) + "\n" + line(15), false},  // a blank line
      {"intr_logopts.txt", "iSCSIPhysicalHBA0,Stoneweaver0,LogicalHBA0" + std::string(12, ',') + "\n", false},
      {"intr_logopts.txt", line(15) + line(15), true},
      {"intr_logopts.txt", "Stoneweaver0,iSCSIPhysicalHBA0,logicalhba0" + std::string(12, ',') + "\n", false},
      // A line past 64 KiB is no saved line, whatever its commas.
      {"savetgt.txt", line(22, std::string(65536, 'x')), false},
      {"savetgt.txt", line(22, std::string(65000, 'x')), true},
  };
  for (const auto& c : cases) {
    TestRoot root;
    const std::string path = std::string("/scratch/Quorix/") + c.file;
    root.write(path, c.content);
    EXPECT_EQ(VEXO_check_for_corrupted_database(), 0u);
    EXPECT_EQ(root.exists(path), c.kept) << c.file << ": " << c.content.substr(0, 80);
  }
}

}  // namespace
}  // namespace vexo::test
