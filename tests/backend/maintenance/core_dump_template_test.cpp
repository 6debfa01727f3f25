// The built-in core-dump templates against the firmware's own description of
// them: the rows of each table, their dead and live flags, compression,
// instances and the lengths it gives, and the form of every program.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "backend/maintenance/core_dump_template.h"
#include "transport/records/maintenance_log_records.h"

namespace vexo::test {
namespace {

using vexo::maintenance::TemplateRow;

// The engine rows every older table holds: dram, iram and stats of six
// engines, 0x0040 to 0x006A.
std::vector<u32> ep_rows() {
  // Six bases, 0x40, 0x48 and so on to 0x68, with three rows each give 18 ids in rising order.
  std::vector<u32> v;
  for (u32 base = 0x40; base <= 0x68; base += 8)
    for (u32 k = 0; k < 3; ++k) v.push_back(base + k);
  return v;
}

// One built-in table beside what it is expected to hold. rows views the real table and the other
// members are written by hand. An id missing from compressed is expected to be uncompressed and
// one missing from highest to have a single instance, but one missing from length just goes
// unchecked.
struct Table {
  const char* name;
  std::span<const TemplateRow> rows;
  // In table order, since the comparison is of whole sequences and not of sets.
  std::vector<u32> ids;
  std::set<u32> compressed;
  std::map<u32, u32> highest;  // rows of more than one instance
  std::map<u32, u32> length;   // the lengths the description gives
  // Chooses other rules for the dead and live flags and an upper version of 0 in place of 1.
  bool test;
};

std::vector<Table> tables() {
  const auto& t = vexo::maintenance::builtin_core_dump_templates();
  auto join = [](std::initializer_list<std::vector<u32>> parts) {
    std::vector<u32> v;
    for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
    return v;
  };
  // These seven rows open sw2, sw3 and tqr alike; qop and test don't have this opening.
  const std::vector<u32> head = {0x0D, 0x0E, 0x10, 0x20, 0x24, 0x26, 0x28};
  // The numbers are the highest instance, counted from 0, so {0x8C, 32} means 33 instances.
  std::map<u32, u32> tqr_highest = {{0x8C, 32}, {0x88, 22}, {0x8A, 5}, {0x8E, 21}, {0x90, 1}};
  std::map<u32, u32> tqr_length = {{0x24, 0x140000}, {0x100, 0x8000000}, {0x120, 0x1000000}, {0x0D, 0x1000},
                                   {0x8C, 0x110},    {0x88, 0x8500},    {0x70, 0x44},      {0x90, 0x80000},
                                   {0xC4, 0x2000},   {0x130, 0x10000},  {0x150, 0x20000}};
  // tqr has a seventh engine at 0x38 ahead of the six that ep_rows lists. The first row of each
  // engine has the same length and a highest instance of 6, that is instances 0 to 6.
  for (u32 dram : {0x38u, 0x40u, 0x48u, 0x50u, 0x58u, 0x60u, 0x68u}) {
    tqr_highest[dram] = 6;
    tqr_length[dram] = 0x1800;
  }
  return {
      {"sw2",
       t.sw2,
       join({head, ep_rows(), {0x70, 0x71, 0x72, 0x73, 0x88, 0x8A, 0x8C, 0xB0, 0x100, 0x120, 0x130}}),
       {0x24, 0x100, 0x120},
       {{0x8C, 44}, {0x88, 13}, {0x8A, 1}},
       {{0x24, 0x80000}, {0x100, 0x2000000}, {0x120, 0x800000}, {0x0D, 0x1000}, {0x8C, 0x110}, {0x88, 0x8000},
        {0x70, 0x44}},
       false},
      {"sw3",
       t.sw3,
       join({head, ep_rows(),
             {0x70, 0x71, 0x72, 0x73, 0x80, 0x81, 0x82, 0x88, 0x8A, 0x8C, 0x8E, 0xB0, 0xC8, 0x100, 0x120, 0x130}}),
       {0x24, 0x100, 0x120},
       {{0x8C, 27}, {0x88, 13}, {0x8A, 1}, {0x8E, 17}},
       {{0x24, 0xA8000}, {0x100, 0x4000000}, {0x120, 0x1000000}, {0x0D, 0x1000}, {0x8C, 0x110}, {0x88, 0x8060},
        {0x70, 0x44}},
       false},
      {"tqr",
       t.tqr,
       join({head,
             {0x38, 0x39, 0x3A},
             {0x40, 0x41, 0x42, 0x48, 0x49, 0x4A, 0x50, 0x51, 0x52, 0x58, 0x59, 0x5A, 0x60, 0x61, 0x62, 0x63, 0x68,
              0x69, 0x6A, 0x6B},
             {0x70, 0x71, 0x72, 0x73, 0x80, 0x81, 0x82, 0x88, 0x8A, 0x8C, 0x8E, 0x90, 0xB0, 0xB2, 0xB4, 0xC0, 0xC4,
              0xC8, 0xCC, 0xE0, 0xE2, 0xE4, 0x100, 0x120, 0x130, 0x140, 0x142, 0x150}}),
       {0x24, 0x100, 0x120, 0x90, 0xC4, 0x130, 0x150},
       tqr_highest,
       tqr_length,
       false},
      {"qop", t.qop, {0x20, 0x24, 0x100}, {0x24, 0x100}, {}, {{0x24, 0x200000}, {0x100, 0x10000000}}, false},
      {"test",
       t.test,
       {0xD0, 0xD1, 0xD2, 0xD3, 0xD4, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD},
       {},
       {{0xD0, 9}, {0xD6, 4095}, {0xDD, 5}},
       {},
       true},
  };
}

TEST(CoreDumpTemplates, EveryTableHoldsTheRowsOfTheFirmware) {
  // Counted apart from the id lists, so that dropping a row from both a table and its list is
  // still noticed. For sw2 it is 7 + 18 + 11 = 36, and the five tables together give 151.
  const std::map<std::string, size_t> counts = {{"sw2", 36}, {"sw3", 41}, {"tqr", 58}, {"qop", 3}, {"test", 13}};
  size_t programs = 0;
  for (const Table& t : tables()) {
    SCOPED_TRACE(t.name);
    std::vector<u32> ids;
    for (const TemplateRow& r : t.rows) ids.push_back(r.segment);
    EXPECT_EQ(ids, t.ids);
    EXPECT_EQ(ids.size(), counts.at(t.name));
    programs += ids.size();
  }
  EXPECT_EQ(programs, 151u);
}

TEST(CoreDumpTemplates, FlagsInstancesCompressionAndLengthsAreTheFirmwares) {
  for (const Table& t : tables()) {
    for (const TemplateRow& r : t.rows) {
      SCOPED_TRACE(testing::Message() << t.name << " 0x" << std::hex << r.segment);
      const u32 id = r.segment;
      const std::string name = t.name;
      bool dead = true, live = false;
      if (t.test) {
        // In the test table 0xD1 is for live dumps alone, 0xD2 and 0xD8 are for dead ones alone,
        // and the remaining rows serve both.
        dead = id != 0xD1;
        live = id != 0xD2 && id != 0xD8;
      } else {
        // The three tqr rows excepted here aren't live either, so they carry neither flag.
        dead = !(name == "tqr" && (id == 0x63 || id == 0x6B || id == 0x150));
        // 0x70 to 0x73 are live wherever they occur. 0x80 to 0x82 add to them in sw3 and tqr, and
        // qop has no live row at all.
        live = (id >= 0x70 && id <= 0x73) || (name != "sw2" && name != "qop" && id >= 0x80 && id <= 0x82);
      }
      EXPECT_EQ(r.dead, dead ? 1 : 0);
      EXPECT_EQ(r.live, live ? 1 : 0);
      EXPECT_EQ(r.compress, t.compressed.count(id) ? 1 : 0);
      EXPECT_EQ(r.highest_instance, t.highest.count(id) ? t.highest.at(id) : 0u);
      // Without this guard at() would throw for the rows whose length the description leaves open.
      if (t.length.count(id)) {
        EXPECT_EQ(r.length, t.length.at(id));
      }
      EXPECT_EQ(r.low_version, 0);
      EXPECT_EQ(r.high_version, t.test ? 0 : 1);
      EXPECT_EQ(r.offset, 0u);
    }
  }
}

TEST(CoreDumpTemplates, EveryProgramHasTheInterpretersForm) {
  for (const Table& t : tables()) {
    for (const TemplateRow& r : t.rows) {
      SCOPED_TRACE(testing::Message() << t.name << " 0x" << std::hex << r.segment);
      // An assertion and not an expectation, because the pointer is read further down.
      ASSERT_NE(r.code, nullptr);
      // The smallest program has 18 words: fifteen zeros, the start index, one instruction and the
      // closing zero.
      ASSERT_GT(r.code_words, 17u);
      // The program is sent inside the segment request, so its bytes have to fit that record's
      // code field.
      EXPECT_LE(r.code_words * 4, sizeof(coredump_segment_request::code));
      for (u32 i = 0; i < 15; ++i) EXPECT_EQ(r.code[i], 0u);
      // Word 15 holds the index of the first instruction. It can't point into the 16 words of the
      // head, nor at the closing zero; in a program of 18 words that leaves index 16.
      const u32 first = r.code[15];
      EXPECT_GE(first, 16u);
      EXPECT_LT(first, r.code_words - 1);
      // The loop stops before the last word, which is the closing zero and would fail the opcode
      // check. Only the low byte is the opcode, so the upper bits may hold anything.
      for (u32 i = first; i + 1 < r.code_words; ++i) {
        const u32 op = r.code[i] & 0xFF;
        EXPECT_TRUE(op >= 1 && op <= 0x1E) << "word " << i;
      }
      EXPECT_EQ(r.code[r.code_words - 1], 0u);
    }
  }
}

}  // namespace
}  // namespace vexo::test
