// The code tables of the profile records: protocol codes (pf_type), the
// multichannel types (mc_type) read into MCType and written from it, their
// reading as a management type, the multichannel capability word, and the
// protocols a function may take (mission_roles).
#pragma once

#include <string>
#include <string_view>

#include "engine/hm.h"

namespace vexo::profile {

// "NIC", "iSCSI", "FCoE", "RoCE" or "None" for codes 1, 2, 4, 8, 15; none otherwise.
const char* pf_type_text(u8 code);
// 1, 2, 4, 8 for the protocol names ("RoCE" and "NIC+RoCE" are 8), 15 for any
// other text. Names compare without regard to case.
u8 pf_type_code(std::string_view protocol);
// The protocol names a configured function may be given, in their own spelling
// ("NIC", "iSCSI", "FCoE", "RoCE", "NIC+RoCE", "None"); none for any other text
// (compared without regard to case).
const char* protocol_name(std::string_view text);

// Name of a port's multichannel code as MCType shows it; none for 9 and above 10.
const char* mc_type_name(u8 code);
// Code written for a multichannel name (case ignored); 0 when no name matches.
u8 mc_type_code(std::string_view name);
// Management-type reading of a port's code: "N/A", "QMC", "vNIC1", "NPAR",
// "UFP", "vNIC2"; none where the property keeps its value.
const char* management_type_text(u8 code);
// SupportedMCTypes of a capability word: names joined by commas, "N/A" for none.
std::string supported_mc_types(u32 capabilities);
// Protocols that mission_roles allows, "NIC,iSCSI,FCoE,RoCE" order, comma-joined.
std::string available_protocols(u8 mission_roles);

}  // namespace vexo::profile
