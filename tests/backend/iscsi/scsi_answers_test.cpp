// The SCSI answer decoders: sizes as texts, the serial page's length byte
// bounded by the answer, and REPORT LUNS entries bounded by what was sent.
#include <gtest/gtest.h>

#include <vector>

#include "backend/iscsi/scsi_answers.h"

namespace vexo::iscsi {
namespace {

TEST(ScsiAnswers, SizeTexts) {
  struct Case {
    u64 bytes;
    const char* ten;
  };
  const Case cases[] = {
      {u64{1} << 31, "2.00 GB"}, {u64{3} << 19, "1.50 MB"}, {1024, "1.00 KB"}, {1023, "1023 Bytes"}, {0, "0 Bytes"},
  };
  for (const Case& c : cases) EXPECT_EQ(size_text10(c.bytes), c.ten) << c.bytes;
  EXPECT_EQ(size_text16(u64{1} << 42), "4.00 TB");
  EXPECT_FALSE(size_text16((u64{1} << 40) - 1)) << "below 1 TB the value stays";
}

TEST(ScsiAnswers, SerialNumberLengthIsBoundedByThePage) {
  std::vector<u8> page = {0, 0x80, 0, 200, 'A', 'B', 'C'};
  EXPECT_EQ(serial_number_text(page), "ABC") << "byte 3 claims more than the page holds";
  page[3] = 2;
  EXPECT_EQ(serial_number_text(page), "AB");
  // Three bytes end before the length byte at index 3, so there is no length to read and the text
  // is empty.
  EXPECT_EQ(serial_number_text(std::vector<u8>{0, 0x80, 0}), "");
}

TEST(ScsiAnswers, ReportLunsEntriesAreThoseTheAnswerHolds) {
  std::vector<u8> answer(16, 0);
  answer[2] = 0x01;  // list length 65536
  // The entry starts after the 8-byte header, so index 9 is its second byte. The 16 bytes leave
  // room for exactly one 8-byte entry, whatever the list length claims. Read as a little-endian
  // word, its bytes 0, 1, 0, 0 are 0x100, and request_lun must put them back in the same order.
  answer[9] = 0x01;
  const auto entries = report_luns_entries(answer);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(lun_number_text(0, lun_word(entries[0], 0)), "0000000000000100");
  const auto lun = request_lun(0, lun_word(entries[0], 0));
  EXPECT_EQ(lun, (std::array<u8, 8>{0, 1, 0, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(report_luns_entries(std::vector<u8>(7, 0xFF)).empty());
}

TEST(ScsiAnswers, ShortAnswersGiveNothing) {
  // Each size is one byte below what the decoder accepts: 36 for the inquiry, 8 and 12 for the two
  // capacities.
  EXPECT_FALSE(std_inquiry_text(std::vector<u8>(35, 0)));
  EXPECT_FALSE(read_capacity10(std::vector<u8>(7, 0)));
  EXPECT_FALSE(read_capacity16(std::vector<u8>(11, 0)));
  // Exactly 12 bytes, big-endian: 00000001 000000FF is the last block, 00000200 the block length.
  const auto c = read_capacity16(std::vector<u8>{0, 0, 0, 1, 0, 0, 0, 0xFF, 0, 0, 2, 0});
  ASSERT_TRUE(c);
  EXPECT_EQ(c->last_block, (u64{1} << 32) + 0xFF);
  EXPECT_EQ(c->block_length, 512u);
}

}  // namespace
}  // namespace vexo::iscsi
