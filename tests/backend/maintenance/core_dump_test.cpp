// The core dump file: "sEgM" headers and data per segment instance, the
// 1,024-byte "cOrE" record; compressed segments; firmware faults; the CLI.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "backend/maintenance/core_dump_template.h"
#include "backend/maintenance/maintenance_fixture.h"
#include "host/compression.h"
#include "host/host_facts.h"

namespace vexo::test {
namespace {

// Dump files are taken through the library's action, read back and split by parse() into segments
// and the closing record, then compared with the bytes the simulator is known to serve. The chip
// state, set before or between dumps, picks live or dead rows, and fields of the simulated
// management firmware set its component counts, refusals and over-long answers. Segments are
// collected when a NIC function has PCI number 0, hence start_nic_first in those tests. A dump
// that went wrong still returns 0 in many cases, so the tests also look at the status and the
// record's result.
struct Segment {
  core_dump_header header;
  std::vector<u8> data;
};
struct Dump {
  std::vector<Segment> segments;
  record_core_dump record{};
  bool whole = false;  // the file parsed to its last byte
};

// Walks header by header up to the closing record, which is the last sizeof(record_core_dump)
// bytes. An early return leaves whole false and the record zeroed, though segments read up to then
// stay in the result.
Dump parse(const std::vector<u8>& file) {
  Dump d;
  // A shorter file would make the subtraction below wrap round to a huge end.
  if (file.size() < sizeof(record_core_dump)) return d;
  const size_t end = file.size() - sizeof(record_core_dump);
  size_t at = 0;
  while (at + sizeof(core_dump_header) <= end) {
    Segment s;
    std::memcpy(&s.header, file.data() + at, sizeof s.header);
    at += sizeof s.header;
    // The length comes from the file, so it is held against the end before it is used to copy; a
    // wrong magic means the walk has lost its place.
    if (s.header.magic != kSegmentMagic || at + s.header.length > end) return d;
    s.data.assign(file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(at + s.header.length));
    at += s.header.length;
    d.segments.push_back(std::move(s));
  }
  std::memcpy(&d.record, file.data() + end, sizeof d.record);
  // Fewer bytes than a header left before the record end the loop quietly; this comparison is what
  // tells such a file from a whole one.
  d.whole = at == end;
  return d;
}

// Each byte depends on component, segment, instance and offset, so data stored under a wrong
// header or shifted by one chunk doesn't match.
std::vector<u8> served(u32 component, u32 segment, u32 instance, u32 length) {
  std::vector<u8> v(length);
  for (u32 i = 0; i < length; ++i) v[i] = vexo::sim::segment_byte(component, segment, instance, i);
  return v;
}

class CoreDumpTest : public MaintenanceTest {
 protected:
  // A null type leaves the parameter out, and the chip state then decides between a live and a
  // dead dump.
  u32 dump(const char* type = nullptr) { return act("Stoneweaver0/RetrieveMarrowlinkCoreDump", {path.c_str(), type}); }
  Dump read() { return parse(bytes(path)); }
  // The fixture's NIC functions take PCI function numbers 0 and up, the
  // iSCSI functions the numbers after them; then the library starts.
  void start_nic_first(std::string_view fixture, u8 chip_state = 0) {
    load(fixture);
    // One counter runs through both kinds, so the numbers don't collide: with two NIC functions
    // these become 0 and 1, and the first iSCSI function gets 2.
    u8 next = 0;
    for (auto kind : {vexo::sim::FunctionKind::Nic, vexo::sim::FunctionKind::Iscsi})
      for (auto& f : controller().functions)
        if (f.kind == kind) f.function = next++;
    fw().chip_state = chip_state;
    // The changed numbers and chip state have to be in the simulation before VEXO_init, which is
    // when the library starts on the adapter.
    sim->sync();
    ASSERT_EQ(VEXO_init(), 0u);
  }
  std::string path = file("core.bin");
};

TEST_F(CoreDumpTest, VelkorWritesOnlyTheClosingRecord) {
  start("velkor");
  ASSERT_EQ(dump(), 0u);
  const std::vector<u8> file = bytes(path);
  ASSERT_EQ(file.size(), 1024u);
  record_core_dump got{};
  std::memcpy(&got, file.data(), sizeof got);
  // Every byte but the times, which the record took from the clock.
  record_core_dump want{};
  // Stored little-endian, 0x45724F63 is the bytes 63 4F 72 45, the text "cOrE" checked further
  // down.
  want.magic = 0x45724F63;
  want.one = 1;
  char name[256] = {};
  VEXO_get_system_name(name);
  // At most one byte less than the field is copied, so a long host name is cut and the zeroed
  // record still ends it.
  std::memcpy(want.host_name, name, std::min(std::strlen(name), sizeof want.host_name - 1));
  u32 major = 0, minor = 0;
  char os[256] = {};
  // If the system can't be asked, the fields are expected to stay zero, as in the record started
  // from.
  if (VEXO_get_os_info(&major, &minor, os) == 0) {
    want.os_major = major, want.os_minor = minor;
    std::memcpy(want.os_name, os, std::min(std::strlen(os), sizeof want.os_name - 1));
  }
  want.intf_type = 0xC0010A40;
  want.low_version = 1;
  // Copied from the file so that the comparison can cover the whole record; their plausibility is
  // tested separately below.
  want.start = got.start;
  want.end = got.end;
  EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data()), 4), "cOrE");
  EXPECT_GE(got.start.year, 2000);
  EXPECT_TRUE(got.start.month >= 1 && got.start.month <= 12);
  EXPECT_EQ(commands(11, 24), 0u);
}

