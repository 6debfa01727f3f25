// The ISID qualifier of a new session: whether one is in use for a target and
// initiator name, the first free one, and the choice for a login (re-use of a
// closed session to the same portal, a given qualifier, or a new one).
#pragma once

#include "engine/hm.h"

extern "C" {

// 1 when a Session of a Target with that name has the qualifier and the
// initiator name (a Session without either value counts as in use), else 0.
u32 check_for_isid_existence(u16 qualifier, const char* target_name, const char* initiator_name);
// The first qualifier from 0 to 65534 not in use; 65535 when all are.
u16 generate_isid_qualifier(const char* target_name, const char* initiator_name);
u32 VEXO_get_isid(hm_node* target, const char* qualifier_text, const char* target_name, const char* initiator_name,
                  const char* ip_address, const char* port, u32* reuse, u16* qualifier, hm_node** session);

}  // extern "C"

namespace vexo::iscsi {
// The cached value of a property without calling its handler; false when the
// group has no such property.
bool cached_value(hm_node* group, const char* name, char (&out)[256]);
}  // namespace vexo::iscsi
