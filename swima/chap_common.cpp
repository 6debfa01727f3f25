// The shared steps of the CHAP entry points.
#include "swima/chap_common.h"

#include <cstring>

#include "swima/id_groups.h"
#include "swima/object_ids.h"
#include "swima/plugin.h"

namespace vexo::ima {

bool Authentication::is(const char* m) const { return std::strcmp(method, m) == 0; }

// Checks the oid against mask, finds its group, then reads the method, stopping at the first
// failure. If only the last step fails, auth.group is already set.
IMA_STATUS open_authentication(const IMA_OID& oid, uint32_t mask, Authentication& auth) {
  if (IMA_STATUS s = check_oid(oid, mask); s != IMA_STATUS_SUCCESS) return s;
  if (uint32_t r = authentication_of(oid, &auth.group); r != 0) return ErrorCheck(r);
  return ErrorCheck(GetVexoPropertyVal(auth.group, "AuthenticationMethod", auth.method));
}

namespace {

// The Authentication group of the first session to this portal.
bool session_to_portal(uint32_t portal, const Tags& sessions, uint32_t* group) {
  Value ip, port;
  if (GetVexoPropertyVal(portal, "TargetIPAddress", ip) != 0 || GetVexoPropertyVal(portal, "TargetPortNumber", port))
    return false;
  for (uint32_t session : sessions) {
    if (!session_runs_to(session, ip, port)) continue;
    uint32_t options = 0;
    // A session lacking either group does not end the search; a later session to the same portal
    // may have both.
    if (child_group(session, "SessionLoginOptions", &options) == 0 &&
        child_group(options, "Authentication", group) == 0)
      return true;
  }
  return false;
}

}  // namespace

// Success does not prove that a session was found: other object types, a target without sessions
// and portals without a match also return it, leaving auth untouched.
IMA_STATUS session_authentication(const IMA_OID& oid, Authentication& auth) {
  if (oid.objectType != IMA_OBJECT_TYPE_TARGET && oid.objectType != IMA_OBJECT_TYPE_STATIC_DISCOVERY_TARGET)
    return IMA_STATUS_SUCCESS;
  uint32_t target = 0;
  if (uint32_t r = Get_Target_tag(oid_tag(oid), &target); r != 0) return ErrorCheck(r);
  Tags sessions, portals;
  // Failing to list sessions counts as having none, while failing to list portals is reported as
  // an error.
  if (Vexo_Get_Child_Tags(target, "Session", sessions) != 0 || sessions.empty()) return IMA_STATUS_SUCCESS;
  if (uint32_t r = Vexo_Get_Child_Tags(target, "TargetPortal", portals); r != 0) return ErrorCheck(r);
  for (uint32_t portal : portals) {
    uint32_t group = 0;
    if (!session_to_portal(portal, sessions, &group)) continue;
    // The first portal with a usable session decides; later portals are not consulted.
    auth.group = group;
    return ErrorCheck(GetVexoPropertyVal(group, "AuthenticationMethod", auth.method));
  }
  return IMA_STATUS_SUCCESS;
}

uint32_t configure_chap(uint32_t auth_group, ActionParams& params) {
  return run_action(auth_group, "ConfigureCHAP", params);
}

uint32_t delete_chap(uint32_t auth_group) {
  ActionParams params;
  return run_action(auth_group, "DeleteCHAP", params);
}

const char* level_text(uint32_t level) {
  static const char* const kLevels[] = {nullptr, "Prohibited", "Discouraged", "Preferred", "Required"};
  // Level 3 gives "Preferred"; level 0 and levels above 4 give null, so callers must check before
  // using the text.
  return level < 5 ? kLevels[level] : nullptr;
}

bool field_text(const IMA_BYTE* field, size_t width, std::string_view& text) {
  const char* chars = reinterpret_cast<const char*>(field);
  const size_t length = strnlen(chars, width);
  // A length equal to width means no terminator was found. The view points into the caller's
  // field, which must outlive it.
  if (length == width || length >= VEXO_VALUE_LEN) return false;
  text = std::string_view(chars, length);
  return true;
}

bool secret_length_ok(std::string_view secret) { return secret.size() >= 12 && secret.size() <= 16; }

uint32_t copy_to_field(IMA_BYTE* field, size_t width, const char* value) {
  // Keeps one byte for the terminator, so width must be at least 1: with width 8, a 10-character
  // value is cut to 7 and 7 is returned.
  const size_t length = strnlen(value, width - 1);
  std::memcpy(field, value, length);
  field[length] = 0;
  return static_cast<uint32_t>(length);
}

}  // namespace vexo::ima