TEST_F(CoreDumpTest, WithoutNicFunctionZeroTheRecordSaysTheDumpFailed) {
  start("sw3");  // its NIC functions are PCI functions 2 and 3
  ASSERT_EQ(dump(), 0u);
  const Dump d = read();
  ASSERT_TRUE(d.whole);
  EXPECT_TRUE(d.segments.empty());
  // The action itself returned 0 and wrote a file, so the record's result is where a reader learns
  // that nothing was collected.
  EXPECT_EQ(d.record.result, 0xFFFFFFFFu);
  EXPECT_EQ(commands(11, 24), 0u);
}

TEST_F(CoreDumpTest, ALiveDumpReadsTheLiveRowsAndTheOtherComponents) {
  start_nic_first("sw3");
  ASSERT_EQ(dump(), 0u);
  const Dump d = read();
  ASSERT_TRUE(d.whole);
  EXPECT_STREQ(d.record.dump_type, "live");
  EXPECT_EQ(d.record.result, 0u);
  EXPECT_EQ(d.record.segments_written, d.segments.size());
  std::vector<std::pair<u32, u32>> ids;
  for (const Segment& s : d.segments) {
    ids.emplace_back(s.header.component, s.header.segment);
    EXPECT_EQ(s.header.header_size, 64u);
    EXPECT_EQ(s.header.compressed, 0u);
    EXPECT_EQ(s.data, served(s.header.component, s.header.segment, s.header.instance, s.header.length));
  }
  // The statistics rows of sw3's table, then component 2.
  const std::vector<std::pair<u32, u32>> want = {{1, 0x70}, {1, 0x71}, {1, 0x72}, {1, 0x73},
                                                 {1, 0x80}, {1, 0x81}, {1, 0x82}, {2, 0}};
  // Compared as a sequence, so the order of the segments in the file counts too.
  EXPECT_EQ(ids, want);
  // The template's program goes with every request of component 1.
  for (const auto& q : mfw().segment_requests) EXPECT_EQ(q.code_words != 0, q.component == 1);
}

TEST_F(CoreDumpTest, ADeadChipGetsTheDeadRowsCompressedAndAskForAReboot) {
  start_nic_first("sw3", 1);
  ASSERT_EQ(dump(), 0u);
  // The dump succeeds and still leaves 239, the notice that a reboot is needed.
  EXPECT_EQ(status().first, 239u);
  const Dump d = read();
  ASSERT_TRUE(d.whole);
  EXPECT_STREQ(d.record.dump_type, "Dead");
  EXPECT_EQ(d.record.chip_state, 1);
  bool saw_compressed = false;
  for (const Segment& s : d.segments) {
    EXPECT_EQ(s.header.component, 1u) << "components 2 and 3 are skipped";
    const auto& rows = vexo::maintenance::core_dump_templates().sw3;
    // The header doesn't give the expected plain length, so it is taken from the template row with
    // the same segment id.
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.segment == s.header.segment; });
    ASSERT_NE(row, rows.end());
    if (!s.header.compressed) {
      EXPECT_EQ(s.data, served(1, s.header.segment, s.header.instance, row->length));
      continue;
    }
    saw_compressed = true;
    u32 collected = 0;
    // A compressed segment ends in four bytes that give its plain length; the compressed stream is
    // everything before them.
    std::memcpy(&collected, s.data.data() + s.data.size() - 4, 4);
    EXPECT_EQ(collected, row->length);
    std::vector<u8> plain(collected);
    EXPECT_EQ(UncompressData(s.data.data(), static_cast<u32>(s.data.size() - 4), plain.data(), collected), collected);
    EXPECT_EQ(plain, served(1, s.header.segment, s.header.instance, row->length));
    // Even with the four bytes added, the stored form has to be shorter than the plain one.
    EXPECT_LT(s.data.size(), row->length);
  }
  // Without this the test would pass on a file in which no segment was compressed.
  EXPECT_TRUE(saw_compressed);
}

