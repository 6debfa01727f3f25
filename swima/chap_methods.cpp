// CHAP methods: which are supported, which are in use, switching them, and
// mutual CHAP on or off for one target or discovery address.
#include <cstring>

#include "swima/chap_common.h"
#include "swima/chap_defaults.h"
#include "swima/ima_entry_points.h"
#include "swima/plugin.h"

namespace vexo::ima {
namespace {

constexpr IMA_AUTHMETHOD kMethodNone = 0;
constexpr IMA_AUTHMETHOD kMethodChap = 1;

// count goes in as the room in list and comes back as the number written: room 5 gives 2 entries,
// room 1 gives None alone, room 0 writes nothing. The object's current settings play no part; the
// id is only checked for its type, and settable only for being 0 or 1.
IMA_STATUS supported(const IMA_OID& oid, uint32_t mask, IMA_BOOL settable, IMA_UINT* count, IMA_AUTHMETHOD* list) {
  if (!list || !count) return IMA_ERROR_INVALID_PARAMETER;
  const IMA_UINT room = *count;
  if (IMA_STATUS s = check_oid(oid, mask); s != IMA_STATUS_SUCCESS) return s;
  if (settable > 1) return IMA_ERROR_INVALID_PARAMETER;
  const IMA_AUTHMETHOD kMethods[2] = {kMethodNone, kMethodChap};
  *count = room < 2 ? room : 2;
  std::memcpy(list, kMethods, *count * sizeof(IMA_AUTHMETHOD));
  return IMA_STATUS_SUCCESS;
}

// The in-use list of a method and CHAP level.
void in_use_list(const Authentication& auth, const char* level, IMA_UINT* count, IMA_AUTHMETHOD* list) {
  // Without CHAP the level is not looked at, so a caller may pass an empty one.
  if (!auth.is(kOneWay) && !auth.is(kMutual)) {
    *count = 1;
    list[0] = kMethodNone;
    return;
  }
  struct Row {
    const char* level;
    IMA_UINT count;
    IMA_AUTHMETHOD methods[2];
  };
  // The order of the methods is the preference: "Preferred" puts CHAP first with None as the
  // fallback, "Discouraged" the reverse. The second 0 of the one-entry rows is padding and is not
  // copied.
  static const Row kRows[] = {{"Preferred", 2, {kMethodChap, kMethodNone}},
                              {"Discouraged", 2, {kMethodNone, kMethodChap}},
                              {"Required", 1, {kMethodChap, 0}},
                              {"Prohibited", 1, {kMethodNone, 0}}};
  for (const Row& row : kRows) {
    if (std::strcmp(level, row.level) != 0) continue;
    *count = row.count;
    std::memcpy(list, row.methods, row.count * sizeof(IMA_AUTHMETHOD));
    return;
  }
}

// The CHAP level of a method list, or none when the list is malformed.
const char* level_of_list(IMA_UINT count, const IMA_AUTHMETHOD* list) {
  // The inverse of kRows: {1, 0} is Preferred, {0, 1} Discouraged, {1} Required and {0}
  // Prohibited. A method named twice, such as {1, 1}, has no level and is refused.
  if (!list || count == 0 || count > 2) return nullptr;
  for (IMA_UINT i = 0; i < count; ++i)
    if (list[i] > kMethodChap) return nullptr;
  if (count == 2) {
    if (list[0] == list[1]) return nullptr;
    return list[0] == kMethodChap ? "Preferred" : "Discouraged";
  }
  return list[0] == kMethodChap ? "Required" : "Prohibited";
}

IMA_STATUS set_methods(const IMA_OID& oid, uint32_t mask, IMA_UINT count, const IMA_AUTHMETHOD* list, bool extension) {
  if (!list || count == 0 || count > 2) return IMA_ERROR_INVALID_PARAMETER;
  // The two families report errors in a different order. For a bad id together with the list {1,
  // 1}, the standard call returns the parameter error, while the extension call returns the id's
  // error because it looks at the entries only after opening the group.
  const char* level = extension ? nullptr : level_of_list(count, list);
  if (!extension && !level) return IMA_ERROR_INVALID_PARAMETER;
  Authentication auth;
  if (IMA_STATUS s = open_authentication(oid, mask, auth); s != IMA_STATUS_SUCCESS) return s;
  if (extension && !(level = level_of_list(count, list))) return IMA_ERROR_INVALID_PARAMETER;
  if (std::strcmp(level, "Prohibited") == 0) {
    // The standard call has nothing to do when the method is already None; the extension call runs
    // DeleteCHAP even then.
    if (!extension && auth.is(kNone)) return IMA_STATUS_SUCCESS;
    return ErrorCheck(delete_chap(auth.group));
  }
  ActionParams params;
  // Switching CHAP on needs a name and a secret that the caller has not given, so they come from
  // the defaults. A failed load returns before any action runs, and the group keeps its settings.
  if (auth.is(kNone)) {
    ChapDefaults defaults;
    if (!defaults.load()) return IMA_ERROR_INVALID_PARAMETER;
    params.set(0, kOneWay);
    params.set(3, defaults.one_way().name);
    params.set(4, defaults.one_way().secret);
    params.set(5, level);
  } else if (auth.is(kOneWay)) {
    // CHAP is already on, so the current pair is read back and sent again with the new level; the
    // caller's request changes the level, not the credentials.
    Value name, secret;
    if (uint32_t r = GetVexoPropertyVal(auth.group, "TargetCHAPName", name); r != 0) return ErrorCheck(r);
    if (uint32_t r = GetVexoPropertyVal(auth.group, "TargetSecret", secret); r != 0) return ErrorCheck(r);
    params.set(0, kOneWay);
    params.set(3, name);
    params.set(4, secret);
    params.set(5, level);
  }
  return ErrorCheck(configure_chap(auth.group, params));
}

}  // namespace
}  // namespace vexo::ima

