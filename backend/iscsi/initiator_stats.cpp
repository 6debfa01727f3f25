/*
 * Fetches two firmware statistics records and stores their values as properties of one statistics
 * group. Each reader finds the group, fetches its record, then runs through a table that ties
 * property names to record fields; failure types, node names and the address need conversion and
 * are stored separately. The property handlers pass their reader to a shared read routine, so
 * reading one property refreshes all the values of its record, but not those of the other record.
 */
#include "backend/iscsi/initiator_stats.h"

#include <iterator>
#include <string>

#include "backend/adapter/prop_util.h"
#include "backend/iscsi/ip_text.h"
#include "backend/iscsi/statistics_group.h"
#include "transport/commands.h"
#include "transport/records/iscsi_stats_records.h"

namespace {

using vexo::adapter::field_text;

// Indexed by the type number in the record, so the order is part of the meaning: type 1 gives
// "DigestErrors". Inserting or sorting entries would mislabel failures.
constexpr const char* kSessionFailureTypes[] = {"OtherErrors", "DigestErrors", "ConnectionTimeoutErrors",
                                                "FormatErrors"};
// Also indexed by the firmware's number: type 4 gives "LoginAuthorizationFailure" and type 7 is
// already past the end.
constexpr const char* kLoginFailureTypes[] = {
    "UnknownFailure",           "LoginAcceptFailure",         "OtherFailure",           "LoginRedirectFailure",
    "LoginAuthorizationFailure", "LoginAuthenticationFailure", "LoginNegotiationFailure"};

// The member pointer lets one loop read any u32 field of the record, so a further plain counter
// needs just a table row.
struct InstanceCounter {
  const char* property;
  u32 initiator_instance_stats::*field;
};
constexpr InstanceCounter kInstanceCounters[] = {
    {"SessionCount", &initiator_instance_stats::session_count},
    {"SessionFailureCount", &initiator_instance_stats::session_failure_count},
    {"SessionDigestErrors", &initiator_instance_stats::session_digest_errors},
    {"SessionConnectionTimeout", &initiator_instance_stats::session_connection_timeouts},
    {"SessionFormatErrors", &initiator_instance_stats::session_format_errors},
};

struct LoginCounter {
  const char* property;
  u32 initiator_login_stats::*field;
};
// These are stored as plain unsigned decimals, LastFailureTime included; no conversion to a clock
// time takes place.
constexpr LoginCounter kLoginCounters[] = {
    {"LoginFailures", &initiator_login_stats::login_failures},
    {"LastFailureTime", &initiator_login_stats::last_failure_time},
    {"LoginAcceptRsps", &initiator_login_stats::login_accept_responses},
    {"LoginOtherFailRsps", &initiator_login_stats::login_other_fail_responses},
    {"LoginRedirectRsps", &initiator_login_stats::login_redirect_responses},
    {"LoginAuthFailRsps", &initiator_login_stats::login_auth_fail_responses},
    {"LoginAuthFails", &initiator_login_stats::login_auth_fails},
    {"LoginNegoFails", &initiator_login_stats::login_negotiation_fails},
    {"LogoutNormals", &initiator_login_stats::logout_normals},
    {"LogoutOthers", &initiator_login_stats::logout_others},
};

// The name of a failure type; a type the table does not name leaves the
// property as the last read stored it.
template <size_t N>
u32 store_type(hm_node* group, const char* property, u32 type, const char* const (&names)[N]) {
  // N comes from the array passed in, so the bound follows the table. With the four session names,
  // type 3 stores "FormatErrors", while type 4 stores nothing and returns 0, which the reader does
  // not count as a failure.
  return type < N ? set_prop_val(group, property, "%s", names[type]) : 0;
}

}  // namespace

extern "C" {

u32 get_intr_stats_Params(u32 function_index, u8 domain, u8 port, hm_node* lhba) {
  hm_node* group = vexo::iscsi::statistics_group(lhba);
  if (!group) return 1;
  const vexo::adapter::FirmwareBuffer<initiator_instance_stats> record;
  // On failure the reader leaves before the first store, so the group keeps the values of the last
  // good read.
  if (vexo::iscsi::fetch_statistics(function_index, domain, port, ioctl_get_intr_inst_params,
                                    "get_intr_stats_Params:ioctl_get_intr_inst_params",
                                    vexo::Status::InitiatorStatsFailed, record) != 0)
    return 1;
  const initiator_instance_stats& s = *record;
  u32 w = 0;
  // The results are ORed together, so one failed store does not stop the rest; the reader still
  // returns 1 at the end.
  for (const InstanceCounter& c : kInstanceCounters) w |= set_prop_val(group, c.property, "%u", s.*c.field);
  w |= store_type(group, "LastSessionFailureType", s.last_session_failure_type, kSessionFailureTypes);
  // The copy into a string supplies the terminating NUL that %s relies on.
  const std::string name(field_text(s.last_session_remote_node_name));
  w |= set_prop_val(group, "LastSessionRmtNodeName", "%s", name.c_str());
  return w ? 1 : 0;
}

u32 get_login_stats_Params(u32 function_index, u8 domain, u8 port, hm_node* lhba) {
  hm_node* group = vexo::iscsi::statistics_group(lhba);
  if (!group) return 1;
  const vexo::adapter::FirmwareBuffer<initiator_login_stats> record;
  if (vexo::iscsi::fetch_statistics(function_index, domain, port, ioctl_get_login_params,
                                    "get_login_stats_Params:ioctl_get_login_params", vexo::Status::LoginStatsFailed,
                                    record) != 0)
    return 1;
  const initiator_login_stats& s = *record;
  u32 w = 0;
  for (const LoginCounter& c : kLoginCounters) w |= set_prop_val(group, c.property, "%u", s.*c.field);
  w |= store_type(group, "LastFailureType", s.last_failure_type, kLoginFailureTypes);
  const std::string name(field_text(s.last_target_failure_name));
  w |= set_prop_val(group, "LastTgtFailureName", "%s", name.c_str());
  // Forty bytes hold the longest plain IPv6 text: eight groups of four digits and seven colons
  // make 39, plus the NUL. The record's IP type goes along because the address bytes alone do not
  // tell which form to write.
  char address[40] = {};
  ipaddr_to_string(s.last_target_failure_address, address, s.last_target_failure_ip_type);
  w |= set_prop_val(group, "LastTgtFailureAddr", "%s", address);
  return w ? 1 : 0;
}

u32 handle_intrInstStat_properties(hm_node* property, char* buffer, u32) {
  return vexo::iscsi::read_statistics(property, buffer, get_intr_stats_Params);
}

u32 handle_intrLoginStat_properties(hm_node* property, char* buffer, u32) {
  return vexo::iscsi::read_statistics(property, buffer, get_login_stats_Params);
}

}  // extern "C"
