// CHAP names and secrets: setting and reading the one-way pair (the
// initiator's answer to the target) and the mutual pair (the target's answer
// to the initiator). Secrets go to the host and to the CHAP actions only.
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "swima/chap_common.h"
#include "swima/chap_defaults.h"
#include "swima/ima_entry_points.h"
#include "swima/plugin.h"

namespace vexo::ima {
namespace {

constexpr IMA_AUTHMETHOD kMethodChap = 1;

// Views of the text in the host's record, which must outlive them.
struct Credentials {
  std::string_view name;
  std::string_view secret;
};

// The name and secret of a host record.
bool credentials_of(const IMA_INITIATOR_AUTHPARMS& parms, Credentials& c) {
  return field_text(parms.name, sizeof parms.name, c.name) &&
         field_text(parms.challengeSecret, sizeof parms.challengeSecret, c.secret);
}

IMA_UINT level_word(const IMA_INITIATOR_AUTHPARMS& parms) { return parms.chapLevel; }

// The current one-way pair of an Authentication group.
IMA_STATUS current_one_way(uint32_t group, Value& name, Value& secret) {
  if (uint32_t r = GetVexoPropertyVal(group, "TargetCHAPName", name); r != 0) return ErrorCheck(r);
  return ErrorCheck(GetVexoPropertyVal(group, "TargetSecret", secret));
}

// Sets the one-way pair: 0 One-Way CHAP, 3 name, 4 secret, 5 level (or not
// given), when the current method is one of the three; else nothing.
IMA_STATUS configure_one_way(const Authentication& auth, const Credentials& c, const char* level, bool check_secret) {
  // Slots 1 and 2, the mutual pair, stay unset, so a group in Mutual CHAP is asked to go to
  // One-Way CHAP.
  ActionParams params;
  if (auth.is(kNone) || auth.is(kOneWay) || auth.is(kMutual)) {
    params.set(0, kOneWay);
    params.set(3, c.name);
    params.set(4, c.secret);
    if (level) params.set(5, level);
  }
  // The length is tested before the action runs, so a refused secret changes nothing. Callers that
  // pass false either tested it themselves or leave the length to the action.
  if (check_secret && !secret_length_ok(c.secret)) return IMA_ERROR_INVALID_PARAMETER;
  return ErrorCheck(configure_chap(auth.group, params));
}

IMA_STATUS add_mutual(const IMA_OID& oid, uint32_t mask, IMA_AUTHMETHOD method, const IMA_INITIATOR_AUTHPARMS* parms,
                      bool extension) {
  if (!parms || method != kMethodChap) return IMA_ERROR_INVALID_PARAMETER;
  Authentication auth;
  if (IMA_STATUS s = open_authentication(oid, mask, auth); s != IMA_STATUS_SUCCESS) return s;
  Credentials c;
  if (!credentials_of(*parms, c)) return IMA_ERROR_INVALID_PARAMETER;
  const IMA_UINT level = level_word(*parms);
  // Level 1 of the extension call asks for no mutual CHAP: it succeeds without an action and
  // without a length test. With a 5-character secret, level 1 therefore returns success while
  // level 3 is refused. The id and the termination of both fields have been checked by then in
  // either case.
  if (!(extension && level == 1) && !secret_length_ok(c.secret)) return IMA_ERROR_INVALID_PARAMETER;
  if (extension && level == 1) return IMA_STATUS_SUCCESS;
  ActionParams params;
  // Mutual CHAP needs both directions in one action, so the host's new pair in slots 1 and 2 is
  // joined with the group's current one-way pair in slots 3 and 4.
  if (level != 1 && (auth.is(kMutual) || auth.is(kOneWay))) {
    Value name, secret;
    if (IMA_STATUS s = current_one_way(auth.group, name, secret); s) return s;
    params.set(0, kMutual);
    params.set(1, c.name);
    params.set(2, c.secret);
    params.set(3, name);
    params.set(4, secret);
    // Levels 2 to 4 go into slot 5. Level 0 or a number above 4 leaves it unset, and no error is
    // returned for it.
    if (const char* text = level_text(level); text && level > 1) params.set(5, text);
    // The wipe comes before the action, so it relies on params holding its own copy of the secret.
    explicit_bzero(secret, sizeof secret);
  }
  return ErrorCheck(configure_chap(auth.group, params));
}

// The start of the calls that set a pair of one target or discovery address:
// the checks, then DeleteCHAP for an enable other than 1. True when the call
// goes on with auth and c; otherwise result is the call's result.
bool start_local_set(const IMA_OID& oid, IMA_AUTHMETHOD method, const IMA_INITIATOR_AUTHPARMS* parms, IMA_BOOL enable,
                     Authentication& auth, Credentials& c, IMA_STATUS& result) {
  // result is set ahead of the test so that a plain return false carries the parameter error.
  result = IMA_ERROR_INVALID_PARAMETER;
  if (!parms || method != kMethodChap) return false;
  if ((result = open_authentication(oid, kChapLocalIds, auth)) != IMA_STATUS_SUCCESS) return false;
  // This comes before the name and secret are read, so switching off works with a record whose
  // fields are not valid text. The record pointer must still not be null.
  if (enable != 1) {
    result = ErrorCheck(delete_chap(auth.group));
    return false;
  }
  // The successful open left a success status in result; it is set back so that unusable fields
  // are reported as a parameter error. On a true return this value means nothing and callers
  // ignore it.
  result = IMA_ERROR_INVALID_PARAMETER;
  return credentials_of(*parms, c);
}

// Getters clear the record first so that a return without credentials hands back zeros, not what
// the host left there.
void clear_parms(IMA_INITIATOR_AUTHPARMS* parms) { std::memset(parms, 0, sizeof *parms); }

// name and secret of a group into a record; their lengths.
IMA_STATUS read_pair(uint32_t group, const char* name_property, const char* secret_property,
                     IMA_INITIATOR_AUTHPARMS& parms, uint32_t& name_length, uint32_t& secret_length) {
  // Both properties are read before the first copy, so a failed read leaves the name and secret
  // fields of the record as they were. The lengths are returned separately because the callers do
  // not all report them.
  Value name, secret;
  if (uint32_t r = GetVexoPropertyVal(group, name_property, name); r != 0) return ErrorCheck(r);
  if (uint32_t r = GetVexoPropertyVal(group, secret_property, secret); r != 0) return ErrorCheck(r);
  name_length = copy_to_field(parms.name, sizeof parms.name, name);
  secret_length = copy_to_field(parms.challengeSecret, sizeof parms.challengeSecret, secret);
  explicit_bzero(secret, sizeof secret);
  return IMA_STATUS_SUCCESS;
}

IMA_STATUS read_mutual(uint32_t group, IMA_INITIATOR_AUTHPARMS& parms) {
  uint32_t name_length = 0, secret_length = 0;
  if (IMA_STATUS s = read_pair(group, "InitiatorCHAPName", "InitiatorSecret", parms, name_length, secret_length); s)
    return s;
  parms.nameLength = name_length;
  parms.challengeSecretLength = secret_length;
  // These limits match secret_length_ok, which accepts 12 to 16 characters.
  parms.minValueLength = 12;
  parms.maxValueLength = 16;
  parms.retries = 3;
  return IMA_STATUS_SUCCESS;
}

}  // namespace
}  // namespace vexo::ima

