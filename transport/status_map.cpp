#include "transport/status_map.h"

namespace {

constexpr int kAny = -1;

struct StatusRow {
  u8 status_min;
  u8 status_max;
  int additional;  // kAny: any additional status
  u8 opcodes[5];   // the row applies to these opcodes only (none listed: any)
  u8 opcode_count;
  u32 result;
  u32 code;  // 0: the row leaves the last status alone
  const char* message;
};

constexpr const char* kActiveSessions =
    "Active session(s) present. Please log out of all sessions before clearing configuration. For systems booting "
    "from an iSCSI target, configuration can only be cleared using the iSCSI Quill Utility.";
constexpr const char* kUnreachable =
    "Destination host not reachable. Please check cable and network connections and make sure IP address is valid. "
    "For more information, see Troubleshooting section in Stoneweaver documentation.";

// Read top to bottom; the first row that matches decides. Statuses 1 and 2
// share their rows; any status above 66 and any row not listed give 1, any
// additional status of status 1 or 2 not listed gives 5.
constexpr StatusRow kRows[] = {
    {0, 0, kAny, {}, 0, 0, 0, nullptr},
    {1, 2, 0, {}, 0, 116, 0, nullptr},
    {1, 2, 16, {}, 0, 1, 41, kActiveSessions},
    {1, 2, 17, {}, 0, 1, 27, "Session already opened."},
    {1, 2, 18, {}, 0, 35, 35, "Failed to get session related info, because session is in closed state."},
    {1, 2, 19, {29}, 1, 32, 0, nullptr},
    {1, 2, 19, {}, 0, 32, 32, kUnreachable},
    {1, 2, 21, {}, 0, 1, 23, "TCP Connect Failure. Please make sure that the target is enabled and operational."},
    {1, 2, 22, {}, 0, 245, 0, nullptr},
    {1, 2, 23, {}, 0, 1, 52, "The Link Status is Down. Please check the cable."},
    {1,
     2,
     24,
     {},
     0,
     0,
     33,
     "An error occurred changing the DHCP setting. Please check the configuration on the network and the DHCP "
     "server."},
    {1, 2, 30, {}, 0, 213, 0, nullptr},
    {1,
     2,
     43,
     {},
     0,
     1,
     24,
     "Initiator error. Please make sure your initiator is configured and enabled at the target."},
    {1, 2, 44, {23, 27}, 2, 25, 0, nullptr},
    {1,
     2,
     44,
     {},
     0,
     1,
     25,
     "Authentication failure. Please make sure your initiator is properly enabled for authentication at the "
     "target."},
    {1,
     2,
     45,
     {},
     0,
     1,
     26,
     "Authorization failure. Please make sure you are using the correct CHAP username and secret."},
    {1, 2, 46, {}, 0, 144, 144, "The requested target does not exist at this address."},
    {1, 2, 56, {}, 0, 1, 164, "Login Service not available. Please make sure that the target is operational."},
    {1,
     2,
     58,
     {},
     0,
     1,
     38,
     "Initiator CHAP secret is same as target CHAP secret. Please set a different initiator CHAP secret from the "
     "target CHAP secret."},
    {1,
     2,
     59,
     {},
     0,
     1,
     37,
     "Invalid Secret Length. Please make sure that the secret is over 12 characters and less than 16 characters in "
     "length."},
    {1, 2, 75, {57}, 1, 229, 0, nullptr},
    {1, 2, 75, {1}, 1, 213, 0, nullptr},
    {1, 2, 75, {}, 0, 327, 0, nullptr},
    {1, 2, 77, {}, 0, 1, 136, "Unable to flash the firmware image as there is a CRC mismatch."},
    {1, 2, 79, {}, 0, 151, 0, nullptr},
    {1, 2, 81, {}, 0, 151, 0, nullptr},
    {1, 2, 83, {}, 0, 153, 153, "This LoopBack type is not supported on this Stoneweaver controller."},
    {1,
     2,
     84,
     {},
     0,
     154,
     154,
     "The given port is already in loopback state, only after exiting this loopback mode, a new loopback type can "
     "be applied."},
    {1, 2, 85, {}, 0, 155, 0, nullptr},
    {1, 2, 99, {}, 0, 198, 0, nullptr},
    {1, 2, 100, {}, 0, 243, 0, nullptr},
    {1, 2, 104, {}, 0, 253, 0, nullptr},
    {1, 2, 105, {1}, 1, 213, 0, nullptr},
    {1, 2, 162, {}, 0, 262, 0, nullptr},
    {1, 2, kAny, {}, 0, 5, 0, nullptr},
    {3, 3, kAny, {57}, 1, 229, 0, nullptr},
    {4, 4, kAny, {}, 0, 31, 0, nullptr},
    {5, 5, 0, {}, 0, 196, 196, "IOCTL is not supported for the VF at all."},
    {5, 5, 96, {}, 0, 195, 195, "IOCTL is not supported with the current privilege level."},
    {5, 5, kAny, {}, 0, 5, 0, nullptr},
    {20, 20, kAny, {23}, 1, 1, 175, "The Target count exceeded the configured maximum limit."},
    {30, 30, kAny, {169}, 1, 55, 0, nullptr},
    {30, 30, kAny, {}, 0, 5, 0, nullptr},
    {31, 31, kAny, {24, 28}, 2, 0, 0, nullptr},
    {31, 31, kAny, {}, 0, 28, 0, nullptr},
    {44, 44, kAny, {}, 0, 55, 0, nullptr},
    {46,
     46,
     0,
     {},
     0,
     1,
     45,
     "The Stoneweaver iSCSI initiator TCP/IP settings are not configured. Please configure the TCP/IP settings "
     "before issuing this command."},
    {46, 46, kAny, {}, 0, 5, 0, nullptr},
    {49,
     49,
     kAny,
     {},
     0,
     1,
     117,
     "The target logout request did not complete because IOs were pending. Please quiesce IO to the device and "
     "re-attempt the logout."},
    {66, 66, 103, {69}, 1, 236, 0, nullptr},
    {66, 66, kAny, {8, 12, 69, 70, 73}, 5, 149, 0, nullptr},
    {66, 66, kAny, {}, 0, 149, 149, "This Operation is not supported."},
};

bool matches(const StatusRow& row, u32 status, u32 additional, u8 opcode) {
  if (status < row.status_min || status > row.status_max) return false;
  if (row.additional != kAny && static_cast<u32>(row.additional) != additional) return false;
  if (row.opcode_count == 0) return true;
  for (u8 i = 0; i < row.opcode_count; ++i) {
    if (row.opcodes[i] == opcode) return true;
  }
  return false;
}

}  // namespace

extern "C" u32 VexoStatusFromIOCTLResponse(u32 status, u32 additional_status, u8 opcode) {
  for (const StatusRow& row : kRows) {
    if (!matches(row, status, additional_status, opcode)) continue;
    if (row.message) vexo_set_last_status(row.code, row.message);
    return row.result;
  }
  return 1;
}