TEST_F(CoreDumpTest, TheRebootNoticeFollowsTheChipStateWhateverTheComponentCount) {
  struct Case {
    u8 chip_state;
    u32 components;
    // All four pairs of chip state and component count: 239 follows a chip state of 1 in both
    // rows, and no components at all is still a good dump, with an empty list of segments.
    u32 status;
  } cases[] = {{1, 0, 239}, {1, 3, 239}, {0, 0, 0}, {0, 3, 0}};
  start_nic_first("sw3");
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "chip state " << int{c.chip_state} << ", components " << c.components);
    // Changed after the library has started, so each dump must look at the chip state afresh.
    fw().chip_state = c.chip_state;
    mfw().components = c.components;
    ASSERT_EQ(dump(), 0u);
    EXPECT_EQ(status().first, c.status);
    const Dump d = read();
    ASSERT_TRUE(d.whole);
    EXPECT_EQ(d.record.chip_state, c.chip_state);
    EXPECT_EQ(d.record.result, 0u);
    EXPECT_EQ(d.segments.empty(), c.components == 0);
  }
}

TEST_F(CoreDumpTest, TestOnALiveChipTakesTheTestTableAndAnInstalledSetReplacesIt) {
  start_nic_first("sw3");
  ASSERT_EQ(dump("Test"), 0u);
  Dump d = read();
  EXPECT_STREQ(d.record.dump_type, "Test live");
  size_t instances = 0;
  for (const Segment& s : d.segments) instances += s.header.component == 1 && s.header.segment == 0xD6;
  EXPECT_EQ(instances, 4096u);  // 0x00D6 of the test table: instances 0 to 4,095
  for (const Segment& s : d.segments) EXPECT_NE(s.header.segment, 0xD2u) << "a dead-only row";

  static constexpr u32 code[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 0x1E, 0};
  // Static, because the set refers to these rows and the program and doesn't hold them itself. The
  // row is live, has low version 2 and instances 0 and 1, and its program is the shortest form, 18
  // words.
  static constexpr vexo::maintenance::TemplateRow rows[] = {{0x42, 2, 3, 1, 1, 0, 1, 0, 0x10, 18, code}};
  const vexo::maintenance::DumpTemplates set{rows, rows, rows, rows, rows};
  vexo::maintenance::set_core_dump_templates(&set);
  // Emptied so that the first request looked at below belongs to the dump with the installed set.
  mfw().segment_requests.clear();
  const u32 r = dump("live");
  // The built-in tables are put back before anything is asserted: a failed ASSERT returns from the
  // test, and the library would be left pointing at a local that is gone.
  vexo::maintenance::set_core_dump_templates(nullptr);
  ASSERT_EQ(r, 0u);
  d = read();
  ASSERT_GE(d.segments.size(), 2u);
  EXPECT_EQ(d.segments[0].header.segment, 0x42u);
  EXPECT_EQ(d.segments[1].header.instance, 1u);
  EXPECT_EQ(d.segments[0].header.low_version, 2);
  EXPECT_EQ(mfw().segment_requests[0].code_words, 18u);
}

TEST_F(CoreDumpTest, AnOverLongAnswerIsCutToWhatWasAskedFor) {
  start_nic_first("sw3");
  // Each answer claims more data than was requested; taken at its word, it would run past the
  // length of the row.
  mfw().answer_excess = 60000;
  ASSERT_EQ(dump("Dead"), 0u);
  const Dump d = read();
  ASSERT_TRUE(d.whole);
  const auto& rows = vexo::maintenance::core_dump_templates().sw3;
  for (const Segment& s : d.segments) {
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.segment == s.header.segment; });
    ASSERT_NE(row, rows.end());
    // For a plain segment the stored size is what was collected. For a compressed one that number
    // is in its last four bytes.
    u32 collected = static_cast<u32>(s.data.size());
    if (s.header.compressed) std::memcpy(&collected, s.data.data() + s.data.size() - 4, 4);
    EXPECT_EQ(collected, row->length) << std::hex << s.header.segment;
  }
}