extern "C" {

IMA_STATUS IMA_SetInitiatorAuthParms(IMA_OID oid, IMA_AUTHMETHOD method, const IMA_INITIATOR_AUTHPARMS* parms) {
  using namespace vexo::ima;
  if (!parms || method > kMethodChap) return IMA_ERROR_INVALID_PARAMETER;
  Authentication auth;
  if (IMA_STATUS s = open_authentication(oid, kLhba, auth); s != IMA_STATUS_SUCCESS) return s;
  // Method 0 changes nothing, but only after the id was checked, so a wrong id is still an error.
  if (method == 0) return IMA_STATUS_SUCCESS;
  Credentials c;
  if (!credentials_of(*parms, c)) return IMA_ERROR_INVALID_PARAMETER;
  // No level is passed, so slot 5 stays unset, and the secret's length is not tested on this path.
  return configure_one_way(auth, c, nullptr, false);
}

IMA_STATUS IMA_SetInitiatorLocalAuthParms(IMA_OID oid, IMA_AUTHMETHOD method, const IMA_INITIATOR_AUTHPARMS* parms,
                                          IMA_BOOL enable) {
  using namespace vexo::ima;
  Authentication auth;
  Credentials c;
  IMA_STATUS result = 0;
  if (!start_local_set(oid, method, parms, enable, auth, c, result)) return result;
  if (!secret_length_ok(c.secret)) return IMA_ERROR_INVALID_PARAMETER;
  return configure_one_way(auth, c, nullptr, false);
}

IMA_STATUS IMA_VMW_SetInitiatorAuthParms(IMA_OID oid, IMA_AUTHMETHOD method, const IMA_INITIATOR_AUTHPARMS* parms) {
  using namespace vexo::ima;
  if (!parms || method > kMethodChap) return IMA_ERROR_INVALID_PARAMETER;
  Authentication auth;
  if (IMA_STATUS s = open_authentication(oid, kChapAnyIds, auth); s != IMA_STATUS_SUCCESS) return s;
  const IMA_UINT level = level_word(*parms);
  // Level 1 is Prohibited: CHAP is removed before the name and secret are looked at, so they may
  // be unusable.
  if (level == 1) return ErrorCheck(delete_chap(auth.group));
  Credentials c;
  if (!credentials_of(*parms, c)) return IMA_ERROR_INVALID_PARAMETER;
  // Level 0 means no level is given, and level_text also returns none for numbers above 4; in both
  // cases slot 5 stays unset. Level 3, for example, sends "Preferred".
  return configure_one_way(auth, c, level > 1 ? level_text(level) : nullptr, true);
}

IMA_STATUS IMA_AddLhbaMutualAuthParms(IMA_OID oid, IMA_AUTHMETHOD method, const IMA_INITIATOR_AUTHPARMS* parms) {
  return vexo::ima::add_mutual(oid, vexo::ima::kLhba, method, parms, false);
}

IMA_STATUS IMA_VMW_SetMutualAuthParms(IMA_OID oid, IMA_AUTHMETHOD method, const IMA_INITIATOR_AUTHPARMS* parms) {
  return vexo::ima::add_mutual(oid, vexo::ima::kChapAnyIds, method, parms, true);
}

IMA_STATUS IMA_SetMutualLocalAuthParms(IMA_OID oid, IMA_AUTHMETHOD method, const IMA_INITIATOR_AUTHPARMS* parms,
                                       IMA_BOOL enable) {
  using namespace vexo::ima;
  Authentication auth;
  Credentials c;
  IMA_STATUS result = 0;
  if (!start_local_set(oid, method, parms, enable, auth, c, result)) return result;
  ActionParams params;
  params.set(0, kMutual);
  params.set(1, c.name);
  params.set(2, c.secret);
  // With CHAP already on, the one-way pair and the level are carried over from the group. The
  // chapLevel of the host's record is not read here, unlike in add_mutual.
  if (auth.is(kMutual) || auth.is(kOneWay)) {
    Value name, secret, level;
    if (IMA_STATUS s = current_one_way(auth.group, name, secret); s) return s;
    if (uint32_t r = GetVexoPropertyVal(auth.group, "CHAPParam", level); r != 0) return ErrorCheck(r);
    params.set(3, name);
    params.set(4, secret);
    params.set(5, level);
    explicit_bzero(secret, sizeof secret);
  } else {
    // With CHAP off there is no one-way pair to keep, so the default one is used at level
    // Required. load() wants all four settings, so a missing mutual default also fails this call
    // although only the one-way pair is used.
    ChapDefaults defaults;
    if (!defaults.load()) return IMA_ERROR_INVALID_PARAMETER;
    params.set(3, defaults.one_way().name);
    params.set(4, defaults.one_way().secret);
    params.set(5, "Required");
  }
  return ErrorCheck(configure_chap(auth.group, params));
}

IMA_STATUS IMA_RemoveLhbaMutualAuthParms(IMA_OID oid, IMA_AUTHMETHOD method, const IMA_INITIATOR_AUTHPARMS* parms) {
  using namespace vexo::ima;
  // The record must be given, but nothing in it is read; the id alone decides what is deleted.
  if (!parms || method != kMethodChap) return IMA_ERROR_INVALID_PARAMETER;
  Authentication auth;
  if (IMA_STATUS s = open_authentication(oid, kLhba, auth); s != IMA_STATUS_SUCCESS) return s;
  return ErrorCheck(delete_chap(auth.group));
}

IMA_STATUS IMA_GetInitiatorAuthParms(IMA_OID oid, IMA_AUTHMETHOD method, IMA_INITIATOR_AUTHPARMS* parms) {
  using namespace vexo::ima;
  if (!parms || method != kMethodChap) return IMA_ERROR_INVALID_PARAMETER;
  // Clearing comes before the id check, so a refused id also leaves the host a zeroed record.
  clear_parms(parms);
  Authentication auth;
  if (IMA_STATUS s = open_authentication(oid, kChapAnyIds, auth); s != IMA_STATUS_SUCCESS) return s;
  // Only One-Way CHAP fills the record. None and Mutual CHAP return success with the record
  // zeroed, so the host has to look at the contents and not just at the status.
  if (!auth.is(kOneWay)) return IMA_STATUS_SUCCESS;
  uint32_t name_length = 0, secret_length = 0;
  if (IMA_STATUS s = read_pair(auth.group, "TargetCHAPName", "TargetSecret", *parms, name_length, secret_length); s)
    return s;
  parms->nameLength = name_length;
  parms->challengeSecretLength = secret_length;
  parms->minValueLength = 0;
  parms->maxValueLength = 256;
  parms->retries = 0;
  return IMA_STATUS_SUCCESS;
}

IMA_STATUS IMA_GetInitiatorLocalAuthParms(IMA_OID oid, IMA_AUTHMETHOD method, IMA_INITIATOR_AUTHPARMS* parms,
                                          IMA_BOOL* enabled) {
  using namespace vexo::ima;
  if (!parms || !enabled || method != kMethodChap) return IMA_ERROR_INVALID_PARAMETER;
  clear_parms(parms);
  Authentication auth;
  if (IMA_STATUS s = open_authentication(oid, kChapLocalIds, auth); s != IMA_STATUS_SUCCESS) return s;
  // The session's method replaces the configured one before the test for None, so enabled tells
  // what a running session uses. Without a matching session it tells what is configured.
  if (IMA_STATUS s = session_authentication(oid, auth); s != IMA_STATUS_SUCCESS) return s;
  if (auth.is(kNone)) {
    *enabled = 0;
    return IMA_STATUS_SUCCESS;
  }
  *enabled = 1;
  // The two lengths are needed for the call only; the record reports fixed numbers below.
  uint32_t name_length = 0, secret_length = 0;
  if (IMA_STATUS s = read_pair(auth.group, "TargetCHAPName", "TargetSecret", *parms, name_length, secret_length); s)
    return s;
  parms->nameLength = 256;
  parms->challengeSecretLength = 256;
  parms->minValueLength = 12;
  parms->maxValueLength = 18;
  parms->retries = 3;
  return IMA_STATUS_SUCCESS;
}

IMA_STATUS IMA_VMW_GetMutualAuthParms(IMA_OID oid, IMA_AUTHMETHOD method, IMA_INITIATOR_AUTHPARMS* parms) {
  using namespace vexo::ima;
  if (!parms || method != kMethodChap) return IMA_ERROR_INVALID_PARAMETER;
  clear_parms(parms);
  Authentication auth;
  if (IMA_STATUS s = open_authentication(oid, kChapAnyIds, auth); s != IMA_STATUS_SUCCESS) return s;
  if (!auth.is(kMutual)) {
    // Without mutual CHAP the level reads as 1, Prohibited, and the other fields stay zero.
    parms->chapLevel = 1;
    return IMA_STATUS_SUCCESS;
  }
  if (IMA_STATUS s = read_mutual(auth.group, *parms); s) return s;
  Value level;
  // A level that can't be read counts as Required, and the short circuit keeps strcmp away from a
  // value that was not filled. Of the rest, "Preferred" gives 3 and any other text gives 2.
  if (GetVexoPropertyVal(auth.group, "CHAPParam", level) != 0 || std::strcmp(level, "Required") == 0) {
    parms->chapLevel = 4;
  } else {
    parms->chapLevel = std::strcmp(level, "Preferred") == 0 ? 3 : 2;
  }
  return IMA_STATUS_SUCCESS;
}

IMA_STATUS IMA_GetMutualLocalAuthParms(IMA_OID oid, IMA_AUTHMETHOD method, IMA_INITIATOR_AUTHPARMS* parms) {
  using namespace vexo::ima;
  if (!parms || method != kMethodChap) return IMA_ERROR_INVALID_PARAMETER;
  Authentication auth;
  if (IMA_STATUS s = open_authentication(oid, kChapLocalIds, auth); s != IMA_STATUS_SUCCESS) return s;
  // Unlike in the other getters, the record is cleared after the id check, so a refused id leaves
  // it untouched. The method is not tested either: the stored mutual pair is read whatever the
  // group uses.
  clear_parms(parms);
  return read_mutual(auth.group, *parms);
}

IMA_STATUS IMA_GetLhbaMutualAuthParmsList(IMA_OID oid, IMA_AUTHMETHOD method, IMA_INITIATOR_AUTHPARMS_LIST** list) {
  using namespace vexo::ima;
  if (!list || method != kMethodChap) return IMA_ERROR_INVALID_PARAMETER;
  Authentication auth;
  if (IMA_STATUS s = open_authentication(oid, kLhba, auth); s != IMA_STATUS_SUCCESS) return s;
  // calloc zeroes the block, so fields not set below, such as chapLevel, read as 0.
  auto* block = static_cast<IMA_INITIATOR_AUTHPARMS_LIST*>(std::calloc(1, sizeof(IMA_INITIATOR_AUTHPARMS_LIST)));
  if (!block) return IMA_STATUS_ERROR;
  // The group holds a single mutual pair, so the list has one entry.
  block->count = 1;
  IMA_INITIATOR_AUTHPARMS& parms = block->parms[0];
  uint32_t name_length = 0, secret_length = 0;
  // The block reaches the host only whole; a failed read releases it.
  if (IMA_STATUS s = read_pair(auth.group, "InitiatorCHAPName", "InitiatorSecret", parms, name_length, secret_length);
      s) {
    explicit_bzero(block, sizeof *block);
    std::free(block);
    return s;
  }
  parms.retries = 0;
  parms.nameLength = name_length;
  parms.minValueLength = 0;
  parms.maxValueLength = 256;
  parms.challengeSecretLength = secret_length;
  *list = block;
  return IMA_STATUS_SUCCESS;
}

}  // extern "C"