extern "C" {

IMA_STATUS IMA_GetSupportedAuthMethods(IMA_OID oid, IMA_BOOL settable, IMA_UINT* count, IMA_AUTHMETHOD* list) {
  return vexo::ima::supported(oid, vexo::ima::kLhba, settable, count, list);
}

IMA_STATUS IMA_VMW_GetSupportedAuthMethods(IMA_OID oid, IMA_BOOL settable, IMA_UINT* count, IMA_AUTHMETHOD* list) {
  return vexo::ima::supported(oid, vexo::ima::kChapAnyIds, settable, count, list);
}

IMA_STATUS IMA_GetInUseInitiatorAuthMethods(IMA_OID oid, IMA_UINT* count, IMA_AUTHMETHOD* list) {
  using namespace vexo::ima;
  if (!list || !count) return IMA_ERROR_INVALID_PARAMETER;
  Authentication auth;
  if (IMA_STATUS s = open_authentication(oid, kLhba, auth); s != IMA_STATUS_SUCCESS) return s;
  Value level = {};
  // The level is read only when a CHAP method is set; for None it stays empty and in_use_list
  // ignores it.
  if (auth.is(kOneWay) || auth.is(kMutual)) {
    if (uint32_t r = GetVexoPropertyVal(auth.group, "CHAPParam", level); r != 0) return ErrorCheck(r);
  }
  in_use_list(auth, level, count, list);
  return IMA_STATUS_SUCCESS;
}

IMA_STATUS IMA_VMW_GetInUseInitiatorLocalAuthMethods(IMA_OID oid, IMA_UINT* count, IMA_AUTHMETHOD* list) {
  using namespace vexo::ima;
  if (!list || !count) return IMA_ERROR_INVALID_PARAMETER;
  Authentication auth;
  if (IMA_STATUS s = open_authentication(oid, kChapAnyIds, auth); s != IMA_STATUS_SUCCESS) return s;
  // The level belongs to the id's own group and is read before session_authentication may replace
  // the method with that of a running session. With "Preferred" on the target but None in the
  // session, the list is None alone.
  Value level;
  if (uint32_t r = GetVexoPropertyVal(auth.group, "CHAPParam", level); r != 0) return ErrorCheck(r);
  if (IMA_STATUS s = session_authentication(oid, auth); s != IMA_STATUS_SUCCESS) return s;
  in_use_list(auth, level, count, list);
  return IMA_STATUS_SUCCESS;
}

IMA_STATUS IMA_SetInitiatorAuthMethods(IMA_OID oid, IMA_UINT count, const IMA_AUTHMETHOD* list) {
  return vexo::ima::set_methods(oid, vexo::ima::kLhba, count, list, false);
}

IMA_STATUS IMA_VMW_SetInitiatorAuthMethods(IMA_OID oid, IMA_UINT count, const IMA_AUTHMETHOD* list) {
  return vexo::ima::set_methods(oid, vexo::ima::kChapAnyIds, count, list, true);
}

IMA_STATUS IMA_SetMutualLocalAuth(IMA_OID oid, IMA_AUTHMETHOD method, IMA_BOOL enable) {
  using namespace vexo::ima;
  if (method != kMethodChap) return IMA_ERROR_INVALID_PARAMETER;
  Authentication auth;
  if (IMA_STATUS s = open_authentication(oid, kChapLocalIds, auth); s != IMA_STATUS_SUCCESS) return s;
  // Every value but 1, not just 0, switches CHAP off.
  if (enable != 1) return ErrorCheck(delete_chap(auth.group));
  ActionParams params;
  // A one-way pair already set is replaced by the default one here, unlike
  // IMA_SetMutualLocalAuthParms, which keeps it. Slots 1 and 2 take the mutual pair, 3 and 4 the
  // one-way pair; slot 5 stays unset, so no level is given.
  if (auth.is(kNone) || auth.is(kOneWay)) {
    // Each direction has its own default: one secret for both is refused by
    // the CHAP configuration, and would let either side answer for the other.
    ChapDefaults defaults;
    if (!defaults.load()) return IMA_ERROR_INVALID_PARAMETER;
    params.set(0, kMutual);
    params.set(1, defaults.mutual().name);
    params.set(2, defaults.mutual().secret);
    params.set(3, defaults.one_way().name);
    params.set(4, defaults.one_way().secret);
  }
  return ErrorCheck(configure_chap(auth.group, params));
}

}  // extern "C"
