// The firmware event codes 0 to 94 and their description formats, filled
// with the five arguments of an entry (only %x, %d, %u, %08x and %04x).
#pragma once

#include <array>

namespace vexo::maintenance {

// Supplies the printf formats that describe_event uses to turn a firmware event code into text.
// The position in the array is the code, so an entry inserted or removed in the middle would shift
// the text of all later codes. The array's size also sets the limit in event_log.cpp below which a
// code uses this table; from 95 up, the log entry's own text is used. describe_event passes five
// 32-bit arguments whatever the format, and printf ignores the surplus: code 41 with a first
// argument of 2 gives "Ethernet link is up on Port :2", while code 7 uses all five.
inline constexpr std::array<const char*, 95> kEventDescriptions = {
    "Management firmware load successful",  // 0
    "Management firmware out of pre allocated resources",  // 1
    "Management firmware out of dynamic memory",  // 2
    "Invalid IRB:%x",  // 3
    "Invalid CIB:%x",  // 4
    "Ioctl with page code:%x timed out, IRB:%x",  // 5
    "Session with session_id:%x is in recovery",  // 6
    "Ioctl failed: page code:%x, subsystem:%x, IRB:%x, status:%x, addnl status:%x",  // 7
    "CRC mismatch stored:%x, calc:%x",  // 8
    "Configuration area in flash erased",  // 9
    "Multiple spare sector",  // 10
    "Missing spare sector",  // 11
    "Invalid Sector #:%x",  // 12
    "Invalid State #:%x",  // 13
    "Invalid Entry",  // 14
    "Session count mismatch Error stored:%x, calculated:%x",  // 15
    "Config Data Initialized",  // 16
    "ISNS initialization error",  // 17
    "ISNS resume failed",  // 18
    "ISNS terminate failed",  // 19
    "Server add failed ip address:%x",  // 20
    "Initialization Success",  // 21
    "Target redirected to new portal ip Address:%x, port:%x",  // 22
    "Initiator Error in Login Response Status Class:%x, Status Detail:%x",  // 23
    "Target Error in Login Response Status Class:%x, Status Detail:%x",  // 24
    "Check Condition received from target for SCSI CMD opcode:%x",  // 25
    "CHAP Negotiation Failed for Target Ip Address:%x, port:%x",  // 26
    "ISCSI PDU Format Error for session id:%x",  // 27
    "Connection closed unexpectedly for session id:%x",  // 28
    "iSCSI Protocol Error, Connection Reset",  // 29
    "No reference to this command:%x",  // 30
    "Invalid URL in SLP request",  // 31
    "SLP Registration failed, error code:%x",  // 32
    "SLP DeRegistration failed, error code:%x",  // 33
    "SLP FindAttr command failed, error code:%x",  // 34
    "SLP FindSrvs command failed, error code:%x",  // 35
    "Nucleus failed to create Task",  // 36
    "Nucleus failed to create Queue",  // 37
    "Send message to queue failed",  // 38
    "Receive message from queue failed",  // 39
    "Ethernet link is down on Port :%d",  // 40
    "Ethernet link is up on Port :%d",  // 41
    "No more NET Buffer",  // 42
    "DHCP Renew request was NAK'd; But, continue to use current IP",  // 43
    "DHCP IP Lease expired; But, continue to use current IP",  // 44
    "Port failover to %d success",  // 45
    "Port failover to %d failed",  // 46
    "Port failover info: 0x%x %d %d %d",  // 47
    "StoneSec: XML Loaded: %d bytes",  // 48
    "StoneSec: Policy rules loaded",  // 49
    "StoneSec: Reconfiguration failed",  // 50
    "StoneSec: XML: Could not query EK providers",  // 51
    "StoneSec: XML: Unknown IKE algorithm",  // 52
    "StoneSec: XML: Unsupported transform option",  // 53
    "StoneSec: XML: Unknown transform flag",  // 54
    "StoneSec: XML: Could not create tunnel object",  // 55
    "StoneSec: XML: Could not allocate tunnel object",  // 56
    "StoneSec: XML: Unknown algorithm",  // 57
    "StoneSec: XML: Could not set algorithm properties",  // 58
    "StoneSec: XML: Could not create policy rule",  // 59
    "StoneSec: XML: Invalid IKE group specified",  // 60
    "StoneSec: Diffie-Hellman group %u (%u bits)",  // 61
    "StoneSec: Lifetime: %u seconds",  // 62
    "StoneSec: IKE SA Destroyed",  // 63
    "StoneSec: IPSec SA destroyed:",  // 64
    "StoneSec: AH inbound [%08x] | outbound [%08x]",  // 65
    "StoneSec: ESP inbound [%08x] | outbound [%08x]",  // 66
    "StoneSec: Rule selection failure, mask[%04x]",  // 67
    "StoneSec: SA selection failure, mask[%04x]",  // 68
    "StoneSec: CMI selection failure, mask[%04x]",  // 69
    "StoneSec: The maximum number of active Phase-1 SAs reached",  // 70
    "StoneSec: The maximum number of active Phase-1 negotiations reached",  // 71
    "StoneSec: Maximum QMode negotiations reached, rekey not done",  // 72
    "StoneSec: Maximum QMode negotiations reached, incoming rejected",  // 73
    "StoneSec: IPSec SA negotiations: %u done, %u successful, %u failed",  // 74
    "StoneSec: Rule commit fail",  // 75
    "StoneSec: Removing unused rules failed",  // 76
    "StoneSec: Overlapping policy block",  // 77
    "StoneSec: Too large policy block: size=%u, available size=%u",  // 78
    "StoneSec: Could not create service object",  // 79
    "StoneSec: Could not allocate service object",  // 80
    "StoneSec: Unknown CA flag",  // 81
    "StoneSec: Could not store certificate name",  // 82
    "StoneSec: Get certificate failed",  // 83
    "StoneSec: Get certificate o.k.",  // 84
    "StoneSec: Error adding certificate",  // 85
    "StoneSec: Error adding CRL",  // 86
    "StoneSec: Could not set certificate for tunnel",  // 87
    "StoneSec: Could not add aggressive mode secret",  // 88
    "StoneSec: Too many active aggressive mode negotiations",  // 89
    "StoneSec: Could not store certificate request result",  // 90
    "StoneSec: No more authentication keys available",  // 91
    "StoneSec: Out of memory while allocating local Phase-1 responder ID",  // 92
    "StoneSec: Aborting negotiation",  // 93
    "StoneSec: Could not start certificate request operation",  // 94
};

}  // namespace vexo::maintenance