TEST_F(CoreDumpTest, ARefusedChunkKeepsWhatCameBeforeAndMarksTheRecord) {
  start_nic_first("sw3");
  // One request is answered and the next is refused. The first live row of sw3, 0x70, is 0x44
  // bytes long and comes whole in that one answer.
  mfw().segments_before_failure = 1;
  ASSERT_EQ(dump("live"), 0u);
  // The refusal shows as 269 and in the record's result, while the action returned 0 and the file
  // can still be read to its end.
  EXPECT_EQ(status().first, 269u);
  const Dump d = read();
  ASSERT_TRUE(d.whole);
  EXPECT_EQ(d.record.result, 0xFFFFFFFFu);
  ASSERT_FALSE(d.segments.empty());
  EXPECT_EQ(d.segments[0].data.size(), 0x44u);  // the first instance came whole
  EXPECT_EQ(d.segments[1].data.size(), 0u);     // the next was refused: its header stays
}

TEST_F(CoreDumpTest, TheFirmwaresComponentAndSegmentCountsAreBounded) {
  start_nic_first("sw3");
  mfw().components = 0xFFFFFFFF;
  mfw().component_segments[4] = std::vector<vexo::sim::DumpSegment>(1000, vexo::sim::DumpSegment{0, 1, 1, 0, 0});
  ASSERT_EQ(dump(), 0u);
  // A count of 0xFFFFFFFF from the firmware may cost at most 16 queries of 11/22, and the 1,000
  // segments of component 4 stay within the limit on 11/23.
  EXPECT_LE(commands(11, 22), 16u);
  EXPECT_LE(commands(11, 23), 1024u * 2);
  EXPECT_EQ(status().first, 0u);
  const Dump d = read();
  EXPECT_TRUE(d.whole);
  // Stopping at the bound leaves no error status, so the record alone tells that the dump is
  // incomplete.
  EXPECT_EQ(d.record.result, 0xFFFFFFFFu);  // not every component was read
}

// Component 2 describes its segments; component 4 has one more, read only
// when the dump goes on past component 2.
TEST_F(CoreDumpTest, AFirmwareDescriptionBeyondTheBoundsEndsTheDump) {
  using vexo::sim::DumpSegment;
  // highest counts from 0: one(4095, n) describes 4,096 instances of n bytes each.
  auto one = [](i32 highest, u32 length) { return DumpSegment{0, 1, 0, highest, length}; };
  struct Case {
    const char* name;
    std::vector<DumpSegment> segments;
    u32 status;             // 0: within the bounds, the dump goes on
    // Each refused row goes just past a limit or far beyond it. 0x10000001 is 256 MiB and one
    // byte, and a highest instance of 4096 makes 4,097 instances. 4,096 times 0x40000 is exactly 1
    // GiB, so the 0x100 bytes before it tip the sum over; that first segment has been read by
    // then, hence the 1. The last row sits on the instance limit and passes.
    size_t instances_read;  // of component 2
  } cases[] = {
      {"instances 0x7FFFFFFF", {one(0x7FFFFFFF, 0x100)}, 267, 0},
      {"length 0xFFFFFFFF", {one(0, 0xFFFFFFFF)}, 267, 0},
      {"length past 256 MiB", {one(0, 0x10000001)}, 267, 0},
      {"instances 4,097", {one(4096, 0)}, 267, 0},
      {"the whole past 1 GiB", {one(0, 0x100), one(4095, 0x40000)}, 267, 1},
      {"segments 1,025", std::vector<DumpSegment>(1025, one(0, 0x10)), 266, 0},
      {"instances 4,096 of nothing", {one(4095, 0)}, 0, 4096},
  };
  start_nic_first("sw3");
  // Five components are needed for number 4 to be reached.
  mfw().components = 5;
  mfw().component_segments[4] = {one(0, 0x20)};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mfw().component_segments[2] = c.segments;
    mfw().segment_requests.clear();
    ASSERT_EQ(dump("live"), 0u);
    EXPECT_EQ(status().first, c.status);
    const Dump d = read();
    ASSERT_TRUE(d.whole);
    EXPECT_EQ(d.record.result, c.status == 0 ? 0u : 0xFFFFFFFFu);
    size_t second = 0, fourth = 0;
    // Segments of component 1 add 0. The rest count under second for component 2 and under fourth
    // otherwise, so a segment from component 3 would show up there as well.
    for (const Segment& s : d.segments) (s.header.component == 2 ? second : fourth) += s.header.component != 1;
    EXPECT_EQ(second, c.instances_read);
    EXPECT_EQ(fourth, c.status == 0 ? 1u : 0u);
    // The refused sizes must not reach the disk. The largest good case, 4,096 empty instances,
    // needs 4,096 headers of 64 bytes, 256 KiB.
    EXPECT_LT(bytes(path).size(), 1u << 20);
  }
}

