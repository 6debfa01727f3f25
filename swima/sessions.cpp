// Sessions, connections and logical units of the targets: their ids and what
// they report.
#include <strings.h>

#include <cstring>

#include "swima/glue.h"
#include "swima/id_groups.h"
#include "swima/ima_entry_points.h"
#include "swima/object_ids.h"
#include "swima/plugin.h"
#include "swima/property_fields.h"

namespace vexo::ima {
namespace {

// The most LU ids one list gathers.
constexpr size_t kMaxLus = 1024;

// build_oid_list only tells whether it worked, so the caller supplies the status for a failure:
// the LU list gives an invalid parameter, the session and connection lists a general error.
IMA_STATUS list_of(IMA_OBJECT_TYPE type, const Tags& tags, IMA_OID_LIST** list, IMA_STATUS failure) {
  return build_oid_list(type, tags.data(), tags.size(), list) ? IMA_STATUS_SUCCESS : failure;
}

// Everything but the exact words "None" and "No" counts as set, so "Yes" and a method such as
// "CHAP" both give true. That lets one test serve the yes/no options and the authentication
// method.
bool flag_of(const char* text) { return std::strcmp(text, "None") != 0 && std::strcmp(text, "No") != 0; }

// The portal of target at a connection's destination: by address and port.
bool portal_of_connection(const Tags& portals, uint32_t connection, uint32_t* found) {
  Value address, port;
  if (GetVexoPropertyVal(connection, "DestinationIPAddress", address) != 0 ||
      GetVexoPropertyVal(connection, "DestinationPortNumber", port) != 0)
    return false;
  // The first portal that matches wins; found is left untouched when the function returns false.
  for (uint32_t portal : portals) {
    if (portal_at(portal, "TargetIPAddress", "TargetPortNumber", address, port)) {
      *found = portal;
      return true;
    }
  }
  return false;
}

IMA_STATUS fill_address(uint32_t connection, const char* property, IMA_VMW_CONNECTION_ADDRESS& entry) {
  Value text;
  if (uint32_t r = GetVexoPropertyVal(connection, property, text); r != 0) return ErrorCheck(r);
  // Marked valid only after the property was read, so a failed read leaves the entry as the caller
  // passed it.
  entry.valid = 1;
  parse_address(text, entry.address);
  return IMA_STATUS_SUCCESS;
}

}  // namespace
}  // namespace vexo::ima

