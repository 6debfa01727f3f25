/*
 * Turns the status, additional status and opcode of a firmware answer into one library status
 * code, using a fixed, ordered table. The exported function walks the table from the top, asks the
 * matching helper about each row and stops at the first hit. That row supplies the return value
 * and may also record a separate last status through vexo::set_status. Since the first hit wins, a
 * row limited to certain opcodes or to one additional status has to stand above the wider row for
 * the same status.
 */
#include "transport/status_map.h"

#include <optional>

namespace {

using vexo::Status;

// Negative, so it can't equal an additional status listed in a row; those are all zero or above.
constexpr int kAny = -1;

// The table fills this by position, so a change to the field order must be made in each row as
// well.
struct StatusRow {
  // Both ends of the range are inclusive; a row for a single status repeats it, as in {44, 44}.
  u8 status_min;
  u8 status_max;
  // Signed so that it can hold kAny beside the real values. Zero is a real value here: status 5
  // with additional 0 has its own row.
  int additional;  // kAny: any additional status
  u8 opcodes[5];   // the row applies to these opcodes only (none listed: any)
  // Must equal the number of opcodes listed. Unused slots are zero, so a larger count would let
  // opcode 0 match, and a smaller one would ignore the last opcodes.
  u8 opcode_count;
  Status result;
  // May differ from the result: status 1 with additional 16 returns Failed but records
  // ActiveSessions.
  std::optional<Status> sets;  // the last status the row sets (none: left alone)
};

// Read top to bottom; the first row that matches decides. Statuses 1 and 2
// share their rows; any status above 66 and any row not listed give 1, any
// additional status of status 1 or 2 not listed gives 5.
// clang-format off
constexpr StatusRow kRows[] = {
    {0,   0,    kAny, {},                  0, Status::Ok,                         {}},
    {1,   2,       0, {},                  0, Status::NoAdditionalStatus,         {}},
    {1,   2,      16, {},                  0, Status::Failed,                     Status::ActiveSessions},
    {1,   2,      17, {},                  0, Status::Failed,                     Status::SessionAlreadyOpened},
    {1,   2,      18, {},                  0, Status::SessionClosed,              Status::SessionClosed},
    {1,   2,      19, {29},                1, Status::HostUnreachableQuiet,       {}},
    {1,   2,      19, {},                  0, Status::HostUnreachable,            Status::HostUnreachable},
    {1,   2,      21, {},                  0, Status::Failed,                     Status::LoginTcpConnectFailure},
    {1,   2,      22, {},                  0, Status::ManualRoutesExceeded,       {}},
    {1,   2,      23, {},                  0, Status::Failed,                     Status::LinkDown},
    {1,   2,      24, {},                  0, Status::Ok,                         Status::DhcpSettingFailed},
    {1,   2,      30, {},                  0, Status::UnknownCommand,             {}},
    {1,   2,      43, {},                  0, Status::Failed,                     Status::LoginInitiatorError},
    {1,   2,      44, {23, 27},            2, Status::LoginAuthenticationQuiet,   {}},
    {1,   2,      44, {},                  0, Status::Failed,                     Status::LoginAuthenticationFailure},
    {1,   2,      45, {},                  0, Status::Failed,                     Status::LoginAuthorizationFailure},
    {1,   2,      46, {},                  0, Status::TargetNotFound,             Status::TargetNotFound},
    {1,   2,      56, {},                  0, Status::Failed,                     Status::LoginServiceUnavailable},
    {1,   2,      58, {},                  0, Status::Failed,                     Status::SameChapSecrets},
    {1,   2,      59, {},                  0, Status::Failed,                     Status::InvalidSecretLength},
    {1,   2,      75, {57},                1, Status::PortSpeedUnsupported,       {}},
    {1,   2,      75, {1},                 1, Status::UnknownCommand,             {}},
    {1,   2,      75, {},                  0, Status::FwMapped327,                {}},
    {1,   2,      77, {},                  0, Status::Failed,                     Status::FlashCrcMismatch},
    {1,   2,      79, {},                  0, Status::PersonalityChangeUnsupported, {}},
    {1,   2,      81, {},                  0, Status::PersonalityChangeUnsupported, {}},
    {1,   2,      83, {},                  0, Status::LoopbackTypeUnsupported,    Status::LoopbackTypeUnsupported},
    {1,   2,      84, {},                  0, Status::LoopbackAlreadyActive,      Status::LoopbackAlreadyActive},
    {1,   2,      85, {},                  0, Status::LoopbackModeNotSet,         {}},
    {1,   2,      99, {},                  0, Status::LoopbackModuleMissing,      {}},
    {1,   2,     100, {},                  0, Status::LoginCrcMismatch,           {}},
    {1,   2,     104, {},                  0, Status::SriovWithQmcUnsupported,    {}},
    {1,   2,     105, {1},                 1, Status::UnknownCommand,             {}},
    {1,   2,     162, {},                  0, Status::FwMapped262,                {}},
    {1,   2,    kAny, {},                  0, Status::FirmwareCommandFailed,      {}},
    {3,   3,    kAny, {57},                1, Status::PortSpeedUnsupported,       {}},
    {4,   4,    kAny, {},                  0, Status::InsufficientBuffer,         {}},
    {5,   5,       0, {},                  0, Status::VirtualFunctionRefused,     Status::VirtualFunctionRefused},
    {5,   5,      96, {},                  0, Status::PrivilegeRefused,           Status::PrivilegeRefused},
    {5,   5,    kAny, {},                  0, Status::FirmwareCommandFailed,      {}},
    {20, 20,    kAny, {23},                1, Status::Failed,                     Status::TargetCountExceeded},
    {30, 30,    kAny, {169},               1, Status::FirmwareUpdatedReboot,      {}},
    {30, 30,    kAny, {},                  0, Status::FirmwareCommandFailed,      {}},
    {31, 31,    kAny, {24, 28},            2, Status::Ok,                         {}},
    {31, 31,    kAny, {},                  0, Status::FwMapped28,                 {}},
    {44, 44,    kAny, {},                  0, Status::FirmwareUpdatedReboot,      {}},
    {46, 46,       0, {},                  0, Status::Failed,                     Status::TcpIpNotConfigured},
    {46, 46,    kAny, {},                  0, Status::FirmwareCommandFailed,      {}},
    {49, 49,    kAny, {},                  0, Status::Failed,                     Status::LogoutIoPending},
    {66, 66,     103, {69},                1, Status::BeaconAlreadyActive,        {}},
    {66, 66,    kAny, {8, 12, 69, 70, 73}, 5, Status::OperationNotSupportedQuiet, {}},
    {66, 66,    kAny, {},                  0, Status::OperationNotSupported,      Status::OperationNotSupported},
};
// clang-format on

bool matches(const StatusRow& row, u32 status, u32 additional, u8 opcode) {
  // The comparison is made at full width, so a status of 257 is not cut down to 1.
  if (status < row.status_min || status > row.status_max) return false;
  // kAny is tested before the cast, which would otherwise turn -1 into 0xFFFFFFFF and compare it
  // as an ordinary value.
  if (row.additional != kAny && static_cast<u32>(row.additional) != additional) return false;
  if (row.opcode_count == 0) return true;
  for (u8 i = 0; i < row.opcode_count; ++i) {
    if (row.opcodes[i] == opcode) return true;
  }
  // A row whose opcodes don't fit is passed over, not an end to the search. Status 1, additional
  // 19 and opcode 30 miss the row for opcode 29 and reach the next one, HostUnreachable.
  return false;
}

}  // namespace

extern "C" u32 VexoStatusFromIOCTLResponse(u32 status, u32 additional_status, u8 opcode) {
  for (const StatusRow& row : kRows) {
    if (!matches(row, status, additional_status, opcode)) continue;
    // Independent of success: additional 24 returns Ok yet records DhcpSettingFailed. Rows without
    // a value, the one for status 0 included, leave an earlier last status standing.
    if (row.sets) vexo::set_status(*row.sets);
    return vexo::status_code(row.result);
  }
  // Reached when a status has no row, or only rows for other opcodes, such as status 3 with an
  // opcode other than 57. The last status isn't touched.
  return vexo::status_code(Status::Failed);
}