TEST_F(CoreDumpTest, ACompressedRowWithNothingCollectedIsFlaggedPlain) {
  start_nic_first("sw3", 1);
  // The very first segment request is refused, so the compressed rows have no data to compress.
  mfw().segments_before_failure = 0;
  ASSERT_EQ(dump(), 0u);
  const Dump d = read();
  ASSERT_TRUE(d.whole);
  bool saw_ctx = false;
  for (const Segment& s : d.segments) {
    if (s.header.segment != 0x24) continue;
    saw_ctx = true;
    // A header marked compressed would promise the four closing length bytes, and with a length of
    // 0 there are none to read.
    EXPECT_EQ(s.header.compressed, 0u);
    EXPECT_EQ(s.header.length, 0u);
  }
  // Shows that the loop met the row; the checks inside it would otherwise pass by not running.
  EXPECT_TRUE(saw_ctx);
}

TEST_F(CoreDumpTest, AnOutputPathThatIsALinkIsRefused) {
  start("sw3");
  const std::string target = file("target");
  { std::ofstream(target) << "keep"; }
  ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
  EXPECT_EQ(dump(), 1u);
  EXPECT_EQ(status().first, 257u);
  // Four bytes are the "keep" written above: the dump neither emptied the link's target nor wrote
  // through it. The firmware CLI action is held to the same rule.
  EXPECT_EQ(bytes(target).size(), 4u);
  EXPECT_EQ(act("Stoneweaver0/RetrieveFwCliData", {path.c_str(), "help"}), 1u);
  EXPECT_EQ(bytes(target).size(), 4u);
  EXPECT_TRUE(std::filesystem::is_symlink(path));
}

TEST_F(CoreDumpTest, TheDumpFileIsTheOwnersAlone) {
  start("sw3");
  ASSERT_EQ(dump(), 0u);
  // Compared for equality over all permission bits, so a read bit for group or others fails as
  // much as a missing one for the owner.
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// One answer of the firmware's command line and what the action should make of it. answer and
// segment_status are what the simulator returns, result is the action's return value, and status
// is checked just for the failing cases.
struct CliCase {
  const char* name;
  std::string answer;
  u32 segment_status;
  u32 result;
  u32 status;
};

TEST_F(CoreDumpTest, FirmwareCliAnswersIntoTheFile) {
  // The file holds exactly the bytes of the answer: five stay five, not rounded up to whole words,
  // and an empty answer makes an empty file. Segment status 0x30004 gives 331 as return value and
  // status alike, while another nonzero status gives 1 with 269.
  const CliCase cases[] = {
      {"text", "Marrowlink> help\nshow\n", 0, 0, 0},
      {"five bytes", "12345", 0, 0, 0},
      {"empty", "", 0, 0, 0},
      {"unknown string", "ignored", 0x30004, 331, 331},
      {"other segment status", "ignored", 7, 1, 269},
  };
  start("sw3");
  const std::string out = file("cli.txt");
  for (const CliCase& c : cases) {
    // All cases share one path, so the file of the case before has to go, or the check that a
    // failure leaves no file would find it.
    std::filesystem::remove(out);
    mfw().cli_answer = c.answer;
    mfw().cli_status = c.segment_status;
    EXPECT_EQ(act("Stoneweaver0/RetrieveFwCliData", {out.c_str(), "show stats"}), c.result) << c.name;
    // Checked for the failing cases too: the command reached the firmware, so the failure comes
    // from its answer.
    EXPECT_EQ(mfw().cli_received, "show stats") << c.name;
    if (c.result == 0) {
      const std::vector<u8> got = bytes(out);
      EXPECT_EQ(std::string(got.begin(), got.end()), c.answer) << c.name;
    } else {
      EXPECT_EQ(status().first, c.status) << c.name;
      EXPECT_FALSE(std::filesystem::exists(out)) << c.name;
    }
  }
}

}  // namespace
}  // namespace vexo::test
