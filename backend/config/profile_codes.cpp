/*
 * Translates between firmware codes and property texts by searching small constant tables. Reading
 * and writing use separate tables because some codes share a text and some texts share a code, so
 * a value can change on a round trip. The two list builders turn bit masks into comma-joined
 * names.
 */
#include "backend/config/profile_codes.h"

#include <strings.h>

#include <array>

namespace vexo::profile {
namespace {

// Lengths are compared first, so a prefix does not match and strncasecmp stays inside both views,
// which need not end in a zero byte.
bool same(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

struct Code {
  u8 code;
  const char* text;
};

constexpr Code kPfTypesRead[] = {{1, "NIC"}, {2, "iSCSI"}, {4, "FCoE"}, {8, "RoCE"}, {15, "None"}};
// NIC+RoCE is written as 8, which reads back as RoCE. None is absent here and gets its 15 from the
// fallback in pf_type_code.
constexpr Code kPfTypesWritten[] = {{1, "NIC"}, {2, "iSCSI"}, {4, "FCoE"}, {8, "RoCE"}, {8, "NIC+RoCE"}};
constexpr const char* kProtocolNames[] = {"NIC", "iSCSI", "FCoE", "RoCE", "NIC+RoCE", "None"};

// Port descriptor codes as MCType reads them (the firmware's own spellings).
constexpr Code kMcTypesRead[] = {{0, "None"},  {1, "None"},  {2, "QMC"},   {3, "KDFLEX"},    {4, "vNIC1"},
                                 {5, "NPAR"},  {6, "UFP"},   {7, "vNIC2"}, {8, "KDFlEXQBG"}, {10, "KDQMC"}};
// Code 0 reads as None, but None is written as 1, which leaves 0 free to mean that no name
// matched.
constexpr Code kMcTypesWritten[] = {{1, "None"}, {2, "QMC"},   {3, "KDFlex"}, {4, "vNIC1"},     {5, "NPAR"},
                                    {6, "UFP"},  {7, "vNIC2"}, {8, "KDFlexQBG"}, {10, "KDQMC"}};
constexpr Code kManagementTypes[] = {{0, "N/A"}, {1, "N/A"}, {2, "QMC"},  {3, "N/A"},
                                     {4, "vNIC1"}, {5, "NPAR"}, {6, "UFP"}, {7, "vNIC2"}};

// A code outside the table gives null, so the result must be tested before it is used as text.
template <size_t N>
const char* text_of(const Code (&table)[N], u8 code) {
  for (const Code& c : table)
    if (c.code == code) return c.text;
  return nullptr;
}
template <size_t N>
u8 code_of(const Code (&table)[N], std::string_view text, u8 otherwise) {
  for (const Code& c : table)
    if (same(text, c.text)) return c.code;
  return otherwise;
}

struct CapabilityBit {
  u32 bit;
  const char* name;
};
// After the vNIC2/QMC choice, in the order they are listed.
constexpr CapabilityBit kCapabilityBits[] = {{3, "NPAR"},   {4, "vNIC1"},   {6, "UFP"},
                                             {9, "KDQMC"}, {10, "KDFlex"}, {7, "KDFlexQBG"}};

}  // namespace

const char* pf_type_text(u8 code) { return text_of(kPfTypesRead, code); }
u8 pf_type_code(std::string_view protocol) { return code_of(kPfTypesWritten, protocol, 15); }

const char* protocol_name(std::string_view text) {
  for (const char* name : kProtocolNames)
    if (same(text, name)) return name;
  return nullptr;
}

const char* mc_type_name(u8 code) { return text_of(kMcTypesRead, code); }
u8 mc_type_code(std::string_view name) { return code_of(kMcTypesWritten, name, 0); }
const char* management_type_text(u8 code) { return text_of(kManagementTypes, code); }

std::string supported_mc_types(u32 caps) {
  std::string list;
  auto add = [&list](const char* name) {
    if (!list.empty()) list += ',';
    list += name;
  };
  // vNIC2 hides QMC: caps 0x29 has bits 0, 3 and 5 set and gives "vNIC2,NPAR".
  if (caps & (1u << 5))
    add("vNIC2");
  else if (caps & 1u)
    add("QMC");
  for (const CapabilityBit& b : kCapabilityBits)
    if (caps & (1u << b.bit)) add(b.name);
  return list.empty() ? "N/A" : list;
}

std::string available_protocols(u8 mission_roles) {
  constexpr std::array<const char*, 4> kRoles = {"NIC", "iSCSI", "FCoE", "RoCE"};
  std::string list;
  for (size_t bit = 0; bit < kRoles.size(); ++bit) {
    // Bit positions follow the order of kRoles, so 0x05 gives "NIC,FCoE". Bits above 3 are
    // ignored, and a mask with none of the four gives an empty string, not "N/A".
    if (!(mission_roles & (1u << bit))) continue;
    if (!list.empty()) list += ',';
    list += kRoles[bit];
  }
  return list;
}

}  // namespace vexo::profile
