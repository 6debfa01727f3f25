// Firmware status, additional status and opcode -> library status and last status.
#include "transport/status_map.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/hm.h"

namespace {

// Runs a table of firmware answers through the status mapping and checks both things it produces:
// the returned status and the last status stored on the side. These two are independent, so a row
// states each of them. The last status is state shared by the whole process, so the loop clears it
// before each call and reads it back right after.
struct Row {
  u32 status;
  u32 additional;
  u8 opcode;
  // Can be 0 while a last status is stored: 1/24/1 returns 0 and leaves 33.
  u32 result;
  u32 last_code;              // 0: the last status is left alone
  // Compared as a prefix only; an empty string matches whatever message is there, so such rows
  // check just the two codes.
  const char* message_start;  // the message begins so
};

// The opcode can decide the outcome for one status pair: 1/44 returns 25 and stores nothing for
// opcodes 23 and 27, but returns 1 and stores 25 for opcode 28.
constexpr Row kRows[] = {
    {0, 0, 1, 0, 0, ""},
    {1, 0, 1, 116, 0, ""},
    {2, 0, 1, 116, 0, ""},
    {1, 16, 1, 1, 41, "Active session(s) present."},
    {1, 17, 1, 1, 27, "Session already opened."},
    {1, 18, 1, 35, 35, "Failed to get session related info"},
    {1, 19, 29, 32, 0, ""},
    {2, 19, 30, 32, 32, "Destination host not reachable."},
    {1, 21, 1, 1, 23, "TCP Connect Failure."},
    {1, 22, 1, 245, 0, ""},
    {1, 23, 1, 1, 52, "The Link Status is Down."},
    {1, 24, 1, 0, 33, "An error occurred changing the DHCP setting."},
    {1, 30, 1, 213, 0, ""},
    {1, 43, 1, 1, 24, "Initiator error."},
    {1, 44, 23, 25, 0, ""},
    {1, 44, 27, 25, 0, ""},
    {1, 44, 28, 1, 25, "Authentication failure."},
    {1, 45, 1, 1, 26, "Authorization failure."},
    {1, 46, 1, 144, 144, "The requested target does not exist"},
    {1, 56, 1, 1, 164, "Login Service not available."},
    {1, 58, 1, 1, 38, "Initiator CHAP secret is same"},
    {1, 59, 1, 1, 37, "Invalid Secret Length."},
    {1, 75, 57, 229, 0, ""},
    {1, 75, 1, 213, 0, ""},
    {1, 75, 2, 327, 0, ""},
    {1, 77, 7, 1, 136, "Unable to flash the firmware image"},
    {1, 79, 1, 151, 0, ""},
    {1, 81, 1, 151, 0, ""},
    {1, 83, 1, 153, 153, "This LoopBack type is not supported"},
    {1, 84, 1, 154, 154, "The given port is already in loopback state"},
    {1, 85, 1, 155, 0, ""},
    {1, 99, 1, 198, 0, ""},
    {1, 100, 1, 243, 0, ""},
    {1, 104, 1, 253, 0, ""},
    {1, 105, 1, 213, 0, ""},
    {1, 105, 2, 5, 0, ""},
    {1, 162, 1, 262, 0, ""},
    {1, 163, 1, 5, 0, ""},
    {1, 1, 1, 5, 0, ""},
    {3, 0, 57, 229, 0, ""},
    {3, 0, 58, 1, 0, ""},
    {4, 0, 1, 31, 0, ""},
    {5, 0, 1, 196, 196, "IOCTL is not supported for the VF at all."},
    {5, 96, 1, 195, 195, "IOCTL is not supported with the current privilege level."},
    {5, 1, 1, 5, 0, ""},
    {20, 0, 23, 1, 175, "The Target count exceeded"},
    {20, 0, 24, 1, 0, ""},
    {30, 0, 169, 55, 0, ""},
    {30, 0, 168, 5, 0, ""},
    {31, 0, 24, 0, 0, ""},
    {31, 0, 28, 0, 0, ""},
    {31, 0, 29, 28, 0, ""},
    {44, 5, 1, 55, 0, ""},
    {46, 0, 1, 1, 45, "The Stoneweaver iSCSI initiator TCP/IP settings are not configured."},
    {46, 2, 1, 5, 0, ""},
    {49, 0, 24, 1, 117, "The target logout request did not complete"},
    {66, 103, 69, 236, 0, ""},
    {66, 0, 69, 149, 0, ""},
    {66, 0, 8, 149, 0, ""},
    {66, 0, 12, 149, 0, ""},
    {66, 0, 70, 149, 0, ""},
    {66, 0, 73, 149, 0, ""},
    {66, 103, 71, 149, 149, "This Operation is not supported."},
    {65, 0, 1, 1, 0, ""},
    {67, 0, 1, 1, 0, ""},
    {255, 16, 1, 1, 0, ""},
    // Rows of one additional status cover statuses 1 and 2, and no other.
    {2, 24, 1, 0, 33, "An error occurred changing the DHCP setting."},
    {0, 24, 1, 0, 0, ""},
    {3, 24, 1, 1, 0, ""},
    {1, 25, 1, 5, 0, ""},
    {2, 44, 23, 25, 0, ""},
    {2, 44, 27, 25, 0, ""},
    {2, 44, 28, 1, 25, "Authentication failure."},
    {3, 44, 23, 1, 0, ""},
    {3, 44, 28, 1, 0, ""},
    {2, 45, 1, 1, 26, "Authorization failure."},
    {3, 45, 1, 1, 0, ""},
    {2, 58, 1, 1, 38, "Initiator CHAP secret is same"},
    {3, 58, 1, 1, 0, ""},
    {2, 57, 1, 5, 0, ""},
};

TEST(StatusMap, EveryRow) {
  for (const Row& r : kRows) {
    // Without this, a row that expects the last status to be left alone would see the code stored
    // by an earlier row.
    vexo_set_last_status(0, "");
    const u32 result = VexoStatusFromIOCTLResponse(r.status, r.additional, r.opcode);
    // No row expects 99, so a read that failed to write the code would show up as a mismatch.
    u32 code = 99;
    char message[600] = {};
    vexo_get_last_status(&code, message);
    // Names the failing row in the output, such as "1/44/28"; EXPECT checks do not stop the loop,
    // so several rows can be reported in one run.
    const std::string where =
        std::to_string(r.status) + "/" + std::to_string(r.additional) + "/" + std::to_string(r.opcode);
    EXPECT_EQ(result, r.result) << where;
    EXPECT_EQ(code, r.last_code) << where;
    // Searching backwards from position 0 can only match at the start, which makes this a prefix
    // test.
    EXPECT_EQ(std::string(message).rfind(r.message_start, 0), 0u) << where << ": " << message;
  }
}

}  // namespace
