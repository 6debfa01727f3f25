// What every CHAP entry point shares: the Authentication group of an id and
// its method, the ConfigureCHAP and DeleteCHAP actions, the CHAP levels and
// the bounded copies between IMA records and values.
#pragma once

#include <cstdint>
#include <string_view>

#include "swima/glue.h"
#include "swima/ima_records.h"
#include "swima/object_ids.h"

namespace vexo::ima {

inline constexpr const char* kNone = "None";
inline constexpr const char* kOneWay = "One-Way CHAP";
inline constexpr const char* kMutual = "Mutual CHAP";

// Id types of the CHAP calls.
inline constexpr uint32_t kChapLocalIds = kTarget | kDiscoveryAddress | kStaticTarget;
inline constexpr uint32_t kChapAnyIds = kLhba | kChapLocalIds;

// The Authentication group of a checked id and its AuthenticationMethod.
struct Authentication {
  uint32_t group = 0;
  Value method = {};
  bool is(const char* m) const;
};
// Id check with mask, then the group and its method (an IMA status).
IMA_STATUS open_authentication(const IMA_OID& oid, uint32_t mask, Authentication& auth);
// For a target or static discovery target whose Target has sessions: the
// Authentication group of the first session (portal by portal, session by
// session) whose first connection runs to that portal's address and port;
// otherwise auth.group. Its method goes into auth.method.
IMA_STATUS session_authentication(const IMA_OID& oid, Authentication& auth);

uint32_t configure_chap(uint32_t auth_group, ActionParams& params);
uint32_t delete_chap(uint32_t auth_group);

// The CHAP level words of the extension calls: 1 Prohibited, 2 Discouraged,
// 3 Preferred, 4 Required; none for another number.
const char* level_text(uint32_t level);

// The text of a host field of `width` bytes; false when it holds no NUL or
// does not fit an action slot.
bool field_text(const IMA_BYTE* field, size_t width, std::string_view& text);
// A secret of 12 to 16 characters.
bool secret_length_ok(std::string_view secret);
// Copies a value into a host field, always terminated; its length.
uint32_t copy_to_field(IMA_BYTE* field, size_t width, const char* value);

}  // namespace vexo::ima