extern "C" {

IMA_STATUS IMA_GetSessionOidList(IMA_OID oid, IMA_OID_LIST** list) {
  using namespace vexo::ima;
  if (!list) return IMA_ERROR_INVALID_PARAMETER;
  if (IMA_STATUS s = check_oid(oid, kLhba | kTarget); s != IMA_STATUS_SUCCESS) return s;
  Tags targets, sessions, open;
  if (uint32_t r = targets_of(oid, targets); r != 0) return ErrorCheck(r);
  for (uint32_t target : targets) {
    Tags found;
    const uint32_t r = Vexo_Get_Child_Tags(target, "Session", found);
    // For an initiator id, one target whose sessions cannot be listed does not spoil the list; for
    // a target id that failure is the answer.
    if (r != 0 && oid.objectType != IMA_OBJECT_TYPE_LHBA) return ErrorCheck(r);
    sessions.insert(sessions.end(), found.begin(), found.end());
  }
  for (uint32_t session : sessions) {
    Value status;
    if (uint32_t r = GetVexoPropertyVal(session, "SessionStatus", status); r != 0) return ErrorCheck(r);
    // Sessions in another state are left out, so the list can be empty although the target has
    // sessions. Letter case is ignored here, unlike in check_session.
    if (strcasecmp(status, "Open") == 0) open.push_back(session);
  }
  return list_of(IMA_OBJECT_TYPE_SESSION, open, list, IMA_STATUS_ERROR);
}

IMA_STATUS IMA_GetConnectionOidList(IMA_OID oid, IMA_OID_LIST** list) {
  using namespace vexo::ima;
  if (!list) return IMA_ERROR_INVALID_PARAMETER;
  if (IMA_STATUS s = check_oid(oid, kSession); s != IMA_STATUS_SUCCESS) return s;
  Tags connections;
  // Connections are listed whatever their status; closed ones are not filtered out as sessions
  // are.
  if (uint32_t r = Vexo_Get_Child_Tags(oid_tag(oid), "Connection", connections); r != 0) return ErrorCheck(r);
  return list_of(IMA_OBJECT_TYPE_CONNECTION, connections, list, IMA_STATUS_ERROR);
}

IMA_STATUS IMA_GetLuOidList(IMA_OID oid, IMA_OID_LIST** list) {
  using namespace vexo::ima;
  if (!list) return IMA_ERROR_INVALID_PARAMETER;
  if (IMA_STATUS s = check_oid(oid, kLhba | kTarget); s != IMA_STATUS_SUCCESS) return s;
  Tags targets, lus;
  if (uint32_t r = targets_of(oid, targets); r != 0) return ErrorCheck(r);
  for (uint32_t target : targets) {
    Tags found;
    // Unlike in the session list, a failure on any one target ends the call, even for an initiator
    // id.
    if (uint32_t r = Vexo_Get_Child_Tags(target, "LUN", found); r != 0) return ErrorCheck(r);
    lus.insert(lus.end(), found.begin(), found.end());
  }
  // More LUNs than one list holds: the first ones, target by target.
  if (lus.size() > kMaxLus) lus.resize(kMaxLus);
  // With three targets of 500 LUNs each, 1500 tags are gathered and 1024 kept: all of the first
  // two targets and 24 of the third.
  return list_of(IMA_OBJECT_TYPE_LU, lus, list, IMA_ERROR_INVALID_PARAMETER);
}

IMA_STATUS IMA_GetSessionProperties(IMA_OID oid, IMA_SESSION_PROPERTIES* props) {
  using namespace vexo::ima;
  if (!props) return IMA_ERROR_INVALID_PARAMETER;
  // Cleared before the id is checked, so every later error return leaves zeros in the fields not
  // yet filled.
  std::memset(props, 0, sizeof *props);
  if (IMA_STATUS s = check_oid(oid, kSession); s != IMA_STATUS_SUCCESS) return s;
  const uint32_t session = oid_tag(oid);
  long tsih = 0;
  if (IMA_STATUS s = number_property(session, "SessionTSIH", tsih); s) return s;
  Value isid;
  if (uint32_t r = GetVexoPropertyVal(session, "ISID", isid); r != 0) return ErrorCheck(r);
  Covert_Hex_To_Bin(props->isid, isid, static_cast<uint32_t>(std::strlen(isid)), sizeof props->isid);
  props->tsih = static_cast<IMA_UINT16>(tsih);
  // The tree is climbed from the session to its target and from there to the initiator; the
  // portals hang below the target, the connections below the session.
  uint32_t target = 0, lhba = 0;
  if (uint32_t r = VEXO_get_parent_tag(session, &target); r != 0) return ErrorCheck(r);
  Tags portals, connections;
  if (uint32_t r = Vexo_Get_Child_Tags(target, "TargetPortal", portals); r != 0) return ErrorCheck(r);
  if (uint32_t r = Vexo_Get_Child_Tags(session, "Connection", connections); r != 0) return ErrorCheck(r);
  if (uint32_t r = VEXO_get_parent_tag(target, &lhba); r != 0) return ErrorCheck(r);
  props->lhbaOid = make_oid(IMA_OBJECT_TYPE_LHBA, lhba);
  // The target id and the group tag both name the portal the session runs to
  // (address and port): another portal of the same address is another one.
  for (uint32_t connection : connections) {
    uint32_t portal = 0;
    // A connection without a matching portal is skipped and the first match decides for the
    // session. If none matches, targetOid and portalGroupTag keep the zeros of the memset and the
    // call goes on.
    if (!portal_of_connection(portals, connection, &portal)) continue;
    // An IMA target id carries the tag of a portal, not of the Target group, so the portal is what
    // goes in here.
    props->targetOid = make_oid(IMA_OBJECT_TYPE_TARGET, portal);
    long tag = 0;
    if (IMA_STATUS s = number_property(portal, "PortalGroupTag", tag); s) return s;
    props->portalGroupTag = static_cast<IMA_UINT16>(tag);
    break;
  }
  uint32_t negotiated = 0, options = 0, auth = 0;
  if (uint32_t r = child_group(session, "SessionNegotiatedLoginOptions", &negotiated); r != 0) return ErrorCheck(r);
  // One row ties a property of the negotiated options to a field of the caller's record; flag
  // chooses between flag_of and number_of for the text.
  struct Key {
    const char* name;
    IMA_UINT* field;
    bool flag;
  };
  const Key keys[] = {
      {"DataPDUInOrder", &props->dataPduInOrder, true},
      {"DataSequenceInOrder", &props->dataSequenceInOrder, true},
      {"DefaultTime2Retain", &props->defaultTime2Retain, false},
      {"DefaultTime2Wait", &props->defaultTime2Wait, false},
      {"ErrorRecoveryLevel", &props->errorRecoveryLevel, false},
      {"FirstBurstLength", &props->firstBurstLength, false},
      {"MaxBurstLength", &props->maxBurstLength, false},
      {"MaxConnections", &props->maxConnections, false},
      {"MaxOutstandingR2T", &props->maxOutstandingR2T, false},
      {"ImmediateData", &props->immediateData, true},
      {"InitialR2T", &props->initialR2T, true},
  };
  // "No" for ImmediateData stores 0 and "262144" for MaxBurstLength stores 262144. The first
  // property that cannot be read ends the call, so the fields of later rows stay 0.
  for (const Key& key : keys) {
    Value text;
    if (uint32_t r = GetVexoPropertyVal(negotiated, key.name, text); r != 0) return ErrorCheck(r);
    *key.field = key.flag ? (flag_of(text) ? 1 : 0) : static_cast<IMA_UINT>(number_of(text));
  }
  // Authentication is taken from the session's login options, one group further down, not from the
  // negotiated options read above. "None" gives 0, a named method gives 1.
  if (uint32_t r = child_group(session, "SessionLoginOptions", &options); r != 0) return ErrorCheck(r);
  if (uint32_t r = child_group(options, "Authentication", &auth); r != 0) return ErrorCheck(r);
  Value method;
  if (uint32_t r = GetVexoPropertyVal(auth, "AuthenticationMethod", method); r != 0) return ErrorCheck(r);
  props->authenticated = flag_of(method) ? 1 : 0;
  return IMA_STATUS_SUCCESS;
}

IMA_STATUS IMA_GetConnectionProperties(IMA_OID oid, IMA_CONNECTION_PROPERTIES* props) {
  using namespace vexo::ima;
  if (!props) return IMA_ERROR_INVALID_PARAMETER;
  if (IMA_STATUS s = check_oid(oid, kConnection); s != IMA_STATUS_SUCCESS) return s;
  const uint32_t connection = oid_tag(oid);
  uint32_t session = 0, target = 0, lhba = 0, negotiated = 0;
  // Fields are written as their reads succeed and the record is not cleared first, so after an
  // error it may be partly filled.
  if (uint32_t r = VEXO_get_parent_tag(connection, &session); r != 0) return ErrorCheck(r);
  props->sessionOid = make_oid(IMA_OBJECT_TYPE_SESSION, session);
  long id = 0, send_length = 0, receive_length = 0;
  if (IMA_STATUS s = number_property(connection, "iSCSIConnectionID", id); s) return s;
  props->connectionId = static_cast<IMA_UINT16>(id);
  if (uint32_t r = child_group(connection, "ConnectionNegotiatedLoginOptions", &negotiated); r != 0)
    return ErrorCheck(r);
  Value data, header;
  if (uint32_t r = GetVexoPropertyVal(negotiated, "DataDigest", data); r != 0) return ErrorCheck(r);
  // Any digest text other than the exact "None" is reported as 1; which digest it is gets lost.
  props->dataDigest = std::strcmp(data, "None") != 0 ? 1 : 0;
  if (uint32_t r = GetVexoPropertyVal(negotiated, "HeaderDigest", header); r != 0) return ErrorCheck(r);
  props->headerDigest = std::strcmp(header, "None") != 0 ? 1 : 0;
  // Set explicitly because this function has no memset of the record; the same holds for word_44.
  props->word_28 = 0;
  if (IMA_STATUS s = number_property(negotiated, "MaxSendDataSegmentLength", send_length); s) return s;
  props->maxSendDataSegmentLength = static_cast<IMA_UINT>(send_length);
  // The receive length comes from the initiator's default login options, not from this
  // connection's negotiated ones, so the climb goes on from session to target to initiator.
  if (uint32_t r = VEXO_get_parent_tag(session, &target); r != 0) return ErrorCheck(r);
  if (uint32_t r = VEXO_get_parent_tag(target, &lhba); r != 0) return ErrorCheck(r);
  Value receive;
  if (uint32_t r = GetVexoVal(lhba, "InitiatorDefaultLoginOptions", "MaxRecvDataSegmentLength", receive); r != 0)
    return ErrorCheck(r);
  receive_length = number_of(receive);
  props->maxRecvDataSegmentLength = static_cast<IMA_UINT>(receive_length);
  props->word_44 = 0;
  return IMA_STATUS_SUCCESS;
}

IMA_STATUS IMA_VMW_GetConnectionStatus(IMA_OID oid, IMA_VMW_CONNECTION_STATUS* status) {
  using namespace vexo::ima;
  if (!status) return IMA_ERROR_INVALID_PARAMETER;
  if (IMA_STATUS s = check_oid(oid, kConnection); s != IMA_STATUS_SUCCESS) return s;
  const uint32_t connection = oid_tag(oid);
  // The property is "Status"; names are matched exactly, so "status" would
  // never be found.
  Value state;
  if (uint32_t r = GetVexoPropertyVal(connection, "Status", state); r != 0) return ErrorCheck(r);
  if (std::strcmp(state, "Logged-in") == 0 || std::strcmp(state, "Connection closed") == 0) status->state = 4;
  // Source and destination are required: if either cannot be read, the call ends and the
  // redirected address is not looked at.
  if (IMA_STATUS s = fill_address(connection, "SourceIPAddress", status->source); s) return s;
  if (IMA_STATUS s = fill_address(connection, "DestinationIPAddress", status->destination); s) return s;
  Value redirected;
  // The property has to be readable even when there was no redirection, since a failed read fails
  // the whole call. "N/A", in any letter case, marks the absence of an address and is kept away
  // from parse_address.
  if (uint32_t r = GetVexoPropertyVal(connection, "RedirectedDestinationIPAddress", redirected); r != 0)
    return ErrorCheck(r);
  if (strcasecmp(redirected, "N/A") == 0) {
    status->redirectedDestination.address.ipv4Address = 0;
    return IMA_STATUS_SUCCESS;
  }
  status->redirectedDestination.valid = 1;
  parse_address(redirected, status->redirectedDestination.address);
  return IMA_STATUS_SUCCESS;
}

IMA_STATUS IMA_GetLuProperties(IMA_OID oid, IMA_LU_PROPERTIES* props) {
  using namespace vexo::ima;
  if (!props) return IMA_ERROR_INVALID_PARAMETER;
  std::memset(props, 0, sizeof *props);
  if (IMA_STATUS s = check_oid(oid, kLu); s != IMA_STATUS_SUCCESS) return s;
  uint32_t target = 0, portal = 0;
  if (uint32_t r = VEXO_get_parent_tag(oid_tag(oid), &target); r != 0) return ErrorCheck(r);
  // The LU hangs below the Target group, but an IMA target id names a portal, so TargetPortal0
  // stands for the target. A target with several portals gets the same id for all its LUs, and one
  // without TargetPortal0 makes the call fail.
  if (uint32_t r = child_group(target, "TargetPortal0", &portal); r != 0) return ErrorCheck(r);
  props->associatedTargetOid = make_oid(IMA_OBJECT_TYPE_TARGET, portal);
  Value lun;
  if (uint32_t r = GetVexoPropertyVal(oid_tag(oid), "LUNNumber", lun); r != 0) return ErrorCheck(r);
  Covert_Hex_To_Bin(props->targetLun, lun, static_cast<uint32_t>(std::strlen(lun)), sizeof props->targetLun);
  return IMA_STATUS_SUCCESS;
}

}  // extern "C"
