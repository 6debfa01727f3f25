// The lines of the pending configured-profile file: their format, the keys,
// which line a read answers, and field replacement.
#include <gtest/gtest.h>

#include "backend/config/pending_lines.h"

namespace {

using namespace vexo::profile;

// These tests work on lines held in memory, with no file and no adapter. A line has seven
// comma-separated fields: serial, bus, profile id, MC type, function, protocol and SR-IOV state.
// pending_prefix builds the first four and pending_line adds the rest, while lookup, replacement
// and removal pick lines by serial and bus, and optionally by function.
const PendingKey kAbc{"ABC", "0x3"};

std::vector<std::string> two_functions() {
  const std::string prefix = pending_prefix("ABC", "0x3", 2, "NPAR");
  return {pending_line(prefix, 0, "NIC", "N/A"), pending_line(prefix, 2, "iSCSI", "Enabled")};
}

TEST(PendingLines, LinesOfAPort) {
  EXPECT_EQ(join_lines(two_functions()), "ABC,0x3,2,NPAR,0x0,NIC,N/A\nABC,0x3,2,NPAR,0x2,iSCSI,Enabled\n");
  // A field is cut to 34 characters, so 40 become 34; reading a line back applies the same limit.
  EXPECT_EQ(pending_prefix("S", "0x1", 5, std::string(40, 'x')), "S,0x1,5," + std::string(34, 'x'));
}

TEST(PendingLines, ReplacingAFieldOfTheControllerOrOfOneFunction) {
  auto lines = two_functions();
  // The result counts the lines changed in place: 2 when no function is named, 1 for a single
  // function, and 0 when the key matches nothing.
  EXPECT_EQ(replace_field(lines, kAbc, std::nullopt, kProfileIdField, "5"), 2u);
  EXPECT_EQ(lines[0], "ABC,0x3,5,NPAR,0x0,NIC,N/A");
  EXPECT_EQ(lines[1], "ABC,0x3,5,NPAR,0x2,iSCSI,Enabled");
  EXPECT_EQ(replace_field(lines, kAbc, std::string_view("0x0"), kSriovField, "Disabled"), 1u);
  EXPECT_EQ(lines[0], "ABC,0x3,5,NPAR,0x0,NIC,Disabled");
  EXPECT_EQ(lines[1], "ABC,0x3,5,NPAR,0x2,iSCSI,Enabled");
  EXPECT_EQ(replace_field(lines, PendingKey{"XYZ", "0x3"}, std::nullopt, kProfileIdField, "1"), 0u);
  // A value that would split or end a line is refused, the lines unchanged.
  for (const char* bad : {"NIC,x", "NIC\nXYZ,0x3,1,None,0x9,NIC,N/A", "a\r"})
    EXPECT_FALSE(replace_field(lines, kAbc, std::nullopt, kProtocolField, bad)) << bad;
  EXPECT_EQ(lines[0], "ABC,0x3,5,NPAR,0x0,NIC,Disabled");
}

TEST(PendingLines, ReadingAFunctionOrAController) {
  const std::string prefix = pending_prefix("ABC", "0x3", 2, "None");
  const std::vector<std::string> roce = {pending_line(prefix, 0, "NIC", "N/A"), pending_line(prefix, 0, "NIC+RoCE", "N/A"),
                                         pending_line(prefix, 1, "NIC", "Enabled")};
  // Two lines name function 0x0, and the NIC+RoCE one is answered. With only the plain NIC line
  // present, that one is.
  EXPECT_EQ((*find_pending(roce, kAbc, std::string_view("0x0")))[kProtocolField], "NIC+RoCE");
  EXPECT_EQ((*find_pending(roce, kAbc, std::string_view("0X1")))[kSriovField], "Enabled");
  EXPECT_EQ((*find_pending({roce[0]}, kAbc, std::string_view("0x0")))[kProtocolField], "NIC");
  EXPECT_EQ((*find_pending(roce, kAbc, std::nullopt))[kFunctionField], "0x0");
  // Keys compare without regard to case.
  EXPECT_TRUE(find_pending(roce, PendingKey{"abc", "0X3"}, std::nullopt));
  // No line of the key: nothing, never another controller's last line.
  EXPECT_FALSE(find_pending(roce, PendingKey{"ABD", "0x3"}, std::nullopt));
  EXPECT_FALSE(find_pending(roce, kAbc, std::string_view("0x7")));
  EXPECT_FALSE(find_pending({}, kAbc, std::nullopt));
}

TEST(PendingLines, FieldsReadBackAreCutAndMissingOnesEmpty) {
  const PendingRecord r = split_pending_line("ABC,0x3," + std::string(40, '7') + "\n");
  EXPECT_EQ(r[kProfileIdField], std::string(34, '7'));
  EXPECT_EQ(r[kMcTypeField], "");
  EXPECT_EQ(r[kSriovField], "");
  // The third line goes as well, since "abc" and "0X3" match the key without regard to case. The
  // second stays because its bus differs.
  EXPECT_EQ(without_controller({"ABC,0x3,1", "ABC,0x4,1", "abc,0X3,2"}, kAbc), (std::vector<std::string>{"ABC,0x4,1"}));
}

}  // namespace
